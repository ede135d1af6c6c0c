#pragma once
// The "..." beside the backup folder of the backup and synchronisation editors.
class QComboBox;
class QWidget;

// Asks for a folder, which becomes the combo's text; one on a network file
// system brings the note that a scheduled run may not reach it.
void browse_backup_path(QWidget* owner, QComboBox* path);
