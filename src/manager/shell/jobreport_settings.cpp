/*
 * Builds the modal dialog for the report expiry settings: a checkbox, a period spin box and a unit
 * combo filled from mtext::kExpireUnits. The constructor reads the current values with
 * read_report_settings from the ini path it was given and shows them. Save runs when OK is pressed
 * through ok_cancel_buttons: it writes the three controls back with write_report_settings and
 * accepts only after that succeeds. show_report_settings opens the dialog on
 * report_settings_path() and blocks until it closes.
 */
#include "manager/shell/jobreport_settings.h"

#include "manager/base/manager_ini.h"
#include "manager/base/manager_texts.h"
#include "manager/shell/dialog_buttons.h"
#include "platform/qt/dialog_seam.h"
#include "platform/report_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

Tfjobreportsettings::Tfjobreportsettings(const std::string& ini_path, QWidget* parent)
    : QDialog(parent),
      ini_path_(ini_path),
      ckbdeleteold_(new QCheckBox(mtext::kAutoDeleteOlder, this)),
      udexpiredperiod_(new QSpinBox(this)),
      cmbexpireunit_(new QComboBox(this))
{
    setObjectName("fjobreportsettings");
    setWindowTitle(mtext::kReportSettingsCaption);

    auto* group = new QGroupBox(mtext::kExpirationSettings, this);
    group->setObjectName("gbexpiration");
    auto* note = new QLabel(mtext::kAgedReportNote, group);
    note->setObjectName("lbnote");
    ckbdeleteold_->setObjectName("ckbdeleteold");
    udexpiredperiod_->setObjectName("udexpiredperiod");
    // A stored period outside 1..1000 is clamped when it is set below, so a stored 0 shows as 1
    // and is saved as 1.
    udexpiredperiod_->setRange(1, 1000);
    cmbexpireunit_->setObjectName("cmbexpireunit");
    for (const char* unit : mtext::kExpireUnits) cmbexpireunit_->addItem(unit);

    const TReportSettings settings = read_report_settings(ini_path_);
    ckbdeleteold_->setChecked(settings.pure);
    udexpiredperiod_->setValue(settings.period);
    // The unit is stored as the combo's index; a stored value past the last entry, or a negative
    // one, selects no entry.
    cmbexpireunit_->setCurrentIndex(settings.unit >= 0 && settings.unit < cmbexpireunit_->count() ? settings.unit : -1);

    auto* row = new QHBoxLayout;
    row->addWidget(ckbdeleteold_);
    row->addWidget(udexpiredperiod_);
    row->addWidget(cmbexpireunit_);
    row->addStretch(1);
    auto* group_layout = new QVBoxLayout(group);
    group_layout->addWidget(note);
    group_layout->addLayout(row);

    QDialogButtonBox* buttons = ok_cancel_buttons(this, [this] { Save(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
}

void Tfjobreportsettings::Save()
{
    const TReportSettings settings{ckbdeleteold_->isChecked(), udexpiredperiod_->value(),
                                   cmbexpireunit_->currentIndex()};
    // On a failed write the message names the ini path and the dialog stays open, so the user can
    // try again or cancel.
    if (!write_report_settings(ini_path_, settings)) {
        show_error(this, QString(mtext::kReportSettingsNotSaved).arg(QString::fromStdString(ini_path_)));
        return;
    }
    accept();
}

void show_report_settings(QWidget* parent)
{
    Tfjobreportsettings dialog(report_settings_path(), parent);
    dialog.exec();
}
