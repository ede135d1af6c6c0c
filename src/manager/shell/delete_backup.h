#pragma once
// The dialog that lists the backups about to be deleted and asks Yes or No.
#include <QDialog>
#include <string>
#include <vector>

class Tfdelete_backup : public QDialog {
    Q_OBJECT

public:
    explicit Tfdelete_backup(const std::vector<std::string>& names, QWidget* parent = nullptr);
};

// True only for Yes.
bool show_delete_dialog(QWidget* parent, const std::vector<std::string>& names);
