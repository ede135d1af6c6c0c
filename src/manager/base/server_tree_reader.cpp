/*
 * Reads a server's database and table names for the selection panel. find_server_param turns a
 * catalogue row into connection settings. read_server_tree connects with capped timeouts, lists
 * the databases and passes the open connection to read_database_tables. read_server_tree_later
 * runs the same reading on the global thread pool and delivers it through a promise's future. Each
 * reading opens its own connection and closes it before returning.
 */
#include "manager/base/server_tree_reader.h"

#include <mysqld_error.h>

#include <QPromise>
#include <QThreadPool>
#include <memory>
#include <vector>

#include "catalog/server_record.h"
#include "manager/base/manager_texts.h"
#include "manager/base/tdm.h"

bool find_server_param(const std::string& servername, MYSQL_CONNECT_PARAM& param)
{
    if (!dm) return false;
    const auto q = dm->open_query("select * from tblserver where servername=?", {servername});
    if (!q || q->Eof()) return false;
    TtblServer server;
    read_server_row(*q, server);
    param = connect_param_of(server);
    return true;
}

TServerTreeRead read_server_tree(const std::string& server, MYSQL_CONNECT_PARAM param)
{
    TServerTreeRead read;
    read.tree.server = server;
    // A timeout of 0 or one above the limit becomes the limit. Example: with a limit of 30, both 0
    // and 600 become 30, while 10 stays 10.
    const auto at_most = [](unsigned& timeout, unsigned limit) {
        if (timeout == 0 || timeout > limit) timeout = limit;
    };
    at_most(param.connect_timeout, kManagerConnectTimeout);
    at_most(param.read_timeout, kManagerReadTimeout);
    MYSQL* mysql = connect_mysql(param);
    if (!mysql) {
        read.result = TServerTreeRead::kConnectFailed;
        read.message = mtext::kFailedToConnect + param.error;
        return read;
    }
    std::vector<std::string> databases;
    std::string error;
    if (!list_databases(mysql, databases, error)) {
        // The connection is closed on every path before returning.
        close_mysql(mysql);
        read.result = TServerTreeRead::kListFailed;
        read.message = mtext::kFailedDatabaseList + error;
        return read;
    }
    // A failed table list still leaves result at kRead. The message is set and the tree keeps the
    // databases read so far.
    read_database_tables(mysql, databases, read);
    close_mysql(mysql);
    return read;
}

void read_database_tables(MYSQL* mysql, const std::vector<std::string>& databases, TServerTreeRead& read)
{
    for (const std::string& name : databases) {
        std::vector<std::string> tables;
        std::string error;
        const bool listed = list_tables(mysql, name, tables, error);
        // Dropped since the list was read: nothing to choose there any more.
        if (!listed && mysql_errno(mysql) == ER_BAD_DB_ERROR) continue;
        // The failing database still gets a node, without tables, before the loop stops.
        TDatabaseNode& database = read.tree.databases.emplace_back();
        database.name = name;
        if (!listed) {
            read.message = mtext::kFailedTableList + error;
            break;
        }
        // Each table name is moved into the node and starts unchecked.
        for (std::string& table : tables) database.tables.push_back({std::move(table), false});
    }
}

QFuture<TServerTreeRead> read_server_tree_later(const std::string& server, const MYSQL_CONNECT_PARAM& param)
{
    // This runs on the calling thread before the pool task is started, so it comes before the
    // connect on the pool thread.
    mysql_client_library_init();
    // The promise is shared, so the task's copy keeps it alive after this function returns. server
    // and param are captured by value.
    auto promise = std::make_shared<QPromise<TServerTreeRead>>();
    QFuture<TServerTreeRead> future = promise->future();
    // The promise is started before the task runs, so the returned future already counts as
    // running.
    promise->start();
    QThreadPool::globalInstance()->start([promise, server, param] {
        promise->addResult(read_server_tree(server, param));
        promise->finish();
    });
    return future;
}
