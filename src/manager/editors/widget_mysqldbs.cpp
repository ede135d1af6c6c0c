/*
 * Shows a server's databases and tables as a check tree read in the background, and applies or
 * saves a selection text against it. LoadServerDatabases starts the reading and marks the panel
 * busy; TreeRead, on the loader's signal, builds the tree or a placeholder and ends the busy
 * state. A selection text that arrives while busy waits in pending_; one that arrives with no
 * server shown, or whose reading fails, is kept in kept_ and is what saving returns. Checks are
 * mapped to and from a TServerTree by position.
 */
#include "manager/editors/widget_mysqldbs.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "manager/base/manager_texts.h"
#include "manager/editors/check_tree_view.h"
#include "manager/editors/server_tree_loader.h"
#include "platform/qt/dialog_seam.h"

namespace {

// Pictures of the editor's icon list.
constexpr int kServerImage = 0;
constexpr int kDatabaseImage = 1;
constexpr int kTableImage = 2;

// Each database and table node starts unchecked with its picture set; the parent item takes
// ownership.
QTreeWidgetItem* add_node(QTreeWidgetItem* parent, const std::string& text, int image, TCheckTreeView* tree)
{
    auto* node = new QTreeWidgetItem(parent, {QString::fromStdString(text)});
    tree->SetImageIndex(node, image);
    SetStateIndex(node, csUnchecked);
    return node;
}

// This and node_check are inverse over the three boxes; any other value falls back to unchecked.
TCheckState check_state(TNodeCheck check)
{
    switch (check) {
    case TNodeCheck::Checked: return csChecked;
    case TNodeCheck::Partly: return csPartlyChecked;
    default: return csUnchecked;
    }
}

TNodeCheck node_check(int state_index)
{
    switch (state_index) {
    case csChecked: return TNodeCheck::Checked;
    case csPartlyChecked: return TNodeCheck::Partly;
    default: return TNodeCheck::Unchecked;
    }
}

}  // namespace

TWidgetMySQLDB::TWidgetMySQLDB(QWidget* owner, const QList<QIcon>& icons) : QWidget(owner)
{
    setObjectName("widgetmysqldb");
    header_ = new QLabel(mtext::kSelectionHeaderStart, this);
    header_->setObjectName("plheader");
    tree_ = new TCheckTreeView(this);
    tree_->setObjectName("tvdatabases");
    tree_->setHeaderHidden(true);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Boxes are drawn from the start, whatever the job loads.
    tree_->SetStateImages(true);
    tree_->SetImages(icons);
    tree_->ChangeParent = true;
    tree_->ChangeChildren = true;
    // Opening and closing a node never changes its picture.
    const auto keep_picture = [](QObject*, QTreeWidgetItem*, bool& allow_change_image) { allow_change_image = false; };
    tree_->OnNodeCollapsed = keep_picture;
    tree_->OnNodeExpanded = keep_picture;
    progress_ = new QProgressBar(this);
    progress_->setObjectName("pbloading");
    progress_->setRange(0, 0);  // the server gives no measure of the work ahead
    progress_->setTextVisible(false);
    // Hidden until a reading starts; SetBusy shows it.
    progress_->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(header_);
    layout->addWidget(tree_, 1);
    layout->addWidget(progress_);

    reader_ = new TServerTreeLoader(this);
    connect(reader_, &TServerTreeLoader::Read, this, &TWidgetMySQLDB::TreeRead);
    // The tree starts with a boxless placeholder until a server is read.
    ShowPlaceholder(mtext::kNoServerSelected);
}

TWidgetMySQLDB::~TWidgetMySQLDB() = default;

void TWidgetMySQLDB::SetBusy(bool busy)
{
    busy_ = busy;
    progress_->setVisible(busy);
    // The tree takes no input while a reading is under way, so checks cannot change under a
    // waiting selection.
    tree_->setEnabled(!busy);
    emit BusyChanged(busy);
}

void TWidgetMySQLDB::ShowPlaceholder(const QString& text)
{
    tree_->clear();
    // shown_ and server_shown_ are reset with the tree, so CheckedTree and validation see no
    // server.
    shown_ = TServerTree();
    server_shown_ = false;
    auto* node = new QTreeWidgetItem(tree_, {text});
    SetStateIndex(node, -1);
}

QTreeWidgetItem* TWidgetMySQLDB::Root() const { return tree_->topLevelItem(0); }

bool TWidgetMySQLDB::LoadServerDatabases(const std::string& servername)
{
    // An unknown server name leaves the busy state, the kept selection and the server name
    // untouched.
    if (!reader_->Start(servername)) return false;
    // A selection that could not be applied gets another chance on the same server.
    pending_ = kept_ && servername == servername_ ? kept_ : std::nullopt;
    kept_.reset();
    servername_ = servername;
    SetBusy(true);
    return true;
}

void TWidgetMySQLDB::TreeRead(const TServerTreeRead& read)
{
    // Taken out first so that a selection is used once; each branch decides whether it goes back
    // to kept_.
    std::optional<std::string> selection = std::move(pending_);
    pending_.reset();
    switch (read.result) {
    case TServerTreeRead::kConnectFailed:
        ShowPlaceholder(QString::fromStdString(mtext::kFailedToConnectNode + read.tree.server));
        kept_ = selection;
        break;
    // A failed listing leaves the previous tree shown but keeps the selection for another try.
    case TServerTreeRead::kListFailed: kept_ = selection; break;
    case TServerTreeRead::kRead: ShowTree(read.tree); break;
    }
    if (!read.message.empty()) show_message(QString::fromStdString(read.message), this);
    // Applied after the message, and only onto a tree that has just been read.
    if (read.result == TServerTreeRead::kRead && selection) ApplySelection(*selection);
    // Busy ends last, so BusyChanged and LoadFinished come after the tree and its checks are in
    // place.
    SetBusy(false);
    emit LoadFinished(read.result == TServerTreeRead::kRead);
}

void TWidgetMySQLDB::ShowTree(const TServerTree& tree)
{
    tree_->clear();
    shown_ = tree;
    server_shown_ = true;
    auto* root = new QTreeWidgetItem(tree_, {QString::fromStdString(tree.server)});
    tree_->SetImageIndex(root, kServerImage);
    SetStateIndex(root, csUnchecked);
    for (const TDatabaseNode& database : tree.databases) {
        QTreeWidgetItem* node = add_node(root, database.name, kDatabaseImage, tree_);
        for (const TTableNode& table : database.tables) add_node(node, table.name, kTableImage, tree_);
    }
    // Only the server node opens; the databases stay collapsed.
    root->setExpanded(true);
}

void TWidgetMySQLDB::LoadDatabaseSelection(const std::string& text)
{
    // While a reading runs, the text waits for TreeRead; with no server shown, it is kept for
    // saving and for a later load; otherwise it is applied now and any older kept text is dropped.
    if (busy_) {
        pending_ = text;
    } else if (!server_shown_) {
        kept_ = text;
    } else {
        kept_.reset();
        ApplySelection(text);
    }
}

void TWidgetMySQLDB::ApplySelection(const std::string& text)
{
    header_->setText(mtext::kSelectionHeaderLoading);
    // The selection is applied to a copy of the shown tree with its current checks, then copied
    // back node by node.
    TServerTree tree = CheckedTree();
    const std::vector<std::string> messages = apply_database_selection(text, tree);
    // Only reached with a server shown, so the top-level item is the server node.
    QTreeWidgetItem* root = Root();
    // Nodes and tree.databases share order and counts because ShowTree built one from the other,
    // so index i names the same database in both.
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem* node = root->child(i);
        const TDatabaseNode& database = tree.databases[i];
        for (int t = 0; t < node->childCount(); ++t)
            SetStateIndex(node->child(t), database.tables[t].checked ? csChecked : csUnchecked);
        SetStateIndex(node, check_state(database.state));
    }
    if (root->childCount() > 0) tree_->setparentstate(root->child(0));
    // Messages are shown only after every box is set.
    for (const std::string& message : messages) show_message(QString::fromStdString(message), this);
    header_->setText(mtext::kSelectionHeaderDone);
}

TServerTree TWidgetMySQLDB::CheckedTree() const
{
    TServerTree tree = shown_;
    // With no server shown, the tree is returned as it stands, without checks.
    if (!server_shown_) return tree;
    QTreeWidgetItem* root = Root();
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem* node = root->child(i);
        TDatabaseNode& database = tree.databases[i];
        // Tables are either checked or not; a partly checked state exists only for databases.
        database.state = node_check(StateIndex(node));
        for (int t = 0; t < node->childCount(); ++t)
            database.tables[t].checked = StateIndex(node->child(t)) == csChecked;
    }
    return tree;
}

std::optional<std::string> TWidgetMySQLDB::ValidateDatabaseSelection() const
{
    // With no server shown there is nothing to check, so no error is reported.
    if (!server_shown_) return std::nullopt;
    return validate_database_selection(CheckedTree());
}

std::string TWidgetMySQLDB::SaveDatabaseSelection() const
{
    // A kept text wins over the tree, so a job whose server could not be read saves its selection
    // as it was loaded.
    return kept_ ? *kept_ : save_database_selection(CheckedTree());
}
