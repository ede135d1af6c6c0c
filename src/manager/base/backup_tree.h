#pragma once
// What the Manage Backup page shows of tblbackups: the successful backups as a
// tree by level, server, database and table, the files of one database or table,
// and renaming and deleting a backup (file and row together).
#include <optional>
#include <string>
#include <vector>

#include "catalog/records.h"

// The data of a node that lists backups: a database under "Database Level" or a
// table under "Table Level".
struct TBackupNodeData {
    int level = 0;  // 0 database backups, 1 table backups
    std::string servername;
    std::string dbname;
    std::string tablename;  // empty for level 0

    bool operator==(const TBackupNodeData&) const = default;
};

struct TBackupTreeDatabase {
    std::string name;
    std::vector<std::string> tables;  // level 1 only
};
struct TBackupTreeServer {
    std::string name;
    std::vector<TBackupTreeDatabase> databases;
};
// Rows with isok 1 only, servers by name (without case), then databases and tables.
struct TBackupTree {
    std::vector<TBackupTreeServer> database_level;
    std::vector<TBackupTreeServer> table_level;
};
// Nothing when a query failed (the catalogue module has shown why).
std::optional<TBackupTree> load_backup_tree();

// One listed backup file, failed ones too.
struct TBackupFileRow {
    int id = 0;
    TBackupFormat backup_format = TBackupFormat::Set;
    std::string backupname;
    std::string creationtime;
    int isok = 0;
};
// The backups of a node, newest first; nothing when the query failed.
std::optional<std::vector<TBackupFileRow>> list_node_backups(const TBackupNodeData& node);
// "OK" for isok 1, "Created by failed job" otherwise.
std::string backup_status_text(int isok);
// The file's size with thousands separators; 0 for a missing file.
std::string backup_size_text(const std::string& path);

// Where a rename puts the file: a relative new name (a bare file name too) counts
// from the backup's own folder, and the result is an absolute path, as the
// catalogue keeps it for the agents.
std::string backup_rename_target(const std::string& old_name, const std::string& new_name);

// Renames the file (never over an existing one), then its row. The message to
// show when something failed: the system's error text when the file stayed, or
// the catalogue's when only the row did.
std::optional<std::string> rename_backup(int id, const std::string& old_name, const std::string& new_name);

enum class TDeleteBackup { Deleted, RowFailed, RowGone, FileFailed };
// Deletes the row first, then the file when it exists; `message` says what failed.
// A row that is gone already (another process removed it) deletes no file: its
// name may belong to a newer backup by now.
TDeleteBackup delete_backup(int id, const std::string& path, std::string& message);
