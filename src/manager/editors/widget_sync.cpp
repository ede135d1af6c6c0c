/*
 * Connects the synchronisation editor's controls to a tree of the source server's databases and
 * tables. Choosing a source starts a TServerTreeLoader read. During the read, SetBusy disables the
 * tree and source box. TreeRead then builds the view, applies a stored selection waiting in
 * pending_, or moves it into kept_ when the server could not be read. tree_ mirrors the view by
 * position: database d is the root's child d and table t is that node's child t. ReadChecks copies
 * check marks into tree_, and StoreNodeEdits copies the node's target name and overwrite flag
 * before another node is shown. Choice gathers it all, taking a kept_ selection's items unchanged.
 */
#include "manager/editors/widget_sync.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "manager/base/manager_texts.h"
#include "manager/base/server_names.h"
#include "manager/editors/check_tree_view.h"
#include "manager/editors/selection_area.h"
#include "manager/editors/server_tree_loader.h"
#include "platform/qt/dialog_seam.h"

namespace {

// Pictures of the editor's icon list.
constexpr int kServerImage = 0;
constexpr int kDatabaseImage = 1;
constexpr int kTableImage = 2;

// The parent constructor hands the node to parent, so tv_->clear() in ClearSyncTree deletes it
// with the rest of the tree.
QTreeWidgetItem* add_node(TCheckTreeView* tree, QTreeWidgetItem* parent, const std::string& text, int image)
{
    auto* node = new QTreeWidgetItem(parent, {QString::fromStdString(text)});
    tree->SetImageIndex(node, image);
    SetStateIndex(node, csUnchecked);
    return node;
}

// Nullopt for index -1, the placeholder state LoadServerNames sets, so an unchosen box is told
// apart from a chosen row.
std::optional<std::string> chosen_item(const QComboBox* combo)
{
    if (combo->currentIndex() < 0) return std::nullopt;
    return combo->currentText().toStdString();
}

// Texts in row order, so the index find_server_item returns is the row to select.
std::vector<std::string> item_texts(const QComboBox* combo)
{
    std::vector<std::string> items;
    for (int i = 0; i < combo->count(); ++i) items.push_back(combo->itemText(i).toStdString());
    return items;
}

}  // namespace

// The editor owns the controls; this only wires them and keeps pointers.
TWidgetSync::TWidgetSync(TCheckTreeView* tv, QComboBox* cmbsource, QComboBox* cmbtarget, QLineEdit* edtdb,
                         QCheckBox* ckboverwrite, QPushButton* btnreset, QComboBox* cmbselection,
                         const TSelectionArea* selection, QObject* parent)
    : QObject(parent),
      tv_(tv),
      cmbsource_(cmbsource),
      cmbtarget_(cmbtarget),
      edtdb_(edtdb),
      ckboverwrite_(ckboverwrite),
      btnreset_(btnreset),
      cmbselection_(cmbselection),
      selection_(selection)
{
    setObjectName("widgetsync");
    // activated fires only on a user's choice, not on setCurrentIndex, so LoadSyncSelection
    // selecting the source row does not start a second read; it calls LoadServerDatabases itself.
    connect(cmbsource_, &QComboBox::activated, this, &TWidgetSync::SourceServerCloseUp);
    tv_->SetStateImages(true);
    tv_->ChangeParent = true;
    tv_->ChangeChildren = true;
    // Opening and closing a node never changes its picture.
    const auto keep_node_image = [](QObject*, QTreeWidgetItem*, bool& allow_change_image) {
        allow_change_image = false;
    };
    tv_->OnNodeExpanded = keep_node_image;
    tv_->OnNodeCollapsed = keep_node_image;
    // A click and a click on the check picture both go through TreeNodeClick, which stores the
    // edits of the node being left.
    tv_->OnNodeClick = [this](QObject*) { TreeNodeClick(); };
    tv_->OnStateClick = [this](QTreeWidgetItem*) { TreeNodeClick(); };
    // The keyboard moves the selection without a click; it shows the node's edits all the same.
    connect(tv_, &QTreeWidget::currentItemChanged, this, [this] { TreeNodeClick(); });
    connect(btnreset_, &QPushButton::clicked, this, &TWidgetSync::ResetTargetName);

    reader_ = new TServerTreeLoader(this);
    // TreeRead receives the result of each Start.
    connect(reader_, &TServerTreeLoader::Read, this, &TWidgetSync::TreeRead);
    // The view starts as a message node with server_shown_ false, so clicks disable the node edits
    // until a server is read.
    ShowMessageNode(mtext::kNoServerSelected);
    LoadServerNames();
}

TWidgetSync::~TWidgetSync() = default;

// If no names load, both boxes stay empty but still show the placeholder. Index -1 makes
// chosen_item report no choice.
void TWidgetSync::LoadServerNames()
{
    std::vector<std::string> names;
    if (load_server_names(names)) {
        for (const std::string& name : names) {
            cmbsource_->addItem(QString::fromStdString(name));
            cmbtarget_->addItem(QString::fromStdString(name));
        }
    }
    for (QComboBox* combo : {cmbsource_, cmbtarget_}) {
        combo->setPlaceholderText(mtext::kSyncPleaseSelect);
        combo->setCurrentIndex(-1);
    }
}

// The source box is disabled too, so no second read can be started while one runs.
void TWidgetSync::SetBusy(bool busy)
{
    busy_ = busy;
    tv_->setEnabled(!busy);
    cmbsource_->setEnabled(!busy);
    emit BusyChanged(busy);
}

// current_ is cleared because clear() deletes the items; otherwise TreeNodeClick would store edits
// into a deleted node.
void TWidgetSync::ClearSyncTree()
{
    tv_->clear();
    tree_ = TSyncTree();
    server_shown_ = false;
    current_ = nullptr;
}

void TWidgetSync::ShowMessageNode(const QString& text)
{
    ClearSyncTree();
    auto* node = new QTreeWidgetItem(tv_, {text});
    // State -1 gives the message node no check picture.
    SetStateIndex(node, -1);
}

// Index -1, no row, starts nothing.
void TWidgetSync::SourceServerCloseUp(int index)
{
    if (index >= 0) LoadServerDatabases(cmbsource_->itemText(index).toStdString());
}

bool TWidgetSync::LoadServerDatabases(const std::string& servername)
{
    // A failed Start returns before pending_ and kept_ are touched, so the earlier state stands.
    if (!reader_->Start(servername)) return false;
    // A selection that could not be applied gets another chance on the same
    // server, with the target and overwrite flag as they stand now.
    pending_.reset();
    // A kept selection survives only for the same server. Example: kept for A, choosing B drops
    // it; choosing A again moves it to pending_, refreshed with the target and overwrite box as
    // the user left them.
    if (kept_ && servername == kept_server_) {
        pending_ = std::move(kept_);
        pending_->target = chosen_item(cmbtarget_).value_or("");
        pending_->settings.overwrite = ckboverwrite_->isChecked() ? 1 : 0;
    }
    kept_.reset();
    SetBusy(true);
    return true;
}

void TWidgetSync::TreeRead(const TServerTreeRead& read)
{
    // A moved-from optional stays engaged, hence the reset; a later read then finds no pending
    // selection.
    const std::optional<TSyncStored> stored = std::move(pending_);
    pending_.reset();
    switch (read.result) {
    case TServerTreeRead::kConnectFailed:
        ShowMessageNode(QString::fromStdString(mtext::kFailedToConnectNode + read.tree.server));
        break;
    // The view is left as it was; any reader message is shown below.
    case TServerTreeRead::kListFailed: break;
    case TServerTreeRead::kRead: ShowTree(read.tree); break;
    }
    if (!read.message.empty()) show_message(QString::fromStdString(read.message), tv_);
    if (stored) {
        if (read.result == TServerTreeRead::kRead) {
            ApplyStored(*stored);
        } else {
            // The selection and its server name are kept for Choice and for a later retry in
            // LoadServerDatabases.
            kept_ = stored;
            kept_server_ = read.tree.server;
        }
        // Also for a kept selection, so that it is saved back with its own target.
        ckboverwrite_->setChecked(stored->settings.overwrite == 1);
        SelectTarget(stored->target);
    }
    // Busy ends before LoadFinished, so listeners see the editor usable again.
    SetBusy(false);
    emit LoadFinished(read.result == TServerTreeRead::kRead);
}

void TWidgetSync::ShowTree(const TServerTree& read)
{
    // tree_ is filled first, and nodes are added in the order of tree_.databases and their tables.
    // ReadChecks, ApplyStored and NodeRef rely on that positional match.
    ClearSyncTree();
    tree_ = sync_tree_of(read);
    server_shown_ = true;
    auto* root = new QTreeWidgetItem(tv_, {QString::fromStdString(read.server)});
    tv_->SetImageIndex(root, kServerImage);
    SetStateIndex(root, csUnchecked);
    for (const TSyncDatabase& database : tree_.databases) {
        QTreeWidgetItem* node = add_node(tv_, root, database.name, kDatabaseImage);
        for (const TSyncTable& table : database.tables) add_node(tv_, node, table.name, kTableImage);
    }
    root->setExpanded(true);
}

bool TWidgetSync::LoadSyncSelection(const std::string& text, std::string& error)
{
    // Returns true before any reading, so an empty text changes nothing.
    if (text.empty()) return true;
    TSyncStored stored;
    if (!read_sync_selection(text, stored, error)) return false;
    const int source = find_server_item(item_texts(cmbsource_), stored.source);
    // A source no longer among the rows shows a message, and the selection is dropped. The result
    // is still true because the text itself was read.
    if (source < 0) {
        show_message(QString::fromStdString(mtext::kSyncServerRenamedBefore + stored.source + mtext::kSyncRenamedAfter),
                     tv_);
        return true;
    }
    cmbsource_->setCurrentIndex(source);
    if (!LoadServerDatabases(cmbsource_->itemText(source).toStdString())) return true;
    // Set after LoadServerDatabases, which resets pending_ or fills it from kept_; the selection
    // given here replaces either.
    pending_ = std::move(stored);
    return true;
}

void TWidgetSync::ApplyStored(const TSyncStored& stored)
{
    // Copies the view's current marks into tree_ first, so apply_sync_selection works on the tree
    // as the user sees it.
    ReadChecks();
    const TSyncApplied applied = apply_sync_selection(stored, tree_);
    QTreeWidgetItem* root = tv_->topLevelItem(0);
    // Writes tree_'s results back to the view, database d to the root's child d and table t to its
    // child t.
    for (int d = 0; d < root->childCount(); ++d) {
        QTreeWidgetItem* node = root->child(d);
        const TSyncDatabase& database = tree_.databases[d];
        for (int t = 0; t < node->childCount(); ++t)
            SetStateIndex(node->child(t), database.tables[t].checked ? csChecked : csUnchecked);
        SetStateIndex(node, database.state == TNodeCheck::Checked  ? csChecked
                            : database.state == TNodeCheck::Partly ? csPartlyChecked
                                                                   : csUnchecked);
    }
    if (root->childCount() > 0) tv_->setparentstate(root->child(0));
    // The node named by applied.last gets its edits shown and enabled. current_ is left unchanged
    // here.
    if (applied.last) {
        ShowNodeEdits(*applied.last);
        EnableNodeEdits(true, applied.last->Level());
    }
    for (const std::string& message : applied.messages) show_message(QString::fromStdString(message), tv_);
}

void TWidgetSync::SelectTarget(const std::string& name)
{
    // An empty name leaves the target box as it is.
    if (name.empty()) return;
    const int target = find_server_item(item_texts(cmbtarget_), name);
    if (target >= 0)
        cmbtarget_->setCurrentIndex(target);
    else
        show_message(QString::fromStdString(mtext::kSyncTargetRenamedBefore + name + mtext::kSyncRenamedAfter), tv_);
}

void TWidgetSync::ReadChecks()
{
    // A message node has no database children and tree_ is empty then, so there is nothing to
    // copy.
    if (!server_shown_) return;
    QTreeWidgetItem* root = tv_->topLevelItem(0);
    for (int d = 0; d < root->childCount(); ++d) {
        QTreeWidgetItem* node = root->child(d);
        TSyncDatabase& database = tree_.databases[d];
        const int state = StateIndex(node);
        database.state = state == csChecked         ? TNodeCheck::Checked
                         : state == csPartlyChecked ? TNodeCheck::Partly
                                                    : TNodeCheck::Unchecked;
        // A table counts as checked only when its state is fully csChecked.
        for (int t = 0; t < node->childCount(); ++t)
            database.tables[t].checked = StateIndex(node->child(t)) == csChecked;
    }
}

// Empty for null, the root, or a message node. A database node gives {d, -1}. A table gives {d,
// t}; table 2 of database 1 gives {1, 2}. The const_cast is there because indexOfChild takes a
// non-const pointer.
TSyncNodeRef TWidgetSync::NodeRef(const QTreeWidgetItem* node) const
{
    if (!server_shown_ || !node || !node->parent()) return {};
    const QTreeWidgetItem* parent = node->parent();
    if (!parent->parent()) return {parent->indexOfChild(const_cast<QTreeWidgetItem*>(node)), -1};
    return {parent->parent()->indexOfChild(const_cast<QTreeWidgetItem*>(parent)),
            parent->indexOfChild(const_cast<QTreeWidgetItem*>(node))};
}

QTreeWidgetItem* TWidgetSync::NodeOf(TSyncNodeRef ref) const
{
    QTreeWidgetItem* root = tv_->topLevelItem(0);
    if (!server_shown_ || !ref.HasData() || !root) return nullptr;
    QTreeWidgetItem* database = root->child(ref.database);
    // QTreeWidgetItem::child returns null for an index out of range, and the null passes back to
    // the caller.
    return database && ref.table >= 0 ? database->child(ref.table) : database;
}

void TWidgetSync::EnableNodeEdits(bool on, int level)
{
    edtdb_->setEnabled(on);
    btnreset_->setEnabled(on);
    // The name edit and reset button follow every node with data. The overwrite box follows only
    // nodes whose Level() is 0.
    ckboverwrite_->setEnabled(on && level == 0);
}

void TWidgetSync::StoreNodeEdits(QTreeWidgetItem* node)
{
    const TSyncNodeRef ref = NodeRef(node);
    // A null, root or message node stores nothing. Checks are read first, so tree_ is current when
    // the node's values are written into it.
    if (!ref.HasData()) return;
    ReadChecks();
    store_node_edits(tree_, ref, edtdb_->text().toStdString(), ckboverwrite_->isChecked());
}

void TWidgetSync::ShowNodeEdits(TSyncNodeRef ref)
{
    if (const TSyncNodeData* data = sync_node_data(tree_, ref)) {
        edtdb_->setText(QString::fromStdString(data->target_dbname));
        ckboverwrite_->setChecked(data->overwrite == 1);
    }
}

// Edits are re-enabled even when the same node is clicked again. Returning before the store keeps
// text the user typed from being reloaded over. For a new node, the old one's values go into tree_
// first, then the new node's values fill the controls.
void TWidgetSync::TreeNodeClick()
{
    QTreeWidgetItem* node = tv_->currentItem();
    if (!node) return;
    const TSyncNodeRef ref = NodeRef(node);
    if (!ref.HasData()) {
        EnableNodeEdits(false, 0);
        return;
    }
    EnableNodeEdits(true, ref.Level());
    if (node == current_) return;
    StoreNodeEdits(current_);
    current_ = node;
    ShowNodeEdits(ref);
}

void TWidgetSync::ResetTargetName()
{
    const TSyncNodeRef ref = NodeRef(tv_->currentItem());
    // For a table node this too uses its database's source name. The text reaches tree_ only at
    // the next StoreNodeEdits.
    if (ref.HasData()) edtdb_->setText(QString::fromStdString(tree_.databases[ref.database].name));
}

TSyncChoice TWidgetSync::Choice()
{
    // Keeps what was just typed for the selected node before anything is gathered.
    StoreNodeEdits(tv_->currentItem());
    TSyncChoice choice;
    // Row 0 of the selection box means include.
    choice.include = cmbselection_->currentIndex() == 0;
    choice.tree_mode = selection_->TreeMode();
    choice.source = chosen_item(cmbsource_);
    choice.target = chosen_item(cmbtarget_);
    if (kept_) {
        // A selection whose server was not read is returned unchanged, so saving does not empty
        // the job.
        choice.items = kept_->settings.items;
    } else {
        ReadChecks();
        choice.items = selected_sync_items(tree_);
    }
    return choice;
}
