#pragma once
// The restore selection panel without its controls: the tree of what the
// catalogue holds successful SQL backups of, the settings of each restorable
// node, the checks that guard storing the controls into a node, the backups a
// node can choose from, and the restore XML with its display text.
//
//   std::vector<resnode_data> records;
//   TRestoreTreeNode root = load_restore_tree(records);    // nodes point into records
//   if (auto error = store_node_edits(edits, records[i])) show(*error);
//   std::string display, xml = save_restore_selection(chosen, display);
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalog/settings_xml.h"

// The settings of one restorable node: a database at database level, a table at
// table level. A new record restores into the same server and database, from
// the newest backup at run time.
struct resnode_data {
    int32_t level = 0;  // 0 whole database, 1 one table
    std::string servername;
    std::string dbname;
    std::string tablename;  // empty at level 0
    std::string target_server;
    std::string target_dbname;
    int32_t backup_selection = 0;  // 0 the newest backup at run time, 1 the chosen one
    int32_t backup_id = 0;         // tblbackups id of the chosen backup
    std::string backupset;         // its file path
    std::string charset;           // caption from the charset list; empty until stored
    int32_t overwrite = 0;
};

// Pictures of the tree's nodes.
enum TRestoreImage { kImageRoot, kImageDatabaseLevel, kImageTableLevel, kImageServer, kImageDatabase, kImageTable };

struct TRestoreTreeNode {
    std::string caption;
    int image = kImageRoot;
    int record = -1;  // index of the node's record; -1 for a node without one
    std::vector<TRestoreTreeNode> children;
};

// "All Backups" > "Database Level" > server > database and "All Backups" >
// "Table Level" > server > database > table, from the successful SQL backups of
// tblbackups; a level without backups has no node. `records` gets one record per
// database (level 0) and per table (level 1), in the tree's order.
TRestoreTreeNode load_restore_tree(std::vector<resnode_data>& records);

// One successful SQL backup a node can restore from.
struct TNodeBackup {
    int32_t id = 0;
    std::string creation;    // creationtime as stored
    std::string backupname;  // the file
    std::string size;        // of the file now, with thousands separators; "0" when it is gone
};

// The node's backups, newest first; none when the query failed.
std::vector<TNodeBackup> load_node_backups(const resnode_data& record);

// The backup whose file is `name`; an exact match before one that differs only
// in case. -1 when there is none.
int find_node_backup(const std::vector<TNodeBackup>& backups, const std::string& name);

// What the panel's controls hold for the node they show.
struct TNodeEdits {
    bool latest = true;                        // "Select the latest backups to restore."
    std::optional<TNodeBackup> backup;         // the checked backup of the list
    std::optional<std::string> target_server;  // the selected target server
    std::string target_dbname;                 // as typed
    std::string charset;                       // the selected charset's caption
    bool overwrite = false;
};

// The target checks shared by storing and by "Use same settings ...".
std::optional<std::string> check_target_edits(const TNodeEdits& edits);
// Checks the edits, then stores them into the record; the first failing check's
// message, and then the record is untouched.
std::optional<std::string> store_node_edits(const TNodeEdits& edits, resnode_data& record);
// The target settings alone (charset, server, database, overwrite); the backup
// choice is left as it is. The caller has checked them.
void apply_target_edits(const TNodeEdits& edits, resnode_data& record);

// A checked node with a record, in the tree's top-to-bottom order.
struct TChosenNode {
    std::string caption;  // the node's text
    const resnode_data* record = nullptr;
};

// The restore XML of the chosen nodes, and their display text
// "[server->db]" / "[server->db->table]" joined by ",".
std::string save_restore_selection(const std::vector<TChosenNode>& chosen, std::string& display);

// Where a stored item lands: the first record of the same level and names (the
// server without case; a database or table of exactly that name before one that
// differs only in case). -1 when its backups are gone.
int find_restore_record(const std::vector<resnode_data>& records, const TRestoreXmlItem& item);

// The message for a stored item whose backups are gone.
std::string restore_item_gone_text(const TRestoreXmlItem& item);

struct TRestoreSelectionLoad {
    bool ok = true;                     // false: the text is no restore XML; nothing changed
    std::string error;                  // why, when not ok
    std::vector<int> found;             // records that take a stored item, in the XML's order
    std::vector<std::string> messages;  // for the items whose backups are gone (dropped)
};
// Applies a stored restore XML to the records. An empty text changes nothing.
TRestoreSelectionLoad load_restore_selection(const std::string& text, std::vector<resnode_data>& records);
