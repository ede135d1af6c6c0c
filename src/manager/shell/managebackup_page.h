#pragma once
// The Manage Backup page (page 4): the successful backups of the catalogue as a
// tree by level, server, database and table; the backup files of the chosen
// database or table in a list with boxes; renaming, deleting and converting the
// files ticked there.
#include <optional>
#include <string>
#include <vector>

#include "manager/base/backup_tree.h"
#include "manager/editors/manager_page.h"

class QTreeWidgetItem;
class TCheckListView;
class TCheckTreeView;

class Tfmanagebackup : public TManagerPage {
    Q_OBJECT

public:
    explicit Tfmanagebackup(QWidget* parent = nullptr);
    ~Tfmanagebackup() override;

    QString PageTitle() const override;
    void AttachToolbar(TToolbarSlots& toolbar) override;

    void LoadBackupTree();
    // Lists the backups of a database or table node unless they are listed already.
    void ListNodeBackups(QTreeWidgetItem* node);
    void ToggleAll();
    void RenameSelected();
    void DeleteTicked();
    void Refresh();
    // Converts the ticked backups to plain SQL or gzip files.
    void Convert(int target);

    TCheckTreeView* Tree() const { return tv_; }
    TCheckListView* List() const { return lv_; }
    // The node whose backups are listed; null when none.
    QTreeWidgetItem* ListedNode() const { return last_node_; }

private:
    void NodeClick();
    void ClearList();
    std::vector<QTreeWidgetItem*> TickedItems() const;

    TCheckTreeView* tv_;
    TCheckListView* lv_;
    QTreeWidgetItem* last_node_ = nullptr;
};

// The page while it exists.
extern Tfmanagebackup* fmanagebackup;

enum TConvertTarget { kConvertToSql = 0, kConvertToGzip = 1 };

// Pictures of the tree's nodes.
enum TBackupNodeImage {
    kAllBackupsImage = 0,
    kDatabaseLevelImage = 1,
    kTableLevelImage = 2,
    kServerImage = 3,
    kDatabaseImage = 4,
    kTableImage = 5,
};

// The listing data of a node; nothing for a node that lists no backups.
std::optional<TBackupNodeData> backup_node_data(const QTreeWidgetItem* node);
