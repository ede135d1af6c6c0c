#pragma once
// The controller behind the "Source && Destination" page of the synchronisation
// editor. The editor owns the controls and hands them over; this keeps the
// source server's tree with each node's target name and overwrite flag, and turns
// the checks into the synchronisation XML and back (sync_selection holds the rules).
//
// The source server is read off the window thread; meanwhile Busy() is true and
// the editor keeps its OK disabled. A stored selection given during the reading
// is applied when the tree arrives. Should the server not be read, the stored
// selection is kept and saved back as it was, so a job is never emptied because
// its server was down while it was edited.
#include <QObject>
#include <optional>
#include <string>

#include "manager/base/server_tree_reader.h"
#include "manager/base/sync_selection.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidgetItem;
class TCheckTreeView;
class TSelectionArea;
class TServerTreeLoader;

class TWidgetSync : public QObject {
    Q_OBJECT

public:
    TWidgetSync(TCheckTreeView* tv, QComboBox* cmbsource, QComboBox* cmbtarget, QLineEdit* edtdb,
                QCheckBox* ckboverwrite, QPushButton* btnreset, QComboBox* cmbselection,
                const TSelectionArea* selection, QObject* parent);
    ~TWidgetSync() override;

    void LoadServerNames();
    // False, and the tree as it was, when no server row has that name. Otherwise
    // the reading has started and LoadFinished tells when it is done.
    bool LoadServerDatabases(const std::string& servername);
    // An empty text does nothing. False with the reader's message when the text
    // is no synchronisation XML: nothing is applied.
    bool LoadSyncSelection(const std::string& text, std::string& error);
    // The panel as the checks and the saved XML see it (sync_selection makes both),
    // after the edits of the selected node are kept.
    TSyncChoice Choice();
    void ClearSyncTree();

    bool Busy() const { return busy_; }
    const TSyncTree& Tree() const { return tree_; }

    // Event handlers of the controls.
    void SourceServerCloseUp(int index);
    void TreeNodeClick();
    void ResetTargetName();

signals:
    void BusyChanged(bool busy);
    // After the tree (and any stored selection given meanwhile) is in place; false
    // when the server could not be read.
    void LoadFinished(bool read);

private:
    void SetBusy(bool busy);
    void ShowMessageNode(const QString& text);
    void TreeRead(const TServerTreeRead& read);
    void ShowTree(const TServerTree& read);
    void ApplyStored(const TSyncStored& stored);
    void SelectTarget(const std::string& name);
    // The check marks of the view copied into tree_.
    void ReadChecks();
    TSyncNodeRef NodeRef(const QTreeWidgetItem* node) const;
    QTreeWidgetItem* NodeOf(TSyncNodeRef ref) const;
    void EnableNodeEdits(bool on, int level);
    void StoreNodeEdits(QTreeWidgetItem* node);
    void ShowNodeEdits(TSyncNodeRef ref);

    TCheckTreeView* tv_;
    QComboBox* cmbsource_;
    QComboBox* cmbtarget_;
    QLineEdit* edtdb_;
    QCheckBox* ckboverwrite_;
    QPushButton* btnreset_;
    QComboBox* cmbselection_;
    const TSelectionArea* selection_;

    TSyncTree tree_;
    bool server_shown_ = false;           // the view holds a server, not a message node
    QTreeWidgetItem* current_ = nullptr;  // whose values the edit and the box show
    TServerTreeLoader* reader_ = nullptr;
    bool busy_ = false;
    std::optional<TSyncStored> pending_;  // given while reading
    std::optional<TSyncStored> kept_;     // could not be applied: saved as it was
    std::string kept_server_;             // the server that could not be read
};
