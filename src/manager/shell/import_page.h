#pragma once
// The Import Backup page (page 5): backup files chosen from the disk are listed
// with what their names tell (server, database, table, level, format), can be
// corrected one by one, and are recorded in tblbackups for the restore jobs,
// under their own server and database or one given for all of them.
#include <QTreeWidget>
#include <string>

#include "manager/base/import_backup.h"
#include "manager/editors/manager_page.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

// A listed file; the item owns its record.
class TBackupItem : public QTreeWidgetItem {
public:
    explicit TBackupItem(const TBackupInfo& info);
    TBackupInfo info;
    // The columns and the colour from the record.
    void ShowInfo();
};

class Tfimportbackup : public TManagerPage {
    Q_OBJECT

public:
    explicit Tfimportbackup(QWidget* parent = nullptr);
    ~Tfimportbackup() override;

    QString PageTitle() const override;
    // The main window covers the toolbar with its import instructions.
    void AttachToolbar(TToolbarSlots& toolbar) override;

    void AddBackups();
    void AddBackupFile(const std::string& path);
    void RemoveTicked();
    void ToggleAll();
    void CorrectSelected();
    void Import();
    // Reads the server's databases off the GUI thread into the database box.
    void LoadTargetDatabases(const std::string& server);
    bool LoadingDatabases() const { return loading_ > 0; }

    TBackupItem* Item(int row) const;
    int ItemCount() const;

private:
    void ItemClick();
    void TargetChanged();
    bool ValidateImport();
    TImportTarget Target() const;
    std::vector<TBackupItem*> TickedItems() const;
    void DatabasesRead(int request, const std::vector<std::string>& names, const std::string& message);

    QTreeWidget* lvbackup_;
    QLabel* lbdirtitle_;
    QLabel* lbdir_;
    QRadioButton* rbori_;
    QRadioButton* rbnew_;
    QGroupBox* gbnew_;
    QComboBox* cmbserver_;
    QComboBox* cmbdatabase_;
    QPushButton* btnimport_;
    int request_ = 0;  // the latest database reading; older results are dropped
    int loading_ = 0;
};

// The page while it exists.
extern Tfimportbackup* fimportbackup;
