#pragma once
// The restore engine: resolves every item of the job's restore XML to a backup file,
// shows the backup readable, prepares its target database, and then feeds each
// backup into the `mysql` tool of its target server. All targets are prepared
// before the first byte is restored.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "agent/mysql_tools.h"
#include "agent/server_connection.h"
#include "agent/tool_runner.h"

class TtblJob;
class TtblServer;
class DB_RESTORE_DATA;
class TJobContext;
enum class TBackupFormat : uint8_t;

using TRestoreItems = std::vector<std::unique_ptr<DB_RESTORE_DATA>>;

// The job status code, also stored in the job.
int run_restore_job(TtblJob& job, TJobContext* context);

// False when the restore XML is empty or cannot be read. Items whose backup is not
// found are left out and counted in `without_backup`.
bool load_restore_items(TtblJob& job, TJobContext* context, TRestoreItems& items, int* without_backup = nullptr);

// The newest successful SQL backup of the item's level, server, database (and table)
// by creation time; empty when there is none.
std::string find_latest_backup(const DB_RESTORE_DATA& item, int32_t& id, TBackupFormat& format);
// The backup of that catalogue id as recorded, whatever its state.
std::string find_backup_by_id(int32_t id, TBackupFormat& format);

// Prepares the item's target and returns the tool's command; no arguments on
// failure. Sets the item's target version.
TToolCommand build_restore_command(TJobContext* context, DB_RESTORE_DATA& item);
// Only the notices matter; the restore goes on either way, unless the server could
// not be reached.
TPrivilegeResult check_restore_privileges(TJobContext* context, const TtblServer& server);
// Connects, drops (database level with overwrite) and creates the database when it
// is missing. Reads the server's version into the record.
bool prepare_restore_target(TJobContext* context, TtblServer& server, const std::string& database, int32_t overwrite,
                            int32_t backuplevel);

// The item heading's "Target Server" and "Target Database" lines, each with the
// source name when the target differs other than in case, and "Target Table" for a
// non-empty table. The synchronisation engine heads its items the same way.
void write_target_lines(TJobContext* context, const std::string& source_server, const std::string& target_server,
                        const std::string& source_db, const std::string& target_db, const std::string& table);

// Ends the mysql tool's input, then reads its error output until the tool closes it,
// so a tool with much to say is never blocked on it; what its messages keep goes
// into `errors`. Empties the handle and returns the tool's exit code. The
// synchronisation engine ends its target tool the same way.
int finish_restore_tool(TToolHandle& tool, TJobContext* context, std::string& errors);

// Items left out for want of a backup count as failed.
int run_restore_items(TtblJob& job, TJobContext* context, TRestoreItems& items, int without_backup = 0);
