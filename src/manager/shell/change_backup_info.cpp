/*
 * Lets the user correct the server, database, table, level and format recorded for a backup file.
 * The fields start from a TBackupInfo. OK runs check_correction on the edited values and closes
 * only when it reports nothing. correct_backup_info then writes the accepted correction into the
 * caller's info.
 */
#include "manager/shell/change_backup_info.h"

#include "manager/base/manager_texts.h"
#include "manager/shell/dialog_buttons.h"
#include "platform/qt/dialog_seam.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

Tfchangebackupinfo::Tfchangebackupinfo(const TBackupInfo& info, QWidget* parent)
    : QDialog(parent),
      edtserver_(new QLineEdit(QString::fromStdString(info.server), this)),
      edtdb_(new QLineEdit(QString::fromStdString(info.database), this)),
      edttable_(new QLineEdit(QString::fromStdString(info.table), this)),
      cmblevel_(new QComboBox(this)),
      cmbformat_(new QComboBox(this))
{
    setObjectName("fchangebackupinfo");
    setWindowTitle(mtext::kCorrectCaption);
    auto* lbbackup = new QLabel(QString::fromStdString(info.file_name), this);
    lbbackup->setObjectName("lbbackup");
    // Plain text, so a file name is never read as rich text.
    lbbackup->setTextFormat(Qt::PlainText);
    edtserver_->setObjectName("edtserver");
    edtdb_->setObjectName("edtdb");
    edttable_->setObjectName("edttable");
    cmblevel_->setObjectName("cmblevel");
    cmbformat_->setObjectName("cmbformat");
    for (const char* level : mtext::kImportLevels) cmblevel_->addItem(level);
    for (TBackupFormat format : kImportFormats)
        cmbformat_->addItem(backup_format_caption(format), QVariant::fromValue(format));
    // A level outside the rows selects none (-1), so an unknown level is not shown as a valid one;
    // Correction then returns -1.
    cmblevel_->setCurrentIndex(info.level >= 0 && info.level < cmblevel_->count() ? info.level : -1);
    // Each format is stored as item data. A kind not among kImportFormats makes findData return
    // -1, and the box shows nothing.
    cmbformat_->setCurrentIndex(info.kind ? cmbformat_->findData(QVariant::fromValue(*info.kind)) : -1);

    auto* form = new QFormLayout;
    form->addRow(lbbackup);
    form->addRow(mtext::kCorrectServer, edtserver_);
    form->addRow(mtext::kCorrectDatabase, edtdb_);
    form->addRow(mtext::kCorrectTable, edttable_);
    form->addRow(mtext::kCorrectLevel, cmblevel_);
    form->addRow(mtext::kCorrectFormat, cmbformat_);

    QDialogButtonBox* buttons = ok_cancel_buttons(this, [this] { Confirm(); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(420);
}

TBackupCorrection Tfchangebackupinfo::Correction() const
{
    // Values are read live from the controls. A format box with no row gives nullopt.
    return {edtserver_->text().toStdString(), edtdb_->text().toStdString(), edttable_->text().toStdString(),
            cmblevel_->currentIndex(),
            cmbformat_->currentIndex() < 0 ? std::nullopt
                                           : std::optional(cmbformat_->currentData().value<TBackupFormat>())};
}

void Tfchangebackupinfo::Confirm()
{
    // A problem is shown and the dialog stays open for another try.
    if (const auto message = check_correction(Correction())) {
        show_message(QString::fromStdString(*message), this);
        return;
    }
    accept();
}

bool correct_backup_info(QWidget* parent, TBackupInfo& info)
{
    Tfchangebackupinfo dialog(info, parent);
    // A cancel leaves info untouched.
    if (dialog.exec() != QDialog::Accepted) return false;
    apply_correction(info, dialog.Correction());
    return true;
}
