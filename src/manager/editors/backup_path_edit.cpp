/*
 * Builds the backup folder field from an editable combo and a narrow "..." button. The combo takes
 * the folder history from the history file when it is made and writes its current text back to
 * that file when it is destroyed. Path and SetPath read and write only the combo's edit text, so a
 * folder picked with the button and one typed by hand end up in the same place.
 */
#include "manager/editors/backup_path_edit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>

#include "manager/base/manager_texts.h"
#include "manager/editors/combo_history.h"
#include "manager/editors/dialog_controls.h"
#include "platform/drive_type.h"
#include "platform/qt/dialog_seam.h"

namespace {

constexpr const char* kPathHistory = "dirs.txt";

}  // namespace

TBackupPathEdit::TBackupPathEdit(const QString& caption, QWidget* parent) : QWidget(parent)
{
    edtbackuppath_ = make_typing_combo("edtbackuppath");
    edtbackuppath_->setAccessibleName(caption);
    // A long folder in the history does not widen the dialog.
    edtbackuppath_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    edtbackuppath_->setMinimumContentsLength(30);
    auto* btnbrowse = make_dialog_button(nullptr, "btnbrowse", mtext::kBrowseButton);
    btnbrowse->setAccessibleName(mtext::kBrowseButtonName);
    // The button is sized to its three dots plus 24 pixels, so it keeps the same shape in any
    // font.
    btnbrowse->setFixedWidth(btnbrowse->fontMetrics().horizontalAdvance("...") + 24);
    connect(btnbrowse, &QPushButton::clicked, this, &TBackupPathEdit::btnbrowseClick);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edtbackuppath_, 1);
    layout->addWidget(btnbrowse);
    // Focus given to this widget, for example by its label, goes on to the combo.
    setFocusProxy(edtbackuppath_);

    load_combo_history(edtbackuppath_, kPathHistory);
    // Leaves no history item selected, so the field starts with empty text.
    edtbackuppath_->setCurrentIndex(-1);
}

// save_combo_history skips a blank text or one already listed, so an empty or unchanged field
// leaves the file as it was.
TBackupPathEdit::~TBackupPathEdit() { save_combo_history(edtbackuppath_, kPathHistory); }

std::string TBackupPathEdit::Path() const { return edtbackuppath_->currentText().toStdString(); }

void TBackupPathEdit::SetPath(const std::string& path) { edtbackuppath_->setEditText(QString::fromStdString(path)); }

void TBackupPathEdit::btnbrowseClick()
{
    std::string chosen;
    if (!browse_for_folder(this, mtext::kSelectBackupPath, chosen)) return;
    // SetPath puts the folder in as edit text; it is not added to the list until the widget is
    // destroyed.
    SetPath(chosen);
    // Only a folder chosen here is looked at, not one typed.
    if (is_remote_folder(chosen)) show_message(mtext::kMappedDriveNote, this);
}
