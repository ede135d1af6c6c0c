#pragma once
// The correction dialog of the import page: server, database, table, level and
// format of one backup file whose name did not tell them (or told them wrong).
#include <QDialog>

#include "manager/base/import_backup.h"

class QComboBox;
class QLineEdit;

class Tfchangebackupinfo : public QDialog {
    Q_OBJECT

public:
    explicit Tfchangebackupinfo(const TBackupInfo& info, QWidget* parent = nullptr);

    // What the controls hold now.
    TBackupCorrection Correction() const;

private:
    // The first failing check keeps the dialog open with its message.
    void Confirm();

    QLineEdit* edtserver_;
    QLineEdit* edtdb_;
    QLineEdit* edttable_;
    QComboBox* cmblevel_;
    QComboBox* cmbformat_;
};

// Shows the dialog modally for the record; on OK the record takes the
// correction and true is returned.
bool correct_backup_info(QWidget* parent, TBackupInfo& info);
