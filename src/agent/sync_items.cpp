/*
 * Turns a synchronisation job's settings into work items. Selection lines hold "src=>tgt" pairs
 * with optional "[t1,t2]" table lists: read_sync_settings fills them from the stored XML,
 * apply_sync_exclusions inverts them against the source server, and make_sync_settings writes them
 * back as XML. load_sync_items reads that XML, reaches every target server through one shared
 * TSyncTargets before any database is dropped, then prepares each item's target database and
 * `mysql` command; load_old_sync_items prepares item by item. TSyncTargets keeps one entry per
 * server name until close_all.
 */
#include "agent/sync_items.h"

#include <algorithm>
#include <cctype>

#include "agent/backup_selection.h"
#include "agent/dump_options.h"
#include "agent/job_context.h"
#include "agent/job_log.h"
#include "agent/server_connection.h"
#include "catalog/fdm.h"
#include "catalog/settings_texts.h"
#include "catalog/settings_xml.h"
#include "platform/text_utils.h"

namespace {

// "src=>tgt" split in its two names; a name without "=>" is both.
void split_pair(const std::string& name, std::string& source, std::string& target)
{
    // Only the first "=>" splits: "a=>b=>c" gives source "a" and target "b=>c".
    size_t arrow = name.find("=>");
    if (arrow == std::string::npos) {
        source = target = name;
        return;
    }
    source = name.substr(0, arrow);
    target = name.substr(arrow + 2);
}

// The first half of an item's target preparation: its server reached. Every item
// passes here before any target database is dropped.
TSyncTargets::Entry* open_item_target(TJobContext* context, TSyncTargets& targets, const DB_SYNC_DATA& item)
{
    // Loading the record first gives a missing server its own error line; open then calls record
    // again and finds the cached entry.
    TSyncTargets::Entry* entry = targets.record(item.target_server, context);
    if (entry == nullptr) return nullptr;
    return targets.open(item.target_server, context);
}

}  // namespace

bool read_sync_settings(const TtblJob& job, TSyncSettingsRead& settings, TSyncSelectionLines& lines, std::string& error)
{
    // Reset first, so a failed read leaves default settings; `lines` is only added to, never
    // cleared.
    settings = TSyncSettingsRead{};
    if (job.resbackups.empty()) {
        error = "empty settings";
        return false;
    }
    TSyncSettings xml;
    if (!read_sync_xml(job.resbackups, xml, error)) return false;
    settings.version = xml.version;
    settings.source_server = xml.source_server;
    settings.target_server = xml.target_server;
    settings.overwrite = xml.overwrite;
    for (const auto& item : xml.items)
        add_sync_selection_line(lines, item.backuplevel, item.dbname + "=>" + item.target_dbname, item.tablename);
    return true;
}

void add_sync_selection_line(TSyncSelectionLines& lines, int32_t level, const std::string& pair,
                             const std::string& table)
{
    // A database-level line is added as it is, with no check for an equal line already there.
    if (level == 0) {
        lines.push_back(pair);
        return;
    }
    // A line of this very pair, not of another database whose name merely starts
    // the same way: the pair is followed by "[" or ends the line.
    for (auto& line : lines) {
        // A bare line of this pair takes the table list: "a=>b" becomes "a=>b[t1]".
        if (line == pair) {
            line = pair + "[" + table + "]";
            return;
        }
    }
    const std::string open = pair + "[";
    for (auto& line : lines) {
        // The closing "]" becomes "," and the table follows: "a=>b[t1]" plus t2 gives
        // "a=>b[t1,t2]".
        if (line.compare(0, open.size(), open) == 0 && !line.empty() && line.back() == ']') {
            line.back() = ',';
            line += table + "]";
            return;
        }
    }
    lines.push_back(pair + "[" + table + "]");
}

bool apply_sync_exclusions(const TtblJob&, const TtblServer& source, TSyncSelectionLines& lines, TJobContext* context)
{
    // Exclusions name source databases; what remains keeps the same names on
    // both sides.
    std::vector<std::string> excluded;
    for (const auto& line : lines) {
        TDatabaseSelection selection = parse_selection_line(line);
        std::string pair = selection.database, target;
        // The target half is dropped, so each line is rebuilt with the source name alone before
        // the exclusions are expanded.
        split_pair(pair, selection.database, target);
        excluded.push_back(selection_line(selection));
    }
    MYSQL_CONNECT_PARAM param = job_connect_param(source, context);
    return expand_exclusions(param, excluded, lines, context);
}

std::string make_sync_settings(const TSyncSelectionLines& lines, const std::string& source, const std::string& target,
                               int32_t overwrite)
{
    TSyncSettings settings;
    settings.version = 1;
    settings.source_server = source;
    settings.target_server = target;
    settings.overwrite = overwrite;
    for (const auto& line : lines) {
        TDatabaseSelection selection = parse_selection_line(line);
        TSyncXmlItem item;
        split_pair(selection.database, item.dbname, item.target_dbname);
        item.caption = item.dbname;
        if (selection.tables.empty()) {
            settings.items.push_back(item);
            continue;
        }
        // A line with tables gives one level-1 item per table, all with the same pair; a line
        // without tables gives one database-level item.
        item.backuplevel = 1;
        for (const auto& table : selection.tables) {
            item.tablename = table;
            settings.items.push_back(item);
        }
    }
    return sync_xml_text(settings);
}

TSyncTargets::~TSyncTargets() { close_all(); }

TSyncTargets::Entry* TSyncTargets::record(const std::string& name, TJobContext* context)
{
    Entry* entry = nullptr;
    // Names match without regard to letter case, so "Srv" and "srv" share one entry.
    for (auto& e : entries_)
        if (same_text_nocase(e->name, name)) entry = e.get();
    if (entry == nullptr) {
        // Kept even when the load fails, so every item of that server fails alike.
        entries_.push_back(std::make_unique<Entry>());
        entry = entries_.back().get();
        entry->name = name;
        entry->loaded = LoadFromServerName(entry->server, name);
        if (!entry->loaded) entry->catalog_error = last_catalog_error();
    }
    // An entry whose load failed writes its error line on every lookup, once for each item that
    // names the server.
    if (!entry->loaded) {
        write_server_not_loaded(context, name, entry->catalog_error,
                                "Failed to load target server %s settings , it maybe renamed or deleted.", false);
        return nullptr;
    }
    return entry;
}

TSyncTargets::Entry* TSyncTargets::open(const std::string& name, TJobContext* context)
{
    Entry* entry = record(name, context);
    if (entry == nullptr) return nullptr;
    // A connected entry is reused without reading its database list again.
    if (entry->mysql != nullptr) return entry;
    write_info_line(context, "Connecting to target server [%s] ... ...", entry->server.servername.c_str());
    MYSQL_CONNECT_PARAM param = job_connect_param(entry->server, context);
    entry->mysql = connect_mysql(param);
    if (entry->mysql == nullptr) {
        write_error_line_unless_stopped(context, "Failed to connect to mysql server [%s], error=%s",
                                        entry->server.servername.c_str(), param.error.c_str());
        return nullptr;
    }
    write_info_line(context, "OK");
    std::string error;
    entry->server.version_text = get_server_version(entry->mysql, entry->server.version, error);
    write_notice_line(context, "Target MySQL Server : %s", entry->server.version_text.c_str());
    write_info_line(context, "Getting database information ... ...");
    entry->databases.clear();
    // On a failed list the connection is closed again, so a later open tries afresh.
    if (!list_databases(entry->mysql, entry->databases, error)) {
        entry->databases.clear();
        write_error_line_unless_stopped(context, "Failed to get database list , error = %s", error.c_str());
        close_mysql(entry->mysql);
        entry->mysql = nullptr;
        return nullptr;
    }
    write_info_line(context, "OK");
    return entry;
}

bool TSyncTargets::any_open() const
{
    return std::any_of(entries_.begin(), entries_.end(), [](const auto& e) { return e->mysql != nullptr; });
}

// Entries and their loaded records stay, so a later open reconnects without reading the catalogue
// again.
void TSyncTargets::close_all()
{
    for (auto& e : entries_) {
        if (e->mysql != nullptr) close_mysql(e->mysql);
        e->mysql = nullptr;
        e->databases.clear();
    }
}

bool prepare_sync_target(TJobContext* context, TSyncTargets::Entry& target, const std::string& database,
                         int32_t overwrite, int32_t level)
{
    // Lower-cased on both sides, so "Sales" on the target counts as existing for "sales".
    const std::string wanted = lower_text(database);
    bool exists = std::any_of(target.databases.begin(), target.databases.end(),
                              [&](const std::string& name) { return lower_text(name) == wanted; });
    std::string error;
    // After a stop nothing more is sent: a drop the stop cut short is never followed
    // by the create that would leave the target empty.
    if (overwrite == 1 && level != LEVEL_TABLE) {
        // kKept and kStopped both fail the item; after kDone the database counts as absent and is
        // created next.
        if (drop_target_for_overwrite(context, target.mysql, database) != TTargetDrop::kDone) return false;
        exists = false;
    }
    if (!exists) {
        exists = create_database_if_missing(target.mysql, database, error);
        if (!exists && !note_stopped_statement(context, target.mysql, "create database " + database, error))
            write_error_line(context, "Failed to create database , error = %s", error.c_str());
    }
    // A stop that comes after a good create still fails the item, so no command is built for it.
    return exists && !context->stop_requested();
}

TToolCommand build_sync_command(TJobContext* context, TSyncTargets& targets, DB_SYNC_DATA& item)
{
    TSyncTargets::Entry* target = open_item_target(context, targets, item);
    if (target == nullptr) return {};
    // The item's own overwrite and level decide the drop: a table-level item never drops its
    // database.
    if (!prepare_sync_target(context, *target, item.target_dbname, item.overwrite, item.level)) return {};
    item.target_version = target->server.version;
    const TtblServer& server = target->server;
    // The charset switch depends on the target's version, read when its connection was opened.
    return make_mysql_command(server, charset_switch_text(item.charset, server.version), item.target_dbname);
}

namespace {

std::unique_ptr<DB_SYNC_DATA> new_item(const TtblJob& job, const TSyncXmlItem& xml)
{
    auto item = std::make_unique<DB_SYNC_DATA>();
    item->level = xml.backuplevel;
    item->source_server = xml.servername;
    item->dbname = xml.dbname;
    // The table name is kept only at table level; a database-level item has an empty one.
    item->tablename = xml.backuplevel == LEVEL_TABLE ? xml.tablename : std::string();
    item->charset = job.defcharset;
    item->target_server = xml.target_server;
    item->target_dbname = xml.target_dbname;
    item->overwrite = xml.overwrite;
    return item;
}

void append_item(TtblJob& job, TSyncPlan& plan, std::unique_ptr<DB_SYNC_DATA> item, TToolCommand command)
{
    // A failed item keeps an empty logged form, while its empty command still takes its place in
    // target_commands, so that list stays in step with sync_items.
    item->target_command = command.args.empty() ? std::string() : command.logged;
    job.sync_items.push_back(std::move(item));
    plan.target_commands.push_back(std::move(command));
}

}  // namespace

bool load_sync_items(TtblJob& job, TJobContext* context, const std::string& xml, const std::string& source,
                     const std::string& target, int32_t overwrite, TSyncPlan& plan)
{
    // An empty XML gives false with nothing logged.
    if (xml.empty()) return false;
    write_info_line(context, "Preparing sync command ... ...");
    TSyncSettings settings;
    std::string error;
    // When the read fails, result is false, so both passes below are skipped and no item reaches
    // the job.
    bool result = read_sync_xml(xml, settings, error);
    std::vector<std::unique_ptr<DB_SYNC_DATA>> items;
    for (auto& read : settings.items) {
        // The given servers and overwrite value replace what each XML item carries.
        read.servername = source;
        read.target_server = target;
        read.overwrite = overwrite;
        items.push_back(new_item(job, read));
    }
    // Reach every target first: a target that cannot be reached must not find
    // another item's database already dropped.
    for (const auto& item : items) {
        if (!result) break;
        if (open_item_target(context, plan.targets, *item) == nullptr) {
            // No failure line after a stop.
            if (!context->stop_requested()) write_info_line(context, "Failed to prepare sync target command.");
            result = false;
        }
    }
    if (result) {
        for (auto& item : items) {
            // A stop leaves the items not yet prepared: none of them runs.
            if (context->stop_requested()) break;
            TToolCommand command = build_sync_command(context, plan.targets, *item);
            // An empty command after a stop ends the loop without appending, so that item and
            // every later one are left out of the job.
            if (command.args.empty() && context->stop_requested()) break;
            // Earlier targets may be dropped by now: this item alone fails, the
            // others still run and fill their targets.
            if (command.args.empty()) write_info_line(context, "Failed to prepare sync target command.");
            append_item(job, plan, std::move(item), std::move(command));
        }
    }
    // The connections serve only the preparation and are closed whatever the result.
    if (plan.targets.any_open()) {
        write_info_line(context, "Closeing target server connection ... ...");
        plan.targets.close_all();
        write_info_line(context, "OK");
    }
    if (result) write_info_line(context, "OK to prepare sync command.");
    return result;
}

bool load_old_sync_items(TtblJob& job, TJobContext* context, TSyncPlan& plan)
{
    // Unlike load_sync_items, no target is reached ahead of the others: each item's server is
    // opened, and its database may be dropped, as its turn comes.
    if (job.resbackups.empty()) return false;
    TSyncSettings settings;
    std::string error;
    if (!read_sync_xml(job.resbackups, settings, error)) return false;
    for (const auto& read : settings.items) {
        if (context->stop_requested()) break;
        auto item = new_item(job, read);
        // Each item goes to its own target server.
        TToolCommand command = build_sync_command(context, plan.targets, *item);
        append_item(job, plan, std::move(item), std::move(command));
    }
    plan.targets.close_all();
    // True even when items failed or a stop cut the loop short; failed items carry empty commands.
    return true;
}
