/*
 * Builds the Other tab: a memo for extra options, a documentation link whose name the caller
 * chooses, and a row holding the delete-old check box, a period spin box and a unit combo. When
 * expiry_group is false, that row goes straight under the link. Otherwise it sits inside a group
 * box with two notes below it. ShowSection and ReadSection copy the four values to and from
 * TJobOtherSettings, field by field.
 */
#include "manager/editors/job_other_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include "manager/base/manager_texts.h"
#include "manager/editors/dialog_controls.h"
#include "manager/editors/hotlink_label.h"
#include "platform/qt/combo_box_names.h"

TJobOtherTab::TJobOtherTab(const char* link, bool expiry_group, QWidget* parent) : QWidget(parent)
{
    setObjectName("TabSheet7");
    mmextra_ = make_memo("mmextra");
    auto* documentation = named(make_web_link(mtext::kMoreOptionsLink, mtext::kDumpDocumentationUrl), link);

    ckbdeleteold_ = named(new QCheckBox(mtext::kDeleteOldBackups), "ckbdeleteold");
    udexpiredperiod_ = named(new QSpinBox, "udexpiredperiod");
    // A stored period outside 1..1000 is clamped to this range when shown, and is read back
    // clamped.
    udexpiredperiod_->setRange(1, 1000);
    udexpiredperiod_->setValue(60);
    // Five unit captions in this order, so periodunit in the settings is a position in this list.
    cmbexpireunit_ = make_list_combo("cmbexpireunit",
                                     {mtext::kExpireUnits[0], mtext::kExpireUnits[1], mtext::kExpireUnits[2],
                                      mtext::kExpireUnits[3], mtext::kExpireUnits[4]},
                                     2);
    // The number and its unit complete the box's caption.
    udexpiredperiod_->setAccessibleName(mtext::kDeleteOldBackups);
    set_combo_box_label(cmbexpireunit_, ckbdeleteold_);
    auto* period = new QHBoxLayout;
    period->addWidget(ckbdeleteold_);
    period->addWidget(udexpiredperiod_);
    period->addWidget(cmbexpireunit_);
    period->addStretch();

    auto* layout = new QVBoxLayout(this);
    QLabel* extra = make_note(mtext::kExtraOptionsLabel, "lblextra");
    extra->setBuddy(mmextra_);
    layout->addWidget(extra);
    layout->addWidget(mmextra_, 1);
    layout->addWidget(documentation);
    // Without the group, the row is added directly and neither note is made; the return skips all
    // of the group code.
    if (!expiry_group) {
        layout->addLayout(period);
        return;
    }
    auto* expiry = named(new QGroupBox(mtext::kExpirationGroup), "gbexpiration");
    auto* expiry_layout = new QVBoxLayout(expiry);
    expiry_layout->addLayout(period);
    expiry_layout->addWidget(make_note(mtext::kExpirationNotes[0], "lblexpirenote1"));
    expiry_layout->addWidget(make_note(mtext::kExpirationNotes[1], "lblexpirenote2"));
    layout->addWidget(expiry);
}

bool TJobOtherTab::ShowSection(const TJobOtherSettings& other)
{
    set_memo_text(mmextra_, other.extra_options);
    ckbdeleteold_->setChecked(other.purebackup);
    udexpiredperiod_->setValue(other.expiredperiod);
    cmbexpireunit_->setCurrentIndex(other.periodunit);
    // No stored value is refused, so the tab reports success in every case.
    return true;
}

void TJobOtherTab::ReadSection(TJobOtherSettings& other) const
{
    other.extra_options = memo_text(mmextra_);
    other.purebackup = ckbdeleteold_->isChecked();
    other.expiredperiod = udexpiredperiod_->value();
    other.periodunit = cmbexpireunit_->currentIndex();
}
