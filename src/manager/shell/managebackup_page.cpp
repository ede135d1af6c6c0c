/*
 * Builds the Manage Backup page: a tree of the catalogue's backups on the left and a checkable
 * list of backup files on the right, joined by a splitter. Choosing a database or table node in
 * the tree reads the data stored on that node and fills the list with that node's files. The
 * toolbar buttons then rename the selected file, delete the ticked files, reload the tree or
 * convert the ticked files. A conversion runs on one TConvertThread owned by the page, with a
 * progress window per run. Each run first stops the previous thread, and closing a window ends
 * only the run it belongs to.
 */
#include "manager/shell/managebackup_page.h"

#include "conversion/qt/convert_thread.h"
#include "manager/base/manager_texts.h"
#include "manager/editors/check_list_view.h"
#include "manager/editors/check_tree_view.h"
#include "manager/editors/column_fit.h"
#include "manager/shell/convert_dialog.h"
#include "manager/shell/delete_backup.h"
#include "manager/shell/rename_backup.h"
#include "manager/shell/toolbar_images.h"
#include "manager/shell/view_columns.h"
#include "platform/qt/dialog_seam.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QSplitter>
#include <QStyle>

// Set by the first page built and cleared only by that same page's destructor, so a second page
// never takes it over.
Tfmanagebackup* fmanagebackup = nullptr;

namespace {

// Column order of the list; kColBackup holds the file name that rename, delete and convert read
// back.
enum TListColumn { kColBackup, kColSize, kColDate, kColStatus };

// Item data of the tree's listing nodes and of the list's items.
constexpr int kHasDataRole = Qt::UserRole + 1;
// kIdRole and kFormatRole reuse the values of kHasDataRole and kLevelRole. That holds because the
// first two roles are set only on list items and the other four only on tree nodes.
constexpr int kLevelRole = Qt::UserRole + 2;
constexpr int kServerRole = Qt::UserRole + 3;
constexpr int kDatabaseRole = Qt::UserRole + 4;
constexpr int kTableRole = Qt::UserRole + 5;
constexpr int kIdRole = Qt::UserRole + 1;
constexpr int kFormatRole = Qt::UserRole + 2;

// The order must match TBackupNodeImage: index 0 is the all-backups root, 1 and 2 the level nodes,
// 3 a server, 4 a database and 5 a table, because SetImageIndex picks icons by these positions.
QList<QIcon> node_images()
{
    QStyle* style = QApplication::style();
    return {style->standardIcon(QStyle::SP_DriveHDIcon),
            style->standardIcon(QStyle::SP_DirIcon),
            style->standardIcon(QStyle::SP_DirIcon),
            style->standardIcon(QStyle::SP_ComputerIcon),
            style->standardIcon(QStyle::SP_FileDialogListView),
            style->standardIcon(QStyle::SP_FileIcon)};
}

// kHasDataRole marks the node as one that lists backups. Nodes never passed here read false, and
// backup_node_data then returns nothing for them.
void set_node_data(QTreeWidgetItem* node, const TBackupNodeData& data)
{
    node->setData(0, kHasDataRole, true);
    node->setData(0, kLevelRole, data.level);
    node->setData(0, kServerRole, QString::fromStdString(data.servername));
    node->setData(0, kDatabaseRole, QString::fromStdString(data.dbname));
    node->setData(0, kTableRole, QString::fromStdString(data.tablename));
}

// Reads the catalogue id stored on a list item; an item without one yields 0.
int item_id(const QTreeWidgetItem* item) { return item->data(0, kIdRole).toInt(); }

}  // namespace

// Both tests are needed. A database node under the table level has kDatabaseImage but no data, so
// the first test rejects it. Server and level nodes fail the image test.
std::optional<TBackupNodeData> backup_node_data(const QTreeWidgetItem* node)
{
    if (!node || !node->data(0, kHasDataRole).toBool()) return std::nullopt;
    const int image = TCheckTreeView::ImageIndex(node);
    if (image != kDatabaseImage && image != kTableImage) return std::nullopt;
    return TBackupNodeData{node->data(0, kLevelRole).toInt(), node->data(0, kServerRole).toString().toStdString(),
                           node->data(0, kDatabaseRole).toString().toStdString(),
                           node->data(0, kTableRole).toString().toStdString()};
}

// The tree is filled at once, so the page shows its backups before any click.
Tfmanagebackup::Tfmanagebackup(QWidget* parent)
    : TManagerPage(parent), tv_(new TCheckTreeView(this)), lv_(new TCheckListView(this))
{
    // Only the first page registers itself as the global one.
    if (!fmanagebackup) fmanagebackup = this;
    setObjectName("fmanagebackup");

    tv_->setObjectName("tv");
    // Lists and trees find no name in a label: the tree is called by its top node,
    // the list by the page's title.
    tv_->setAccessibleName(mtext::kAllBackups);
    tv_->setHeaderHidden(true);
    tv_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tv_->setIndentation(19);
    tv_->SetStateImages(false);
    tv_->SetImages(node_images());
    tv_->ChangeParent = true;
    tv_->ChangeChildren = true;
    // A click and a key move both reach NodeClick. The repeat is harmless because ListNodeBackups
    // skips the node already listed.
    tv_->OnNodeClick = [this](QObject*) { NodeClick(); };
    // The node the keys move to is the clicked node.
    connect(tv_, &QTreeWidget::currentItemChanged, this, &Tfmanagebackup::NodeClick);
    // The pictures stay as they are when a node opens or closes.
    tv_->OnNodeExpanded = [](QObject*, QTreeWidgetItem*, bool& allow_change_image) { allow_change_image = false; };
    // Collapsing shares the expand handler, so icons stay fixed in both directions.
    tv_->OnNodeCollapsed = tv_->OnNodeExpanded;

    lv_->setObjectName("lv");
    // PageTitle is virtual, but this call runs in Tfmanagebackup's own constructor, so it resolves
    // to this class's title.
    lv_->setAccessibleName(PageTitle());
    lv_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lv_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lv_->SetStateImages(true);
    set_columns(
        lv_, {mtext::kManageColumns[0], mtext::kManageColumns[1], mtext::kManageColumns[2], mtext::kManageColumns[3]},
        {400, 100, 150, 150});
    fit_columns(lv_, lv_->header(), {kColBackup});
    // A click on the box also makes its row current, so the current row and the ticked row agree.
    lv_->OnStateClick = [this](QTreeWidgetItem* item) {
        lv_->setCurrentItem(item);
        TCheckListView::ChangeCheckState(item);
    };
    // A double click toggles the box of the current row, not the row under the mouse if they
    // differ.
    connect(lv_, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (QTreeWidgetItem* item = lv_->currentItem()) TCheckListView::ChangeCheckState(item);
    });

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName("Splitter1");
    split->addWidget(tv_);
    split->addWidget(lv_);
    // Both give way in a narrow window, so the list keeps room for its columns.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 3);
    // Starting widths only; the stretch factors decide how later resizes are shared.
    split->setSizes({209, 700});
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);

    LoadBackupTree();
}

Tfmanagebackup::~Tfmanagebackup()
{
    // The thread is stopped before the windows it reports to are deleted. Windows already gone are
    // null in their QPointer, and deleting null does nothing.
    EndConversion();
    for (const QPointer<Tfconvet_msgwidnow>& window : windows_) delete window.data();
    if (fmanagebackup == this) fmanagebackup = nullptr;
}

QString Tfmanagebackup::PageTitle() const { return mtext::kPageTitles[kManageBackupPage]; }

void Tfmanagebackup::AttachToolbar(TToolbarSlots& toolbar)
{
    // Slots 0 to 5 are used. Given the ribbon's order sb0, sbd0, sb1, sb2, sbd1, sb3, sb4, sbd2,
    // sb5, sb6, the groups read Toggle | Rename, Delete | Refresh, to plain | to gzip.
    toolbar.set_button(
        0, mtext::kToggleAll, toolbar_image(kImageToggle), [this] { ToggleAll(); }, mtext::kToggleAllHint);
    toolbar.set_button(
        1, mtext::kRenameBackup, toolbar_image(kImageRename), [this] { RenameSelected(); }, mtext::kRenameBackupHint);
    toolbar.set_button(
        2, mtext::kDeleteBackup, toolbar_image(kImageDelete), [this] { DeleteTicked(); }, mtext::kDeleteBackupHint);
    toolbar.set_button(
        3, mtext::kRefreshBackups, toolbar_image(kImageRefresh), [this] { Refresh(); }, mtext::kRefreshBackupsHint);
    toolbar.set_button(
        4, mtext::kConvertToRaw, toolbar_image(kImageToSql), [this] { Convert(kConvertToPlain); },
        mtext::kConvertToRawHint);
    toolbar.set_button(
        5, mtext::kConvertToGz, toolbar_image(kImageToGzip), [this] { Convert(kConvertToGzip); },
        mtext::kConvertToGzHint);
    // All dividers are shown and slot 6 is hidden, because this page has only six actions.
    for (int i = 0; i < TToolbarSlots::kDividers; ++i) toolbar.set_divider_visible(i, true);
    toolbar.set_button_visible(6, false);
}

void Tfmanagebackup::LoadBackupTree()
{
    // clear() deletes every node. Resetting last_node_ first keeps a deleted pointer from blocking
    // the relisting of an equal-looking new node.
    last_node_ = nullptr;
    tv_->clear();
    auto add = [this](QTreeWidgetItem* parent, const std::string& caption, int image) {
        auto* node = new QTreeWidgetItem(parent, {QString::fromStdString(caption)});
        tv_->SetImageIndex(node, image);
        SetStateIndex(node, csUnchecked);
        return node;
    };
    // The root is added before loading, so the tree still shows "all backups" when the load fails
    // or finds nothing.
    auto* root = new QTreeWidgetItem(tv_, {mtext::kAllBackups});
    tv_->SetImageIndex(root, kAllBackupsImage);
    SetStateIndex(root, csUnchecked);

    // A failed load leaves only the unchecked root in the tree.
    const std::optional<TBackupTree> tree = load_backup_tree();
    if (!tree) return;
    // The level nodes appear only when that level has servers. Database nodes here get level 0 and
    // an empty table name.
    if (!tree->database_level.empty()) {
        QTreeWidgetItem* level = add(root, mtext::kDatabaseLevel, kDatabaseLevelImage);
        for (const TBackupTreeServer& server : tree->database_level) {
            QTreeWidgetItem* server_node = add(level, server.name, kServerImage);
            for (const TBackupTreeDatabase& database : server.databases)
                set_node_data(add(server_node, database.name, kDatabaseImage), {0, server.name, database.name, {}});
        }
    }
    // Under the table level only the table nodes carry data, with level 1. Their database nodes
    // stay plain grouping nodes.
    if (!tree->table_level.empty()) {
        QTreeWidgetItem* level = add(root, mtext::kTableLevelNode, kTableLevelImage);
        for (const TBackupTreeServer& server : tree->table_level) {
            QTreeWidgetItem* server_node = add(level, server.name, kServerImage);
            for (const TBackupTreeDatabase& database : server.databases) {
                QTreeWidgetItem* database_node = add(server_node, database.name, kDatabaseImage);
                for (const std::string& table : database.tables)
                    set_node_data(add(database_node, table, kTableImage), {1, server.name, database.name, table});
            }
        }
    }
}

void Tfmanagebackup::NodeClick()
{
    // Does nothing when the tree has no current node, for example right after clear().
    if (QTreeWidgetItem* node = tv_->currentItem()) ListNodeBackups(node);
}

void Tfmanagebackup::ListNodeBackups(QTreeWidgetItem* node)
{
    const std::optional<TBackupNodeData> data = backup_node_data(node);
    // Non-listing nodes and the node already shown leave the list untouched.
    if (!data || node == last_node_) return;
    last_node_ = node;
    // A failed query returns before ClearList, so the previous rows stay visible.
    const auto rows = list_node_backups(*data);
    if (!rows) return;
    // Painting is paused while the rows are swapped; the rows are built first and then added in
    // one call.
    lv_->setUpdatesEnabled(false);
    ClearList();
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<int>(rows->size()));
    for (const TBackupFileRow& row : *rows) {
        auto* item = new QTreeWidgetItem(
            {QString::fromStdString(row.backupname), QString::fromStdString(backup_size_text(row.backupname)),
             QString::fromStdString(row.creationtime), QString::fromStdString(backup_status_text(row.isok))});
        // The id serves rename and delete; the format is read back when converting.
        item->setData(0, kIdRole, row.id);
        item->setData(0, kFormatRole, QVariant::fromValue(row.backup_format));
        SetStateIndex(item, csUnchecked);
        items.append(item);
    }
    lv_->addTopLevelItems(items);
    lv_->setUpdatesEnabled(true);
}

void Tfmanagebackup::ClearList() { lv_->clear(); }

std::vector<QTreeWidgetItem*> Tfmanagebackup::TickedItems() const
{
    std::vector<QTreeWidgetItem*> ticked;
    // Only top-level items are checked, because the list has no child rows.
    for (int i = 0; i < lv_->topLevelItemCount(); ++i)
        if (StateIndex(lv_->topLevelItem(i)) == csChecked) ticked.push_back(lv_->topLevelItem(i));
    return ticked;
}

void Tfmanagebackup::ToggleAll()
{
    // Each row is flipped on its own. Rows ticked before are unticked and the others ticked,
    // rather than all being set to one state.
    for (int i = 0; i < lv_->topLevelItemCount(); ++i) TCheckListView::ChangeCheckState(lv_->topLevelItem(i));
}

void Tfmanagebackup::RenameSelected()
{
    QTreeWidgetItem* item = lv_->currentItem();
    // A current row that is not selected counts as no selection, since the cursor can rest on a
    // row without selecting it.
    if (!item || !item->isSelected()) {
        show_message(mtext::kNoBackupSelected, this);
        return;
    }
    const std::string old_name = item->text(kColBackup).toStdString();
    std::string typed;
    if (!show_rename_dialog(this, old_name, typed)) return;
    // The typed text is resolved against the old path, so a bare file name keeps the backup's
    // folder.
    const std::string new_name = backup_rename_target(old_name, typed);
    // A name that matches the old one in any letter case ends quietly, with no rename and no
    // message.
    if (QString::fromStdString(new_name).compare(QString::fromStdString(old_name), Qt::CaseInsensitive) == 0) return;
    if (const auto failure = rename_backup(item_id(item), old_name, new_name)) {
        show_message(QString::fromStdString(*failure), this);
        return;
    }
    // Only the shown text changes. The row keeps its place, id and tick.
    item->setText(kColBackup, QString::fromStdString(new_name));
    show_message(mtext::kBackupRenamed, this);
}

void Tfmanagebackup::DeleteTicked()
{
    const std::vector<QTreeWidgetItem*> ticked = TickedItems();
    if (ticked.empty()) {
        show_message(mtext::kNoBackupSelected, this);
        return;
    }
    std::vector<std::string> names;
    for (QTreeWidgetItem* item : ticked) names.push_back(item->text(kColBackup).toStdString());
    if (!show_delete_dialog(this, names)) return;
    // RowFailed stops before the row is removed, so the row stays listed. FileFailed removes the
    // row and then stops. In both cases the later ticked files are left alone.
    for (QTreeWidgetItem* item : ticked) {
        std::string message;
        const TDeleteBackup result = delete_backup(item_id(item), item->text(kColBackup).toStdString(), message);
        if (result == TDeleteBackup::RowFailed) {
            show_message(QString::fromStdString(message), this);
            return;
        }
        delete item;
        if (result == TDeleteBackup::FileFailed) {
            show_message(QString::fromStdString(message), this);
            return;
        }
    }
}

void Tfmanagebackup::Refresh()
{
    // The chosen node's data is taken before the reload, because the reload deletes every node.
    // The data is then used to find the new node that matches.
    const std::optional<TBackupNodeData> chosen = backup_node_data(tv_->currentItem());
    ClearList();
    LoadBackupTree();
    // Lets the cleared list and the new tree paint before the listing query runs.
    QCoreApplication::processEvents();
    if (!chosen) return;
    for (int i = 0; i < tv_->NodeCount(); ++i) {
        QTreeWidgetItem* node = tv_->NodeAt(i);
        if (backup_node_data(node) != chosen) continue;
        // LoadBackupTree reset last_node_, so this lists again even though the data is the same.
        ListNodeBackups(node);
        QCoreApplication::processEvents();
        tv_->clearSelection();
        // Opened first: opening a node makes it the current one.
        for (QTreeWidgetItem* parent = node->parent(); parent; parent = parent->parent()) parent->setExpanded(true);
        tv_->setCurrentItem(node);
        tv_->setFocus();
        return;
    }
}

void Tfmanagebackup::Convert(int target)
{
    std::vector<std::string> names;
    std::vector<TConvertFile> files;
    // The name and the stored format of each ticked row are copied, so the thread does not depend
    // on the list afterwards.
    for (QTreeWidgetItem* item : TickedItems()) {
        names.push_back(item->text(kColBackup).toStdString());
        files.push_back({names.back(), item->data(0, kFormatRole).value<TBackupFormat>()});
    }
    if (files.empty()) {
        show_message(mtext::kTickBackupToConvert, this);
        return;
    }
    std::vector<std::string> passwords;
    std::string folder;
    // The dialog fills in the passwords and the output folder; a cancel leaves no window and no
    // thread.
    if (!show_convert_dialog(names, passwords, folder, target)) return;

    // The window's close reaches the page queued, by then knowing its window.
    auto closing = std::make_shared<QPointer<Tfconvet_msgwidnow>>();
    Tfconvet_msgwidnow* window = show_convert_progress(this, [this, closing] { ConvertClosed(*closing); });
    *closing = window;
    // Any earlier run is stopped and waited for before the new thread is stored. Its window stays
    // open in windows_.
    EndConversion();
    progress_ = window;
    windows_.push_back(window);
    // run_ is incremented for every conversion, so each thread gets a number no earlier run had.
    thread_ = std::make_unique<TConvertThread>(++run_, folder, target, passwords, files);
    window->Attach(thread_.get());
    thread_->start();
}

void Tfmanagebackup::EndConversion()
{
    if (!thread_) return;
    thread_->StopAndWait();
    thread_.reset();
}

void Tfmanagebackup::ConvertClosed(Tfconvet_msgwidnow* window)
{
    // A null pointer means the window was already gone when the queued close arrived.
    if (!window) return;
    // Only the newest window owns the thread. Closing an older one leaves the running conversion
    // alone.
    if (window == progress_) {
        EndConversion();
        progress_ = nullptr;
    }
    window->deleteLater();
    // The erase also drops entries whose windows were destroyed meanwhile.
    std::erase_if(windows_, [window](const QPointer<Tfconvet_msgwidnow>& w) { return !w || w == window; });
}
