#pragma once
// The manager's dialog before a conversion: the chosen backups, candidate passwords
// and the output folder, which is remembered in the manager's ini file.
#include <QDialog>

#include <string>
#include <vector>

#include "manager/base/view_settings.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TPasswordLines;

class Tfconvert_backup : public QDialog {
    Q_OBJECT
public:
    // mode 0 converts to plain SQL, any other to gzip. iniPath: the manager's ini file.
    Tfconvert_backup(int mode, std::string iniPath, QWidget* parent = nullptr);

    void SetFiles(const std::vector<std::string>& files);
    std::vector<std::string> Passwords() const;
    std::string OutputFolder() const;

    // Writes the folder shown, whichever way the dialog ends.
    void done(int result) override;

private:
    void OKClick();
    void Button3Click();

    std::string iniPath_;
    QLabel* lb;
    QListWidget* lstbackups;
    TPasswordLines* mmpwd;
    QLineEdit* edtoutput;
    QPushButton* Button3;
    QPushButton* OK;
    QPushButton* Cancel;
};

// True when the user confirmed with OK; then passwords and outputFolder are set.
// The output folder is remembered in the manager's ini file.
bool show_convert_dialog(const std::vector<std::string>& files, std::vector<std::string>& passwords,
                         std::string& outputFolder, int mode, const std::string& iniPath = view_settings_path());
