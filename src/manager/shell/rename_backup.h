#pragma once
// The dialog that asks for a backup file's new name.
#include <QDialog>
#include <string>

class QLineEdit;

class Tfrename_backup : public QDialog {
    Q_OBJECT

public:
    explicit Tfrename_backup(const QString& old_name, QWidget* parent = nullptr);

    // As typed (not trimmed).
    QString NewName() const;

private:
    void Browse();
    // Refuses an empty name and the old name in other letter case.
    void Confirm();

    QLineEdit* edtold_;
    QLineEdit* edtnew_;
};

// True and the new name when the user confirmed one.
bool show_rename_dialog(QWidget* parent, const std::string& old_name, std::string& new_name);
