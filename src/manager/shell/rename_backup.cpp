/*
 * Builds a modal dialog showing a backup's current path read-only and a field for the new name,
 * with a Browse button and OK/Cancel. show_rename_dialog runs it on the stack and returns the
 * typed name only when Confirm accepted it. Confirm rejects a blank entry and any name that is, or
 * resolves to, the old path in any letter case.
 */
#include "manager/shell/rename_backup.h"

#include "manager/base/backup_tree.h"
#include "manager/base/manager_texts.h"
#include "manager/editors/dialog_controls.h"
#include "manager/shell/dialog_buttons.h"
#include "platform/qt/dialog_seam.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

Tfrename_backup::Tfrename_backup(const QString& old_name, QWidget* parent)
    : QDialog(parent), edtold_(new QLineEdit(old_name, this)), edtnew_(new QLineEdit(this))
{
    setObjectName("frename_backup");
    setWindowTitle(mtext::kRenameCaption);
    edtold_->setObjectName("edtold");
    edtold_->setReadOnly(true);
    // A long path is read from its start: the folder tells backups apart.
    edtold_->setCursorPosition(0);
    edtnew_->setObjectName("edtnew");
    auto* browse = new QPushButton(mtext::kBrowse, this);
    browse->setObjectName("Button1");
    browse->setAccessibleName(mtext::kBrowseName);
    // Browse replaces the new name with a chosen file path.
    connect(browse, &QPushButton::clicked, this, &Tfrename_backup::Browse);

    auto* grid = new QGridLayout;
    grid->addWidget(make_caption(this, mtext::kOldName, edtold_), 0, 0);
    grid->addWidget(edtold_, 0, 1, 1, 2);
    grid->addWidget(make_caption(this, mtext::kNewName, edtnew_), 1, 0);
    grid->addWidget(edtnew_, 1, 1);
    grid->addWidget(browse, 1, 2);
    grid->setColumnStretch(1, 1);
    auto* note = new QLabel(mtext::kKeepExtension, this);
    note->setObjectName("lbnote");

    QDialogButtonBox* buttons = ok_cancel_buttons(this, [this] { Confirm(); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(note);
    layout->addWidget(buttons);
    // The minimum width leaves room for long paths in the read-only field.
    setMinimumWidth(520);
    // The old name is there to read; the new one is what the user came to type.
    edtnew_->setFocus();
}

QString Tfrename_backup::NewName() const { return edtnew_->text(); }

void Tfrename_backup::Browse()
{
    // The old path is the dialog's starting point. An empty result, from a cancel, keeps whatever
    // was typed.
    const QString chosen = choose_save_file(this, {}, edtold_->text());
    if (!chosen.isEmpty()) edtnew_->setText(chosen);
}

void Tfrename_backup::Confirm()
{
    // The trim applies only to this check: a name of spaces is refused, but NewName still returns
    // the text untrimmed.
    if (edtnew_->text().trimmed().isEmpty()) {
        show_message(mtext::kNewNameEmpty, this);
        return;
    }
    // A bare name means the backup's own folder: the same file under it is no new name.
    const QString target = QString::fromStdString(
        backup_rename_target(edtold_->text().toStdString(), edtnew_->text().toStdString()));
    // Both the typed text and its resolved path are compared. For old "/data/a.gz", typing "A.GZ"
    // resolves into /data and equals the old path, so it is refused.
    if (edtnew_->text().compare(edtold_->text(), Qt::CaseInsensitive) == 0 ||
        target.compare(edtold_->text(), Qt::CaseInsensitive) == 0) {
        show_message(mtext::kNamesMustDiffer, this);
        return;
    }
    accept();
}

bool show_rename_dialog(QWidget* parent, const std::string& old_name, std::string& new_name)
{
    Tfrename_backup dialog(QString::fromStdString(old_name), parent);
    // On cancel new_name is left as the caller passed it.
    if (dialog.exec() != QDialog::Accepted) return false;
    new_name = dialog.NewName().toStdString();
    return true;
}
