#pragma once
// The "Backup Format" group of the backup and synchronisation editors: one radio
// button for each output form the editors offer (SQL, gzip, 7-Zip, zip). The
// backup set's button `rbbackupformat1` stays, hidden: it is offered no more, and
// neither read nor set.
#include <QGroupBox>
#include <cstdint>

#include "backupset/backup_format.h"

class QRadioButton;

class TBackupFormatGroup : public QGroupBox {
    Q_OBJECT

public:
    enum TLayout {
        kWithNotes,  // 7-Zip and zip first, each with its note beside it
        kByCode,     // in the order of the codes, without notes
    };
    // Starts with 7-Zip.
    explicit TBackupFormatGroup(TLayout layout, QWidget* parent = nullptr);

    // 7-Zip when no form is checked.
    TBackupFormat Format() const;
    // The backup set, which the editors do not offer, checks 7-Zip.
    void SetFormat(TBackupFormat format);

private:
    QRadioButton* Button(TBackupFormat format) const;

    QRadioButton* rbbackupformat1_ = nullptr;
    QRadioButton* rbbackupformat2_ = nullptr;
    QRadioButton* rbbackupformat3_ = nullptr;
    QRadioButton* rb7z_ = nullptr;
    QRadioButton* rbzip_ = nullptr;
};
