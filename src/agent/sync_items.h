#pragma once
// A synchronisation job's settings turned into work items: the selection lines of
// the current layout (changed by the job's filters or exclusions), the rebuilt
// settings, and for every item a prepared target database and its `mysql` command.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "agent/mysql_tools.h"
#include "catalog/records.h"
#include "mysqlclient/mysql_client.h"

class TJobContext;

// One source/target line per database: "src=>tgt" or "src=>tgt[t1,t2]"; a line
// without "=>" names the same database on both sides.
using TSyncSelectionLines = std::vector<std::string>;

struct TSyncSettingsRead {
    int32_t version = 0;  // 0: settings of an older manager, servers per item
    std::string source_server;
    std::string target_server;
    int32_t overwrite = 0;
};

// False when `resbackups` is empty or unreadable (the reason goes to `error`).
bool read_sync_settings(const TtblJob& job, TSyncSettingsRead& settings, TSyncSelectionLines& lines,
                        std::string& error);

void add_sync_selection_line(TSyncSelectionLines& lines, int32_t level, const std::string& pair,
                             const std::string& table);

// The lines name what to leave out; they become every other database and table.
bool apply_sync_exclusions(const TtblJob& job, const TtblServer& source, TSyncSelectionLines& lines,
                           TJobContext* context);

std::string make_sync_settings(const TSyncSelectionLines& lines, const std::string& source, const std::string& target,
                               int32_t overwrite);

// Target servers met while the items are prepared, one entry per server name, each
// with its record, its open connection and the database list taken on connecting.
class TSyncTargets {
public:
    struct Entry {
        std::string name;
        bool loaded = false;
        std::string catalog_error;  // why the catalogue could not be read for it
        TtblServer server;
        MYSQL* mysql = nullptr;
        std::vector<std::string> databases;
    };

    TSyncTargets() = default;
    ~TSyncTargets();
    TSyncTargets(const TSyncTargets&) = delete;
    TSyncTargets& operator=(const TSyncTargets&) = delete;

    // The entry of a server name (letter case ignored), loaded on first use; null
    // after the error line when the record is missing.
    Entry* record(const std::string& name, TJobContext* context);
    // The same with its connection open; null after the error lines.
    Entry* open(const std::string& name, TJobContext* context);
    bool any_open() const;
    void close_all();

private:
    std::vector<std::unique_ptr<Entry>> entries_;
};

// Drops (overwrite at database level) and creates the target database as needed.
bool prepare_sync_target(TJobContext* context, TSyncTargets::Entry& target, const std::string& database,
                         int32_t overwrite, int32_t level);

// The item's `mysql` command; empty arguments when its target could not be prepared.
TToolCommand build_sync_command(TJobContext* context, TSyncTargets& targets, DB_SYNC_DATA& item);

// What the engine starts per item, in the order of the job's `sync_items`; the
// items themselves keep only the logged forms.
struct TSyncPlan {
    TSyncTargets targets;
    std::vector<TToolCommand> dump_commands;
    std::vector<TToolCommand> target_commands;  // empty arguments: target not prepared
};

// Reads the rebuilt settings into items. Every target server is reached before any
// target database is touched, so an unreachable target stops the job with nothing
// dropped; a target database that fails later fails only its own item.
bool load_sync_items(TtblJob& job, TJobContext* context, const std::string& xml, const std::string& source,
                     const std::string& target, int32_t overwrite, TSyncPlan& plan);

// Older settings: every item names its own servers and overwrite value.
bool load_old_sync_items(TtblJob& job, TJobContext* context, TSyncPlan& plan);
