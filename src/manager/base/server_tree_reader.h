#pragma once
// Reading a server's databases and tables for the database selection panel. The
// reading talks to the network, so windows run it off their own thread.
#include <QFuture>
#include <string>
#include <vector>

#include "manager/base/database_selection_form.h"
#include "mysqlclient/client_timeouts.h"
#include "mysqlclient/mysql_client.h"

// The connection settings of the server row named so, read through the manager's
// catalogue module. False without a module, when the query failed (the module
// has shown why) or when no row has that name.
bool find_server_param(const std::string& servername, MYSQL_CONNECT_PARAM& param);

struct TServerTreeRead {
    enum Result {
        kRead,           // the tree holds the databases read, maybe cut short by a failed table list
        kConnectFailed,  // the panel shows the failure node
        kListFailed,     // the database list failed: the panel keeps its tree
    };
    Result result = kRead;
    TServerTree tree;
    std::string message;  // the message box to show; empty when none
};

// Connects with `param` (its timeouts cut to the manager's, client_timeouts.h), lists the databases in the server's
// order and, for each, its tables. A table list that fails ends the reading at that database.
TServerTreeRead read_server_tree(const std::string& server, MYSQL_CONNECT_PARAM param);

// The tables of each of `databases` into `read`'s tree, in that order. A database
// dropped since it was listed is left out; any other failed table list ends the
// reading there with its message.
void read_database_tables(MYSQL* mysql, const std::vector<std::string>& databases, TServerTreeRead& read);

// The same on a thread of the pool; the future's one result is the reading. A
// window hands it to a watcher, so a reading it no longer waits for reports to no one.
QFuture<TServerTreeRead> read_server_tree_later(const std::string& server, const MYSQL_CONNECT_PARAM& param);
