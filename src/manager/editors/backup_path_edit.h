#pragma once
// The backup folder of the backup and synchronisation editors: the folder list
// `edtbackuppath`, whose recent entries are kept in "dirs.txt" when it goes
// (whether the editor was confirmed or cancelled), and the "..." button
// `btnbrowse` that asks for a folder.
#include <QWidget>
#include <string>

class QComboBox;

class TBackupPathEdit : public QWidget {
    Q_OBJECT

public:
    // Starts empty, with the folders of the history in its list. `caption` is
    // the text of its label, which assistive tools say for the list: the label
    // names this widget, not the list inside it.
    explicit TBackupPathEdit(const QString& caption, QWidget* parent = nullptr);
    ~TBackupPathEdit() override;

    std::string Path() const;  // as typed
    void SetPath(const std::string& path);

    // Asks for a folder, which becomes the path; one on a network file system
    // brings the note that a scheduled run may not reach it.
    void btnbrowseClick();

private:
    QComboBox* edtbackuppath_ = nullptr;
};
