/*
 * Builds the Notify tab's widgets and copies a TJobNotify into and out of them. The constructor
 * lays out the three mode buttons and the mail server row, loads the To and Cc histories and the
 * server list, then checks Never and runs rbemailnotifyneverClick so the mail settings start
 * disabled. ShowSection and ReadSection map the notify mode to one of the three buttons, and the
 * server id to a combo index. Index 0 is the placeholder item, whose id reads as 0. The destructor
 * hands both recipient combos to save_combo_history under the same file names used to load them.
 */
#include "manager/editors/job_notify_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <vector>

#include "manager/base/mail_settings.h"
#include "manager/base/manager_texts.h"
#include "manager/editors/combo_history.h"
#include "manager/editors/dialog_controls.h"
#include "manager/editors/mail_server_hook.h"

namespace {

// The To and Cc combos are loaded from and saved to these names, so the constructor and destructor
// must use the same pair.
constexpr const char* kMailToHistory = "emailto.txt";
constexpr const char* kMailCcHistory = "emailcc.txt";

// A make_typing_combo widened to show at least 30 characters, used for the To and Cc fields.
QComboBox* typing_combo(const char* name)
{
    QComboBox* combo = make_typing_combo(name);
    combo->setMinimumContentsLength(30);
    return combo;
}

}  // namespace

TJobNotifyTab::TJobNotifyTab(QWidget* parent) : QWidget(parent)
{
    setObjectName("tsnotify");
    auto* notify = named(new QGroupBox(mtext::kEmailNotifyGroup), "GroupBox8");
    never_ = named(new QRadioButton(mtext::kNotifyChoices[0]), "rbemailnotifynever");
    always_ = named(new QRadioButton(mtext::kNotifyChoices[1]), "rbemailnotifyalways");
    fails_ = named(new QRadioButton(mtext::kNotifyChoices[2]), "rbemailnotifyfails");
    lbmailserver_ = named(new QLabel(mtext::kSelectMailServerLabel), "lbmailserver");
    cmbmail_ = named(new QComboBox, "cmbmail");
    cmbmail_->setMinimumContentsLength(24);
    lbmailserver_->setBuddy(cmbmail_);
    btnmailserver_ = named(new QPushButton(mtext::kNewEditMailServer), "btnmailserver");
    auto* notify_layout = new QVBoxLayout(notify);
    // Every mode button runs the same handler, which looks only at never_, so the enabled state
    // follows whichever button ends up checked.
    for (QRadioButton* b : {never_, always_, fails_}) {
        notify_layout->addWidget(b);
        connect(b, &QRadioButton::toggled, this, &TJobNotifyTab::rbemailnotifyneverClick);
    }
    auto* server_row = new QHBoxLayout;
    server_row->addWidget(lbmailserver_);
    server_row->addWidget(cmbmail_, 1);
    server_row->addWidget(btnmailserver_);
    notify_layout->addLayout(server_row);
    connect(btnmailserver_, &QPushButton::clicked, this, &TJobNotifyTab::btnmailserverClick);

    gbmailsettings_ = named(new QGroupBox(mtext::kEmailSettingsGroup), "gbmailsettings");
    edtmailto_ = typing_combo("edtmailto");
    edtmailcc_ = typing_combo("edtmailcc");
    edtmailsubject_ = named(new QLineEdit(mtext::kDefaultSubject), "edtmailsubject");
    ckbattachedlog_ = named(new QCheckBox(mtext::kAttachLog), "ckbattachedlog");
    auto* settings = new QFormLayout(gbmailsettings_);
    settings->addRow(mtext::kSendToLabel, edtmailto_);
    settings->addRow(mtext::kCcLabel, edtmailcc_);
    settings->addRow(mtext::kSubjectLabel, edtmailsubject_);
    settings->addRow(ckbattachedlog_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(notify);
    layout->addWidget(gbmailsettings_);
    layout->addStretch(1);

    load_combo_history(edtmailto_, kMailToHistory);
    load_combo_history(edtmailcc_, kMailCcHistory);
    // LoadMailServers leaves the placeholder current, so a new job starts with no server.
    LoadMailServers();
    // A new job starts with "Never".
    never_->setChecked(true);
    rbemailnotifyneverClick();
}

TJobNotifyTab::~TJobNotifyTab()
{
    save_combo_history(edtmailto_, kMailToHistory);
    save_combo_history(edtmailcc_, kMailCcHistory);
}

void TJobNotifyTab::LoadMailServers()
{
    // Clearing first keeps a reload after the server dialog from doubling the list. Only the real
    // servers carry their id as item data.
    cmbmail_->clear();
    cmbmail_->addItem(mtext::kNoMailServerItem);
    std::vector<mailsever_setting> servers;
    load_mail_servers(servers);
    for (const mailsever_setting& server : servers)
        cmbmail_->addItem(QString::fromStdString(server.setting_alias), server.id);
    cmbmail_->setCurrentIndex(0);
}

void TJobNotifyTab::SelectMailServer(int32_t id)
{
    // Starts at 1 to skip the placeholder. With servers 5 and 9 at indexes 1 and 2, id 9 selects
    // index 2; an id with no match, such as 0, falls back to index 0.
    for (int i = 1; i < cmbmail_->count(); ++i)
        if (cmbmail_->itemData(i).toInt() == id) return cmbmail_->setCurrentIndex(i);
    cmbmail_->setCurrentIndex(0);
}

int32_t TJobNotifyTab::GetMailServerId() const
{
    // Index 0 (placeholder) and -1 (nothing current) both give 0 rather than reading item data.
    return cmbmail_->currentIndex() > 0 ? cmbmail_->currentData().toInt() : 0;
}

// Any stored mode other than Always or On Failure checks Never. The method returns true in every
// case, because every stored value has a place in the tab.
bool TJobNotifyTab::ShowSection(const TJobNotify& notify)
{
    (notify.useemail == kNotifyAlways      ? always_
     : notify.useemail == kNotifyOnFailure ? fails_
                                           : never_)
        ->setChecked(true);
    edtmailto_->setEditText(QString::fromStdString(notify.mailto));
    edtmailcc_->setEditText(QString::fromStdString(notify.mailcc));
    edtmailsubject_->setText(QString::fromStdString(notify.mailsubject));
    ckbattachedlog_->setChecked(notify.mailattachlog);
    SelectMailServer(notify.mailserverid);
    // Called directly because checking a button that is already checked emits no toggled signal.
    rbemailnotifyneverClick();
    return true;
}

void TJobNotifyTab::ReadSection(TJobNotify& notify) const
{
    // The reverse of ShowSection's mapping: Never whenever neither Always nor On Failure is
    // checked.
    notify.useemail = always_->isChecked() ? kNotifyAlways : fails_->isChecked() ? kNotifyOnFailure : kNotifyNever;
    // True only while a real server item is current; mailserverid is 0 in the other cases.
    notify.mail_server_chosen = cmbmail_->currentIndex() > 0;
    notify.mailserverid = GetMailServerId();
    // currentText of an editable combo is what was typed, even if it is not in the history.
    notify.mailto = edtmailto_->currentText().toStdString();
    notify.mailcc = edtmailcc_->currentText().toStdString();
    notify.mailsubject = edtmailsubject_->text().toStdString();
    notify.mailattachlog = ckbattachedlog_->isChecked();
}

void TJobNotifyTab::rbemailnotifyneverClick()
{
    const bool on = !never_->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{gbmailsettings_, cmbmail_, lbmailserver_, btnmailserver_})
        w->setEnabled(on);
}

// The reload picks up servers added or renamed in the dialog. It also resets the combo to the
// placeholder, so the earlier choice has to be made again.
void TJobNotifyTab::btnmailserverClick()
{
    show_mail_server_dialog(this);
    LoadMailServers();
}
