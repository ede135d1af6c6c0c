/*
 * Turns a backup job's exclusion lines or filter masks into selection lines, one per database.
 * Each expand function opens its own connection, lists the server's databases, lists tables only
 * for the databases that need them, and closes the connection before returning. Both functions
 * build a TEntry list first and replace the caller's lines only when every listing succeeded. On
 * any failure the caller's lines are left as they were.
 */
#include "agent/backup_selection.h"

#include <algorithm>

#include "agent/job_context.h"
#include "agent/job_log.h"
#include "catalog/filter_mask.h"
#include "catalog/settings_texts.h"
#include "platform/text_utils.h"

namespace {

// One database's selection; the order of the entries is the order of the output lines.
struct TEntry {
    std::string database;
    std::vector<std::string> tables;  // empty: the whole database
    bool listed = false;              // tables hold what remains after an exclusion
};

// On success the caller owns the open connection and must close it; on a failed listing the
// connection is closed here before null is returned.
MYSQL* connect_and_list(MYSQL_CONNECT_PARAM& param, std::vector<std::string>& databases, TJobContext* context)
{
    MYSQL* mysql = connect_mysql(param);
    if (mysql == nullptr) {
        write_error_line_unless_stopped(context, "Failed to connect to mysql server , error=%s", param.error.c_str());
        return nullptr;
    }
    std::string error;
    if (!list_databases(mysql, databases, error)) {
        write_error_line_unless_stopped(context, "Failed to get database list , error = %s", error.c_str());
        close_mysql(mysql);
        return nullptr;
    }
    return mysql;
}

// The list is cleared first, so a failed listing leaves no tables from an earlier call.
bool tables_of(MYSQL* mysql, const std::string& database, std::vector<std::string>& tables, TJobContext* context)
{
    std::string error;
    tables.clear();
    if (list_tables(mysql, database, tables, error)) return true;
    write_error_line_unless_stopped(context, "Failed to get table list , error=%s", error.c_str());
    return false;
}

// An entry with no tables becomes a line for the whole database.
std::string line_of(const TEntry& entry)
{
    TDatabaseSelection selection{entry.database, entry.tables};
    return selection_line(selection);
}

}  // namespace

bool expand_exclusions(MYSQL_CONNECT_PARAM& param, const std::vector<std::string>& exclusions,
                       std::vector<std::string>& lines, TJobContext* context)
{
    std::vector<std::string> databases;
    MYSQL* mysql = connect_and_list(param, databases, context);
    if (mysql == nullptr) return false;
    std::vector<TEntry> candidates;
    for (const auto& name : databases) candidates.push_back({name, {}, false});

    bool ok = true;
    for (const auto& line : exclusions) {
        TDatabaseSelection excluded = parse_selection_line(line);
        auto entry = std::find_if(candidates.begin(), candidates.end(),
                                  [&](const TEntry& e) { return same_text_nocase(e.database, excluded.database); });
        // An exclusion for a database the server does not list is ignored.
        if (entry == candidates.end()) continue;
        if (excluded.tables.empty()) {
            candidates.erase(entry);
            continue;
        }
        // A second line for the same database goes on from what the first left.
        if (!entry->listed) {
            // The first line with tables fills the entry with all of the database's tables; later
            // lines only remove from that list. For example, with tables t1, t2 and t3, one
            // exclusion of t1 and another of t2 leave only t3.
            if (!tables_of(mysql, entry->database, entry->tables, context)) {
                ok = false;
                break;
            }
            entry->listed = true;
        }
        std::erase_if(entry->tables, [&](const std::string& table) {
            return std::find(excluded.tables.begin(), excluded.tables.end(), table) != excluded.tables.end();
        });
        // The entry is removed once its last table is gone, so no line for an empty table list is
        // written, since such a line would mean the whole database.
        if (entry->tables.empty()) candidates.erase(entry);
    }
    close_mysql(mysql);
    if (!ok) return false;
    lines.clear();
    // Databases without any exclusion stay whole and keep the server's order.
    for (const auto& entry : candidates) lines.push_back(line_of(entry));
    return true;
}

bool expand_filters(MYSQL_CONNECT_PARAM& param, const std::string& filters, std::vector<std::string>& lines,
                    TJobContext* context)
{
    std::vector<std::string> databases;
    MYSQL* mysql = connect_and_list(param, databases, context);
    if (mysql == nullptr) return false;

    std::vector<TEntry> result;
    // The returned reference stays valid only until the next call, because a push_back can move
    // the vector's elements.
    auto entry_for = [&result](const std::string& database) -> TEntry& {
        for (auto& e : result)
            if (e.database == database) return e;
        result.push_back({database, {}, false});
        return result.back();
    };
    bool ok = true;
    for (const auto& filter : parse_filters(filters)) {
        for (const auto& database : databases) {
            if (!matches_mask(filter.database_mask, database)) continue;
            // A filter with no table mask, or an empty one, takes the whole database and lists no
            // tables.
            if (!filter.has_table_mask || filter.table_mask.empty()) {
                entry_for(database);
                continue;
            }
            std::vector<std::string> tables;
            if (!tables_of(mysql, database, tables, context)) {
                ok = false;
                // This break leaves only the loop over databases; the check after that loop stops
                // the loop over filters as well.
                break;
            }
            std::vector<std::string> kept;
            for (const auto& table : tables)
                if (matches_mask(filter.table_mask, table)) kept.push_back(table);
            // A database none of whose tables match is not added by this filter.
            if (kept.empty()) continue;
            TEntry& entry = entry_for(database);
            for (const auto& table : kept)
                if (std::find(entry.tables.begin(), entry.tables.end(), table) == entry.tables.end())
                    entry.tables.push_back(table);
        }
        if (!ok) break;
    }
    close_mysql(mysql);
    if (!ok) return false;
    lines.clear();
    for (const auto& entry : result) lines.push_back(line_of(entry));
    return true;
}
