#pragma once
// The report settings dialog: whether and after how long the agents delete old
// job reports, kept in the section `report` of the manager's ini file, which the
// agents beside it read.
#include <QDialog>
#include <string>

class QCheckBox;
class QComboBox;
class QSpinBox;

class Tfjobreportsettings : public QDialog {
    Q_OBJECT

public:
    explicit Tfjobreportsettings(const std::string& ini_path, QWidget* parent = nullptr);

private:
    // Writes the settings and closes; a file that cannot be written keeps the dialog open.
    void Save();

    std::string ini_path_;
    QCheckBox* ckbdeleteold_;
    QSpinBox* udexpiredperiod_;
    QComboBox* cmbexpireunit_;
};

// The dialog on report_settings_path(), modal.
void show_report_settings(QWidget* parent);
