/*
 * Builds the restore panel: on the left a check tree of the backed-up databases and tables, and on
 * the right the controls that edit one node's record. Each tree node that has a record carries its
 * index into records_ under kRecordRole, and record_nodes_ maps that index back to the node;
 * LoadRestoreTree rebuilds both together. TreeNodeClick is the one path by which the controls
 * change node. It stores the controls into current_ through StoreNodeEdits, and only when that
 * succeeds does it move current_ and show the new node through ShowNodeEdits. The backups list's
 * rows match node_backups_ by position, which ReadEdits relies on when it picks the checked row.
 */
#include "manager/editors/widget_resbackup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QStyle>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include "manager/base/manager_texts.h"
#include "manager/base/server_names.h"
#include "manager/editors/check_list_view.h"
#include "manager/editors/check_tree_view.h"
#include "manager/editors/dialog_controls.h"
#include "platform/qt/dialog_seam.h"

namespace {

// Far from the roles of the check tree and of its users.
constexpr int kRecordRole = Qt::UserRole + 0x5140;

QString qtext(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// Six standard style icons; a picture's position in this list is the image index that AddNodes
// gives a node.
QList<QIcon> restore_tree_images()
{
    QStyle* style = QApplication::style();
    return {style->standardIcon(QStyle::SP_DirHomeIcon),
            style->standardIcon(QStyle::SP_DirClosedIcon),
            style->standardIcon(QStyle::SP_FileDialogDetailedView),
            style->standardIcon(QStyle::SP_ComputerIcon),
            style->standardIcon(QStyle::SP_DriveHDIcon),
            style->standardIcon(QStyle::SP_FileIcon)};
}

TWidgetResBackup::TWidgetResBackup(QWidget* owner, const QList<QIcon>& icons) : QWidget(owner)
{
    setObjectName("widgetresbackup");

    auto* left = new QWidget;
    auto* header = named(new QLabel(mtext::kRestorePleaseSelect), "plheader");
    header->setFrameShape(QFrame::StyledPanel);
    header->setMinimumHeight(30);
    tree_ = named(new TCheckTreeView, "tvbackups");
    // Lists and trees find no name in a label: each takes the text above it.
    tree_->setAccessibleName(mtext::kRestorePleaseSelect);
    tree_->setHeaderHidden(true);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->SetStateImages(true);
    tree_->SetImages(icons);
    // Opening and closing a node never changes its picture.
    const auto keep_node_image = [](QObject*, QTreeWidgetItem*, bool& allow_change_image) {
        allow_change_image = false;
    };
    tree_->OnNodeCollapsed = keep_node_image;
    tree_->OnNodeExpanded = keep_node_image;
    // A click on a node's check and a click on the node itself both go to TreeNodeClick, which
    // decides from the current item whether the controls change node.
    tree_->OnStateClick = [this](QTreeWidgetItem*) { TreeNodeClick(); };
    tree_->OnNodeClick = [this](QObject*) { TreeNodeClick(); };
    auto* left_layout = new QVBoxLayout(left);
    left_layout->setContentsMargins(0, 0, 0, 0);
    left_layout->addWidget(header);
    left_layout->addWidget(tree_, 1);

    auto* right = new QWidget;
    latest_ = named(new QRadioButton(mtext::kRestoreLatestBackup), "rblatest");
    chosen_ = named(new QRadioButton(mtext::kRestoreChosenBackup), "rbchosen");
    latest_->setChecked(true);
    for (QRadioButton* button : {latest_, chosen_})
        connect(button, &QRadioButton::toggled, this, [this] { BackupChoiceClick(); });
    backups_ = named(new TCheckListView, "lvbackups");
    backups_->setAccessibleName(mtext::kRestoreChosenBackup);
    backups_->setColumnCount(3);
    backups_->setHeaderLabels(
        {mtext::kRestoreBackupColumns[0], mtext::kRestoreBackupColumns[1], mtext::kRestoreBackupColumns[2]});
    backups_->setRootIsDecorated(false);
    backups_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    backups_->setSelectionBehavior(QAbstractItemView::SelectRows);
    backups_->SetStateImages(true);
    QFont list_font = backups_->font();
    list_font.setPointSize(10);
    backups_->setFont(list_font);
    backups_->header()->resizeSection(0, 160);  // until the first backups are listed
    backups_->header()->resizeSection(1, 600);
    backups_->header()->resizeSection(2, 100);
    backups_->OnStateClick = [this](QTreeWidgetItem* item) { BackupStateClick(item); };
    connect(backups_, &QTreeWidget::itemDoubleClicked, this, [this] { BackupListDblClick(); });

    auto* charset_bar = named(new QFrame, "plcharset");
    charset_bar->setFrameShape(QFrame::StyledPanel);
    charset_bar->setFrameShadow(QFrame::Sunken);
    charset_ = named(new QComboBox, "cmbcharset");
    for (const char* caption : mtext::kRestoreCharsets) charset_->addItem(caption);
    charset_->setMinimumWidth(320);
    auto* charset_layout = new QHBoxLayout(charset_bar);
    charset_layout->setContentsMargins(6, 2, 6, 2);
    auto* charset_label = new QLabel(mtext::kCharsetLabel);
    charset_label->setBuddy(charset_);
    charset_layout->addWidget(charset_label);
    charset_layout->addWidget(charset_);
    charset_layout->addStretch(1);

    auto* target = named(new QGroupBox(mtext::kRestoreToGroup), "gbrestoreto");
    target_server_ = named(new QComboBox, "cmbtargetserver");
    target_server_->setMinimumWidth(250);
    target_db_ = named(new QLineEdit, "edttargetdb");
    target_db_->setMinimumWidth(250);
    target_db_->setToolTip(mtext::kTargetDatabaseHint);
    auto* hint = named(new QLabel(mtext::kTargetDatabaseHint), "lbtargethint");
    QPalette navy = hint->palette();
    navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
    hint->setPalette(navy);
    overwrite_ = named(new QCheckBox(mtext::kOverwriteTarget), "ckboverwrite");
    apply_all_ = named(new QPushButton(mtext::kApplyToAllSelected), "btnapplyall");
    reset_ = named(new QPushButton(mtext::kResetTarget), "btnreset");
    connect(apply_all_, &QPushButton::clicked, this, &TWidgetResBackup::ApplyToAllSelected);
    connect(reset_, &QPushButton::clicked, this, &TWidgetResBackup::ResetTarget);
    auto* target_layout = new QGridLayout(target);
    auto* server_label = new QLabel(mtext::kTargetServerLabel);
    server_label->setBuddy(target_server_);
    auto* db_label = new QLabel(mtext::kTargetDatabaseLabel);
    db_label->setBuddy(target_db_);
    target_layout->addWidget(server_label, 0, 0);
    target_layout->addWidget(target_server_, 0, 1);
    target_layout->addWidget(db_label, 1, 0);
    target_layout->addWidget(target_db_, 1, 1);
    target_layout->addWidget(hint, 2, 1);
    target_layout->addWidget(overwrite_, 3, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(apply_all_);
    buttons->addWidget(reset_);
    buttons->addStretch(1);
    target_layout->addLayout(buttons, 4, 0, 1, 2);
    target_layout->setColumnStretch(2, 1);

    auto* right_layout = new QVBoxLayout(right);
    right_layout->setContentsMargins(4, 0, 0, 0);
    right_layout->addWidget(latest_);
    right_layout->addWidget(chosen_);
    right_layout->addWidget(backups_, 1);
    right_layout->addWidget(charset_bar);
    right_layout->addWidget(target);

    auto* splitter = named(new QSplitter(Qt::Horizontal), "splitter");
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({240, 580});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    LoadTargetServers();
    LoadRestoreTree();
    tree_->expandAll();
    // Expanding selects nodes; the panel starts with none.
    tree_->setCurrentItem(nullptr);
    tree_->clearSelection();
    // A keyboard move shows the node it lands on, as a click does. Queued, so a
    // click's own handling (on release) has run before.
    connect(
        tree_, &QTreeWidget::currentItemChanged, this, [this] { TreeNodeClick(); }, Qt::QueuedConnection);
    // With edits off the level changes nothing here, because every listed control, overwrite
    // included, is disabled already.
    EnableNodeEdits(false, 1);
}

const resnode_data* TWidgetResBackup::NodeRecord(const QTreeWidgetItem* node) const
{
    // A null node, or a node without the role, yields an invalid variant and so a null record.
    // records_ and the tree are cleared and built together, so a stored index stays within
    // records_.
    const QVariant index = node ? node->data(0, kRecordRole) : QVariant();
    return index.isValid() ? &records_.at(index.toInt()) : nullptr;
}

resnode_data* TWidgetResBackup::RecordOf(const QTreeWidgetItem* node)
{
    // The cast only drops the const that NodeRecord adds; this method is non-const and records_
    // belongs to the widget.
    return const_cast<resnode_data*>(NodeRecord(node));
}

void TWidgetResBackup::LoadTargetServers()
{
    // If load_server_names fails the list stays empty. Index -1 leaves no server chosen, so
    // ReadEdits leaves the target server unset until a record or the user picks one.
    target_server_->clear();
    std::vector<std::string> names;
    if (load_server_names(names))
        for (const std::string& name : names) target_server_->addItem(qtext(name));
    target_server_->setCurrentIndex(-1);
}

void TWidgetResBackup::ClearRestoreTree()
{
    // current_ is reset first because tree_->clear() deletes the item it points to.
    current_ = nullptr;
    tree_->clear();
    records_.clear();
    record_nodes_.clear();
}

void TWidgetResBackup::LoadRestoreTree()
{
    ClearRestoreTree();
    // load_restore_tree fills records_ and returns the node hierarchy; record_nodes_ is sized to
    // match, so AddNodes can store each item under its record index.
    const TRestoreTreeNode root = load_restore_tree(records_);
    record_nodes_.assign(records_.size(), nullptr);
    AddNodes(nullptr, root);
}

void TWidgetResBackup::AddNodes(QTreeWidgetItem* parent, const TRestoreTreeNode& node)
{
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
    item->setText(0, qtext(node.caption));
    tree_->SetImageIndex(item, node.image);
    SetStateIndex(item, csUnchecked);
    // A negative record marks a node without settings. Such a node gets no role data, so
    // NodeRecord returns null for it.
    if (node.record >= 0) {
        item->setData(0, kRecordRole, node.record);
        record_nodes_[node.record] = item;
    }
    for (const TRestoreTreeNode& child : node.children) AddNodes(item, child);
}

void TWidgetResBackup::TreeNodeClick()
{
    // A refusal's message box runs an event loop of its own, in which the
    // click's queued twin (from the selection change) would arrive and refuse
    // once more; after the box the selection is back on the current node.
    if (in_node_click_) return;
    const QScopedValueRollback<bool> guard(in_node_click_, true);
    QTreeWidgetItem* selected = tree_->currentItem();
    if (!selected) return;
    const resnode_data* record = RecordOf(selected);
    // A node without a record disables the controls but leaves current_ alone. The controls' last
    // values are therefore still stored into current_ when a record node is chosen next.
    if (!record) return EnableNodeEdits(false, 1);
    EnableNodeEdits(true, record->level);
    // The controls show this node already: nothing to store or to show again.
    if (selected == current_) return;
    std::string error;
    // When the controls cannot be stored into the node they were made for, the selection goes back
    // to that node and its controls are enabled again at its level, so the edit can be corrected
    // first. current_ is non-null here, because StoreNodeEdits returns true for a null node.
    if (!StoreNodeEdits(current_, error)) {
        show_message(qtext(error), this);
        tree_->setCurrentItem(current_);
        EnableNodeEdits(true, RecordOf(current_)->level);
        return;
    }
    // current_ moves only after a successful store, which keeps edits tied to the node they were
    // made for.
    current_ = selected;
    ShowNodeEdits(selected);
}

void TWidgetResBackup::EnableNodeEdits(bool enabled, int level)
{
    for (QWidget* control :
         std::initializer_list<QWidget*>{latest_, chosen_, backups_, target_server_, target_db_, overwrite_, reset_})
        control->setEnabled(enabled);
    // Only a whole database is dropped and made anew.
    if (level == 1) overwrite_->setEnabled(false);
    // Applies the radio choice again, so the backups list is enabled only while Chosen is checked.
    if (enabled) BackupChoiceClick();
}

void TWidgetResBackup::BackupChoiceClick()
{
    // Also while the edits are off, so that showing a node never enables the list.
    if (latest_->isEnabled()) backups_->setEnabled(chosen_->isChecked());
}

TNodeEdits TWidgetResBackup::ReadEdits() const
{
    TNodeEdits edits;
    edits.latest = latest_->isChecked();
    for (int i = 0; i < backups_->topLevelItemCount(); ++i) {
        // The first checked row wins, and BackupStateClick keeps at most one row checked. Rows
        // match node_backups_ by position: if row 2 is checked, edits.backup is node_backups_[2].
        if (StateIndex(backups_->topLevelItem(i)) == csChecked) {
            edits.backup = node_backups_.at(i);
            break;
        }
    }
    // Index -1 (no server, or a record's server that was not found) leaves target_server empty
    // instead of taking the combo's text.
    if (target_server_->currentIndex() >= 0) edits.target_server = target_server_->currentText().toStdString();
    edits.target_dbname = target_db_->text().toStdString();
    edits.charset = charset_->currentText().toStdString();
    edits.overwrite = overwrite_->isChecked();
    return edits;
}

bool TWidgetResBackup::StoreNodeEdits(QTreeWidgetItem* node, std::string& error)
{
    resnode_data* record = RecordOf(node);
    // Settings of a node that is not checked are not kept.
    if (!record || StateIndex(node) != csChecked) return true;
    const std::optional<std::string> failed = store_node_edits(ReadEdits(), *record);
    // The message is passed back for the caller to show; TreeNodeClick and
    // ValidateRestoreSelection both stop on it.
    if (failed) error = *failed;
    return !failed;
}

bool TWidgetResBackup::SelectTargetServer(const std::string& name)
{
    // Server names compare without case, as the catalogue compares them.
    const int index = target_server_->findText(qtext(name), Qt::MatchFixedString);
    target_server_->setCurrentIndex(index);
    // A name without a match leaves the combo with nothing chosen and shows a message that names
    // the server.
    if (index < 0) show_message(qtext(mtext::kTargetServerRenamedBefore + name + mtext::kServerRenamedAfter), this);
    return index >= 0;
}

void TWidgetResBackup::ShowNodeEdits(QTreeWidgetItem* node)
{
    const resnode_data* record = RecordOf(node);
    if (!record) return;
    SelectTargetServer(record->target_server);
    target_db_->setText(qtext(record->target_dbname));
    overwrite_->setChecked(record->overwrite == 1);
    // The charset must match exactly, case included; a charset that is not in the list falls back
    // to the first entry.
    const int charset = charset_->findText(qtext(record->charset), Qt::MatchExactly | Qt::MatchCaseSensitive);
    charset_->setCurrentIndex(charset < 0 ? 0 : charset);
    // The backups are listed before the radio choice is set, because CheckBackupByName looks up
    // rows in the node_backups_ filled here.
    LoadNodeBackups(*record);
    // Any non-zero backup_selection means one specific backup, and its name is checked in the list
    // if it is present.
    if (record->backup_selection != 0) {
        chosen_->setChecked(true);
        CheckBackupByName(record->backupset);
    } else {
        latest_->setChecked(true);
    }
    // toggled does not fire for a button that was already checked, so the list's enabled state is
    // set explicitly here.
    BackupChoiceClick();
}

void TWidgetResBackup::LoadNodeBackups(const resnode_data& record)
{
    node_backups_ = load_node_backups(record);
    // Updates are paused while the list is rebuilt and turned back on after the column is sized.
    backups_->setUpdatesEnabled(false);
    backups_->clear();
    for (const TNodeBackup& backup : node_backups_) {
        auto* item = new QTreeWidgetItem(backups_,
                                         {qtext(backup.creation), qtext(backup.backupname), qtext(backup.size)});
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        SetStateIndex(item, csUnchecked);
    }
    // The date's width depends on the font and the scaling; a fixed width cut it short.
    if (!node_backups_.empty()) backups_->resizeColumnToContents(0);
    backups_->setUpdatesEnabled(true);
}

void TWidgetResBackup::CheckBackupByName(const std::string& name)
{
    const int index = find_node_backup(node_backups_, name);
    // A backup that is no longer listed is reported and nothing is checked, so ReadEdits then
    // finds no backup.
    if (index < 0) return show_message(qtext(mtext::kBackupRenamedBefore + name + mtext::kServerRenamedAfter), this);
    SetStateIndex(backups_->topLevelItem(index), csChecked);
}

void TWidgetResBackup::BackupStateClick(QTreeWidgetItem* item)
{
    if (!item) return;
    // At most one backup is checked.
    if (StateIndex(item) == csChecked) return SetStateIndex(item, csUnchecked);
    // Checking a row first clears every row, the clicked one included, so exactly one row ends up
    // checked.
    for (int i = 0; i < backups_->topLevelItemCount(); ++i) SetStateIndex(backups_->topLevelItem(i), csUnchecked);
    SetStateIndex(item, csChecked);
}

// A double click toggles the current row the same way a click on its check does; with no current
// row nothing happens.
void TWidgetResBackup::BackupListDblClick() { BackupStateClick(backups_->currentItem()); }

std::vector<QTreeWidgetItem*> TWidgetResBackup::ChosenNodes() const
{
    std::vector<QTreeWidgetItem*> nodes;
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        if (NodeRecord(*it) && StateIndex(*it) != csUnchecked) nodes.push_back(*it);
    return nodes;
}

bool TWidgetResBackup::HasRestoreSelection() const { return !ChosenNodes().empty(); }

void TWidgetResBackup::ApplyToAllSelected()
{
    const TNodeEdits edits = ReadEdits();
    // The edits are checked once and then copied into every chosen node's record; if the check
    // fails, nothing is copied.
    if (const std::optional<std::string> error = check_target_edits(edits)) return show_message(qtext(*error), this);
    for (QTreeWidgetItem* node : ChosenNodes()) apply_target_edits(edits, *RecordOf(node));
}

void TWidgetResBackup::ResetTarget()
{
    // Sets the controls back to the record's servername and dbname. The record itself changes only
    // when the controls are next stored.
    const resnode_data* record = RecordOf(current_);
    if (!record) return;
    SelectTargetServer(record->servername);
    target_db_->setText(qtext(record->dbname));
}

bool TWidgetResBackup::ValidateRestoreSelection(std::string& error)
{
    // The controls are stored into current_, not into whatever node is selected by now, so OK
    // keeps the last edits of the node they were shown for.
    if (!StoreNodeEdits(current_, error)) return false;
    if (!HasRestoreSelection()) {
        error = mtext::kNothingToRestore;
        return false;
    }
    return true;
}

std::string TWidgetResBackup::SaveRestoreSelection()
{
    std::vector<TChosenNode> chosen;
    // Each chosen node is saved with its caption and its record; save_restore_selection also fills
    // display_, which GetRestoreDisplayText returns.
    for (QTreeWidgetItem* node : ChosenNodes()) chosen.push_back({node->text(0).toStdString(), NodeRecord(node)});
    return save_restore_selection(chosen, display_);
}

bool TWidgetResBackup::LoadRestoreSelection(const std::string& text)
{
    if (text.empty()) return true;
    const TRestoreSelectionLoad load = load_restore_selection(text, records_);
    if (!load.ok) {
        show_message(qtext(mtext::kRestoreUnreadableSelection + load.error), this);
        return false;
    }
    // The found entries are record indices, turned into tree nodes through record_nodes_.
    for (int record : load.found) tree_->ChangeNodeState(record_nodes_[record], csChecked);
    // Any messages gathered by load_restore_selection are shown one at a time, after the checks
    // are in place.
    for (const std::string& message : load.messages) show_message(qtext(message), this);
    if (!load.found.empty()) {
        // The first found node is made current and shown at once by a direct call. The queued call
        // from the selection change then finds it already current and only re-enables the
        // controls.
        tree_->setCurrentItem(record_nodes_[load.found.front()]);
        TreeNodeClick();
    }
    return true;
}
