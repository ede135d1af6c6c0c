/*
 * Builds the restore selection tree and its records from tblbackups, and moves settings between
 * the records, the panel's edits and the restore XML. load_restore_tree runs one query per level.
 * add_level turns the sorted rows into server, database and table nodes whose record field indexes
 * the caller's records vector. Edits reach a record only through store_node_edits or
 * apply_target_edits. save_restore_selection writes the chosen records out, and
 * load_restore_selection maps stored items back onto freshly loaded records by name.
 */
#include "manager/base/restore_selection.h"

#include <QString>

#include "catalog/settings_texts.h"
#include "manager/base/manager_texts.h"
#include "manager/base/tdm.h"
#include "platform/data_folder.h"
#include "platform/text_utils.h"

namespace {

// Only successful SQL backups can be restored. The server column compares
// without case, so one server spelled two ways is one group.
constexpr const char* kDatabaseRows =
    "select distinct servername, dbname from tblbackups where isok=1 and outputfiletype=0 and backuplevel=0 "
    "order by servername, dbname";
// Table rows also sort by table name, so each database's tables arrive together for add_level to
// group.
constexpr const char* kTableRows =
    "select distinct servername, dbname, tablename from tblbackups where isok=1 and outputfiletype=0 "
    "and backuplevel=1 order by servername, dbname, tablename";

// Without case for any letter, not only for ASCII ones: MySQL names may be in any script.
bool same_nocase(const std::string& a, const std::string& b)
{
    // QString's case-insensitive compare also covers non-ASCII letters, which a byte-wise compare
    // would not.
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

TRestoreTreeNode& add_child(TRestoreTreeNode& parent, const std::string& caption, int image, int record = -1)
{
    // The reference points into parent.children, so a later push_back to the same parent may
    // invalidate it; add_level replaces each such pointer when it adds the next sibling.
    parent.children.push_back({caption, image, record, {}});
    return parent.children.back();
}

// One level's branch from its rows (server, database[, table]) in server order.
void add_level(TRestoreTreeNode& root, TSqliteQuery& rows, int32_t level, std::vector<resnode_data>& records)
{
    // The level node is created on the first row, so a level whose query returns no rows adds
    // nothing to root.
    TRestoreTreeNode* branch = nullptr;
    TRestoreTreeNode* server = nullptr;
    TRestoreTreeNode* database = nullptr;
    for (; !rows.Eof(); rows.Next()) {
        const std::string servername = Tdm::field_as_string(rows, "servername");
        const std::string dbname = Tdm::field_as_string(rows, "dbname");
        if (!branch)
            branch = &add_child(root, level == 0 ? mtext::kRestoreDatabaseLevel : mtext::kRestoreTableLevel,
                                level == 0 ? kImageDatabaseLevel : kImageTableLevel);
        // Rows arrive sorted by server, so a new server node starts only when the name changes.
        // Spellings that differ only in case stay under the first spelling seen.
        if (!server || !same_text_nocase(server->caption, servername)) {
            server = &add_child(*branch, servername, kImageServer);
            // Resetting the database keeps a same-named database under the next server from
            // reusing the previous server's node.
            database = nullptr;
        }
        resnode_data record;
        record.level = level;
        // The record takes the server node's caption, not this row's spelling, so all records
        // under one server node share one spelling.
        record.servername = server->caption;
        record.dbname = record.target_dbname = dbname;
        record.target_server = server->caption;
        if (level == 0) {
            // records.size() is the index this record gets from the push_back below; for example,
            // the third row gets record 2.
            add_child(*server, dbname, kImageDatabase, static_cast<int>(records.size()));
        } else {
            // Database names compare exactly here, so at table level "Sales" and "sales" become
            // two database nodes.
            if (!database || database->caption != dbname) database = &add_child(*server, dbname, kImageDatabase);
            record.tablename = Tdm::field_as_string(rows, "tablename");
            add_child(*database, record.tablename, kImageTable, static_cast<int>(records.size()));
        }
        records.push_back(std::move(record));
    }
}

}  // namespace

TRestoreTreeNode load_restore_tree(std::vector<resnode_data>& records)
{
    records.clear();
    // The root comes back even when a query fails. A failed database query also skips the table
    // level.
    TRestoreTreeNode root{mtext::kRestoreAllBackups, kImageRoot, -1, {}};
    auto databases = dm->open_query(kDatabaseRows);
    if (!databases) return root;
    add_level(root, *databases, 0, records);
    // Table records are appended after all database records, so level-0 records always have the
    // lower indexes.
    if (auto tables = dm->open_query(kTableRows)) add_level(root, *tables, 1, records);
    return root;
}

std::vector<TNodeBackup> load_node_backups(const resnode_data& record)
{
    std::string sql =
        "select id, creationtime, backupname from tblbackups where isok=1 and outputfiletype=0 and backuplevel=? "
        "and servername=? and dbname=?";
    SqlValues values{record.level, record.servername, record.dbname};
    // Only a table-level record narrows the query by table name; a database record's empty
    // tablename is not bound.
    if (record.level == 1) {
        sql += " and tablename=?";
        values.push_back(record.tablename);
    }
    std::vector<TNodeBackup> backups;
    auto q = dm->open_query(sql + " order by creationtime desc", values);
    if (!q) return backups;
    for (; !q->Eof(); q->Next()) {
        TNodeBackup backup;
        backup.id = Tdm::field_as_int(*q, "id");
        backup.creation = Tdm::field_as_string(*q, "creationtime");
        backup.backupname = Tdm::field_as_string(*q, "backupname");
        backup.size = format_thousands(get_file_size(backup.backupname));
        backups.push_back(std::move(backup));
    }
    return backups;
}

int find_node_backup(const std::vector<TNodeBackup>& backups, const std::string& name)
{
    // File names are exact here; a match without case is only the fallback.
    for (size_t i = 0; i < backups.size(); ++i)
        if (backups[i].backupname == name) return static_cast<int>(i);
    // The case-insensitive pass starts only after the whole exact pass has failed. An exact match
    // late in the list therefore beats an earlier match that differs only in case.
    for (size_t i = 0; i < backups.size(); ++i)
        if (same_nocase(backups[i].backupname, name)) return static_cast<int>(i);
    return -1;
}

std::optional<std::string> check_target_edits(const TNodeEdits& edits)
{
    if (!edits.target_server) return mtext::kSelectTargetServer;
    if (edits.target_dbname.empty()) return mtext::kNoDatabaseSpecified;
    return std::nullopt;
}

std::optional<std::string> store_node_edits(const TNodeEdits& edits, resnode_data& record)
{
    // The backup choice is checked before the target. With neither chosen, the backup message is
    // the one shown.
    if (!edits.latest && !edits.backup) return mtext::kNoRestoreBackupSelected;
    if (auto error = check_target_edits(edits)) return error;
    // All checks come before any write, so a failing edit leaves the record unchanged.
    apply_target_edits(edits, record);
    if (edits.latest) {
        // Choosing the newest backup clears any earlier chosen file and id, so they are not saved
        // with it.
        record.backup_selection = 0;
        record.backupset.clear();
        record.backup_id = 0;
    } else {
        record.backup_selection = 1;
        record.backupset = edits.backup->backupname;
        record.backup_id = edits.backup->id;
    }
    return std::nullopt;
}

void apply_target_edits(const TNodeEdits& edits, resnode_data& record)
{
    record.charset = edits.charset;
    record.target_server = edits.target_server.value_or("");
    record.target_dbname = edits.target_dbname;
    record.overwrite = edits.overwrite ? 1 : 0;
}

std::string save_restore_selection(const std::vector<TChosenNode>& chosen, std::string& display)
{
    std::vector<TRestoreXmlItem> items;
    std::vector<TDisplayItem> shown;
    for (const TChosenNode& node : chosen) {
        const resnode_data& r = *node.record;
        TRestoreXmlItem item;
        item.caption = node.caption;
        item.backuplevel = r.level;
        item.servername = r.servername;
        item.dbname = r.dbname;
        item.tablename = r.tablename;
        item.charset = r.charset;
        item.target_server = r.target_server;
        item.target_dbname = r.target_dbname;
        item.overwrite = r.overwrite;
        item.backup_selection = r.backup_selection;
        item.backupset = r.backupset;
        item.backup_id = r.backup_id;
        items.push_back(std::move(item));
        // The display text names the source server, database and table, not the target.
        shown.push_back({r.servername, r.dbname, r.tablename, r.level});
    }
    display = display_text(shown);
    return restore_xml_text(items);
}

int find_restore_record(const std::vector<resnode_data>& records, const TRestoreXmlItem& item)
{
    // MySQL names are exact on this platform (Sales and sales are two databases),
    // so a name that differs only in case is taken only when no exact one is there.
    for (bool exact : {true, false}) {
        const auto same = [exact](const std::string& a, const std::string& b) {
            return exact ? a == b : same_nocase(a, b);
        };
        for (size_t i = 0; i < records.size(); ++i) {
            const resnode_data& r = records[i];
            // The server compares without case in both passes; only database and table names
            // switch between exact and case-insensitive. For records [Sales, sales], item "sales"
            // gets 1 in the exact pass. Item "SALES" finds no exact match and gets 0 in the second
            // pass.
            if (r.level == item.backuplevel && same_nocase(r.servername, item.servername) &&
                same(r.dbname, item.dbname) && (r.level != 1 || same(r.tablename, item.tablename)))
                return static_cast<int>(i);
        }
    }
    return -1;
}

std::string restore_item_gone_text(const TRestoreXmlItem& item)
{
    std::string text = mtext::kRestoreItemGone + item.servername + mtext::kRestoreItemGoneDatabase + item.dbname;
    // Any level other than 0 adds the table part of the message.
    if (item.backuplevel != 0) text += mtext::kRestoreItemGoneTable + item.tablename;
    return text;
}

TRestoreSelectionLoad load_restore_selection(const std::string& text, std::vector<resnode_data>& records)
{
    TRestoreSelectionLoad load;
    std::vector<TRestoreXmlItem> items;
    // A text that is not restore XML returns before any record is touched; read_restore_xml has
    // filled load.error.
    if (!read_restore_xml(text, items, load.error)) {
        load.ok = false;
        return load;
    }
    for (const TRestoreXmlItem& item : items) {
        const int found = find_restore_record(records, item);
        // An item whose record is gone is reported and dropped, and the remaining items are still
        // applied.
        if (found < 0) {
            load.messages.push_back(restore_item_gone_text(item));
            continue;
        }
        resnode_data& r = records[found];
        // Only the settings are copied; the level and names stay the record's own. Two items that
        // land on one record leave the later item's settings, and found lists that index twice.
        r.target_server = item.target_server;
        r.target_dbname = item.target_dbname;
        r.overwrite = item.overwrite;
        r.backup_selection = item.backup_selection;
        r.backupset = item.backupset;
        r.backup_id = item.backup_id;
        r.charset = item.charset;
        load.found.push_back(found);
    }
    return load;
}
