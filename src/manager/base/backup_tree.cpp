/*
 * Reads tblbackups into what the backup management page shows, and changes a backup on disk and in
 * the catalogue together. load_backup_tree groups the successful rows of each level into server
 * and database nodes through server_node and database_node; these only ever extend the last node,
 * so they depend on the queries' sort order. list_node_backups fetches every row of one node,
 * failed ones too. rename_backup moves the file before updating its row, while delete_backup
 * removes the row before the file, and every catalogue access goes through dm.
 */
#include "manager/base/backup_tree.h"

#include "manager/base/manager_texts.h"
#include "manager/base/tdm.h"
#include "platform/data_folder.h"
#include "platform/file_names.h"
#include "platform/text_utils.h"

#include <cerrno>
#include <filesystem>

namespace {

// Server names compare without case in the catalogue, so "Srv" and "srv" are one server.
bool same_server(const std::string& a, const std::string& b) { return same_text_nocase(a, b); }

// Only the last server is compared, so rows must arrive grouped by server. For example, rows
// (A,x), (A,y), (B,x) give A{x,y} and B{x}, but A, B, A would give two A nodes.
TBackupTreeServer& server_node(std::vector<TBackupTreeServer>& servers, const std::string& name)
{
    if (servers.empty() || !same_server(servers.back().name, name)) servers.push_back({name, {}});
    return servers.back();
}

// Database names compare with case here, unlike servers, and, as with servers, only the last node
// is checked, so grouping depends on the query's order by.
TBackupTreeDatabase& database_node(TBackupTreeServer& server, const std::string& name)
{
    if (server.databases.empty() || server.databases.back().name != name) server.databases.push_back({name, {}});
    return server.databases.back();
}

// The numeric code that last_error_text fills is discarded; callers show only the text.
std::string error_text()
{
    std::string text;
    uint32_t code = 0;
    last_error_text(text, code);
    return text;
}

}  // namespace

std::optional<TBackupTree> load_backup_tree()
{
    // One pass per level over the table, sorted as the tree shows it: a large
    // catalogue costs two scans, not one query per server and database.
    auto databases = dm->open_query("select distinct servername, dbname from tblbackups where isok=1 and "
                                    "backuplevel=0 order by servername, dbname");
    // A failed query discards everything read so far; the caller gets no partial tree.
    if (!databases) return std::nullopt;
    TBackupTree tree;
    for (; !databases->Eof(); databases->Next()) {
        TBackupTreeServer& server = server_node(tree.database_level, Tdm::field_as_string(*databases, "servername"));
        // Level 0 rows never add tables, so every database under database_level keeps an empty
        // table list.
        database_node(server, Tdm::field_as_string(*databases, "dbname"));
    }
    auto tables = dm->open_query("select distinct servername, dbname, tablename from tblbackups where isok=1 and "
                                 "backuplevel=1 order by servername, dbname, tablename");
    if (!tables) return std::nullopt;
    for (; !tables->Eof(); tables->Next()) {
        TBackupTreeServer& server = server_node(tree.table_level, Tdm::field_as_string(*tables, "servername"));
        // The distinct query yields each server, database and table once, so no table is pushed
        // twice under one database.
        database_node(server, Tdm::field_as_string(*tables, "dbname"))
            .tables.push_back(Tdm::field_as_string(*tables, "tablename"));
    }
    return tree;
}

std::optional<std::vector<TBackupFileRow>> list_node_backups(const TBackupNodeData& node)
{
    // Any level other than 1 takes the database query, and tablename is then not bound.
    auto q = node.level == 1
                 ? dm->open_query("select * from tblbackups where backuplevel = 1 and servername=? and dbname=? and "
                                  "tablename=? order by creationtime desc",
                                  {node.servername, node.dbname, node.tablename})
                 : dm->open_query("select * from tblbackups where backuplevel = 0 and servername=? and dbname=? "
                                  "order by creationtime desc",
                                  {node.servername, node.dbname});
    if (!q) return std::nullopt;
    std::vector<TBackupFileRow> rows;
    rows.reserve(q->RecordCount());
    for (; !q->Eof(); q->Next())
        rows.push_back({Tdm::field_as_int(*q, "id"), backup_format_from_code(Tdm::field_as_int(*q, "backup_format")),
                        Tdm::field_as_string(*q, "backupname"), Tdm::field_as_string(*q, "creationtime"),
                        Tdm::field_as_int(*q, "isok")});
    return rows;
}

// Any value other than 1, such as 0 or 2, gives the failed-job text.
std::string backup_status_text(int isok) { return isok == 1 ? mtext::kBackupOk : mtext::kBackupOfFailedJob; }

std::string backup_size_text(const std::string& path) { return format_thousands(get_file_size(path)); }

std::string backup_rename_target(const std::string& old_name, const std::string& new_name)
{
    std::filesystem::path target(new_name);
    // Example: old "/b/x.sql" with new "../c/y.sql" becomes "/b/../c/y.sql", which
    // lexically_normal turns into "/c/y.sql". An absolute new name is kept as it is.
    if (target.is_relative()) target = std::filesystem::path(old_name).parent_path() / target;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(target, error);
    // If absolute() fails, the joined path is returned as it is, and it may then still be
    // relative.
    return (error ? target : absolute).lexically_normal().string();
}

std::optional<std::string> rename_backup(int id, const std::string& old_name, const std::string& new_name)
{
    // When the move fails, nothing has changed, so the row is left as it was.
    if (!move_file_no_replace(old_name, new_name)) return error_text();
    // Here the file has already moved, so the message carries the statement with its values
    // written out, ready to be run by hand.
    if (!dm->exec_sql("update tblbackups set backupname=? where id=?", {new_name, id}))
        return mtext::kRenameCatalogFailed +
               ("update tblbackups set backupname='" + new_name + "' where id=" + std::to_string(id));
    return std::nullopt;
}

TDeleteBackup delete_backup(int id, const std::string& path, std::string& message)
{
    if (!dm->exec_sql("delete from tblbackups where id=?", {id})) {
        message = mtext::kDeleteCatalogFailed + ("delete from tblbackups where id=" + std::to_string(id));
        return TDeleteBackup::RowFailed;
    }
    // No row matched the id, and the file is left alone.
    if (dm->Changes() == 0) return TDeleteBackup::RowGone;
    // A missing file is not an error. A failed removal still leaves the row deleted, so the
    // catalogue no longer lists the file.
    if (name_exists(path) && !remove_name(path)) {
        message = mtext::kDeleteBackupFailed + path + "\r\nError=" + error_text();
        return TDeleteBackup::FileFailed;
    }
    return TDeleteBackup::Deleted;
}
