#include "manager/editors/backup_path_browse.h"

#include <QComboBox>
#include <string>

#include "manager/base/manager_texts.h"
#include "platform/drive_type.h"
#include "platform/qt/dialog_seam.h"

void browse_backup_path(QWidget* owner, QComboBox* path)
{
    std::string chosen;
    if (!browse_for_folder(owner, mtext::kSelectBackupPath, chosen)) return;
    path->setEditText(QString::fromStdString(chosen));
    // Only a folder chosen here is looked at, not one typed.
    if (is_remote_folder(chosen)) show_message(mtext::kMappedDriveNote, owner);
}
