#pragma once
// The "Databases" panel of the backup editor: the databases and tables of one
// server as a check tree, read live from the server, and the job's database
// selection (`databases`) made from the checks and applied to them.
//
// The server is read off the window thread; meanwhile Busy() is true and the
// editor keeps its OK disabled. A selection given during the reading is applied
// when the tree arrives. Should the server not be read, the selection is kept as
// it was stored and saved back unchanged, so a job is never emptied because its
// server was down while it was edited.
#include <QIcon>
#include <QList>
#include <QWidget>
#include <optional>
#include <string>

#include "manager/base/server_tree_reader.h"

class QLabel;
class QProgressBar;
class QTreeWidgetItem;
class TCheckTreeView;
class TServerTreeLoader;

class TWidgetMySQLDB : public QWidget {
    Q_OBJECT

public:
    // `icons`: the pictures of the server, a database and a table.
    explicit TWidgetMySQLDB(QWidget* owner, const QList<QIcon>& icons = {});
    ~TWidgetMySQLDB() override;

    // False, and the tree as it was, when no server row has that name (the
    // catalogue's own failures are shown by the module). Otherwise the reading
    // has started and LoadFinished tells when it is done.
    bool LoadServerDatabases(const std::string& servername);
    void LoadDatabaseSelection(const std::string& text);
    // Nothing when the selection is valid or no server is shown; otherwise what is
    // wrong (validate_database_selection).
    std::optional<std::string> ValidateDatabaseSelection() const;
    std::string SaveDatabaseSelection() const;

    bool Busy() const { return busy_; }

signals:
    void BusyChanged(bool busy);
    // After the tree (and any selection given meanwhile) is in place; false when
    // the server could not be read.
    void LoadFinished(bool read);

private:
    void SetBusy(bool busy);
    void ShowPlaceholder(const QString& text);
    void TreeRead(const TServerTreeRead& read);
    void ShowTree(const TServerTree& tree);
    void ApplySelection(const std::string& text);
    // The server, databases and tables shown, with the checks as they stand.
    TServerTree CheckedTree() const;
    QTreeWidgetItem* Root() const;

    QLabel* header_ = nullptr;          // plheader
    TCheckTreeView* tree_ = nullptr;    // tvdatabases
    QProgressBar* progress_ = nullptr;  // pbloading
    TServerTreeLoader* reader_ = nullptr;
    bool busy_ = false;
    bool server_shown_ = false;  // the tree holds a server, not a placeholder
    TServerTree shown_;          // the names as the server gave them
    std::string servername_;
    std::optional<std::string> pending_;  // given while reading
    std::optional<std::string> kept_;     // could not be applied: saved as it was
};
