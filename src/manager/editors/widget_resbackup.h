#pragma once
// The "Backups" panel of the restore editor: every database and table the
// catalogue holds successful SQL backups of, as a check tree; per checked node
// the backup to use, the target server and database, the charset and whether the
// target is overwritten. The settings live in records (restore_selection); the
// controls show one node's record at a time, the current node.
//
// An edit reaches the record of the node it was made for: the controls are
// stored into the current node before they show another one, whether the tree's
// selection moved by mouse, keyboard or expansion, and the editor's OK stores
// into the current node too, never into whatever node is selected by then.
#include <QIcon>
#include <QList>
#include <QWidget>
#include <string>
#include <vector>

#include "manager/base/restore_selection.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidgetItem;
class TCheckListView;
class TCheckTreeView;

// The tree's pictures by TRestoreImage.
QList<QIcon> restore_tree_images();

class TWidgetResBackup : public QWidget {
    Q_OBJECT

public:
    explicit TWidgetResBackup(QWidget* owner, const QList<QIcon>& icons = restore_tree_images());

    // Checks and configures the nodes of a stored selection; an empty text
    // changes nothing. False (after showing why) when the text is no restore XML;
    // then nothing changed.
    bool LoadRestoreSelection(const std::string& text);
    // The restore XML of the checked nodes; also makes the display text.
    std::string SaveRestoreSelection();
    const std::string& GetRestoreDisplayText() const { return display_; }
    // Stores the controls into the current node, then asks for a checked node.
    bool ValidateRestoreSelection(std::string& error);

    // The node whose settings the controls show; null at first.
    QTreeWidgetItem* CurrentNode() const { return current_; }
    // The record of a node; null for a node without one.
    const resnode_data* NodeRecord(const QTreeWidgetItem* node) const;

    void TreeNodeClick();
    void BackupChoiceClick();
    void BackupStateClick(QTreeWidgetItem* item);
    void BackupListDblClick();
    void ApplyToAllSelected();
    void ResetTarget();

private:
    void LoadTargetServers();
    void LoadRestoreTree();
    void ClearRestoreTree();
    void AddNodes(QTreeWidgetItem* parent, const TRestoreTreeNode& node);
    void EnableNodeEdits(bool enabled, int level);
    bool StoreNodeEdits(QTreeWidgetItem* node, std::string& error);
    void ShowNodeEdits(QTreeWidgetItem* node);
    void LoadNodeBackups(const resnode_data& record);
    void CheckBackupByName(const std::string& name);
    bool SelectTargetServer(const std::string& name);
    bool HasRestoreSelection() const;
    TNodeEdits ReadEdits() const;
    resnode_data* RecordOf(const QTreeWidgetItem* node);
    // Every node with a record that is not unchecked, in the tree's order.
    std::vector<QTreeWidgetItem*> ChosenNodes() const;

    TCheckTreeView* tree_ = nullptr;      // tvbackups
    QRadioButton* latest_ = nullptr;      // rblatest
    QRadioButton* chosen_ = nullptr;      // rbchosen
    TCheckListView* backups_ = nullptr;   // lvbackups
    QComboBox* charset_ = nullptr;        // cmbcharset
    QComboBox* target_server_ = nullptr;  // cmbtargetserver
    QLineEdit* target_db_ = nullptr;      // edttargetdb
    QCheckBox* overwrite_ = nullptr;      // ckboverwrite
    QPushButton* apply_all_ = nullptr;    // btnapplyall
    QPushButton* reset_ = nullptr;        // btnreset

    std::vector<resnode_data> records_;
    std::vector<QTreeWidgetItem*> record_nodes_;  // by record
    std::vector<TNodeBackup> node_backups_;       // the list's rows, in order
    QTreeWidgetItem* current_ = nullptr;
    std::string display_;
    bool in_node_click_ = false;
};
