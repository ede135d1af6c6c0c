#pragma once
// The Manage Backup page (page 4): the successful backups of the catalogue as a
// tree by level, server, database and table; the backup files of the chosen
// database or table in a list with boxes; renaming, deleting and converting the
// files ticked there.
#include <QPointer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "conversion/conversion_thread.h"
#include "manager/base/backup_tree.h"
#include "manager/editors/manager_page.h"
#include "manager/shell/convert_progress_window.h"

class QTreeWidgetItem;
class TCheckListView;
class TConvertThread;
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
    // Converts the ticked backups to plain SQL or gzip files (TConvertTargetKind)
    // on a thread of its own, which works on copies of the list: the page may
    // change meanwhile.
    void Convert(int target);
    // Stops a running conversion and waits for its end.
    void EndConversion();
    // The progress window of the running (or last) conversion; null when none.
    Tfconvet_msgwidnow* ProgressWindow() const { return progress_; }

    TCheckTreeView* Tree() const { return tv_; }
    TCheckListView* List() const { return lv_; }
    // The node whose backups are listed; null when none.
    QTreeWidgetItem* ListedNode() const { return last_node_; }

private:
    void NodeClick();
    // A progress window was closed: it ends its own conversion only, never a newer one.
    void ConvertClosed(Tfconvet_msgwidnow* window);
    void ClearList();
    std::vector<QTreeWidgetItem*> TickedItems() const;

    TCheckTreeView* tv_;
    TCheckListView* lv_;
    QTreeWidgetItem* last_node_ = nullptr;
    std::unique_ptr<TConvertThread> thread_;
    QPointer<Tfconvet_msgwidnow> progress_;
    std::vector<QPointer<Tfconvet_msgwidnow>> windows_;  // every progress window still open
    int run_ = 0;
};

// The page while it exists.
extern Tfmanagebackup* fmanagebackup;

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
