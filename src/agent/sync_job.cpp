/*
 * Runs a synchronisation job. prepare_sync_job loads the source server and, in keep mode (syncmode
 * 0), checks the backup folder; it then reads the item selection and builds one dump command and
 * copy path per item. run_sync_items moves each item through sync_one_item, which starts the dump
 * tool, reads its head, starts `mysql` on the target and hands both to the transfer for the job's
 * form. In keep mode each item's copy is settled and recorded as a backup. run_sync_job joins
 * these steps, clearing unfinished copies before the items and purging after them.
 */
#include "agent/sync_job.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "agent/backup_job.h"
#include "agent/backup_names.h"
#include "agent/backup_selection.h"
#include "agent/backup_writers.h"
#include "agent/dump_options.h"
#include "agent/job_context.h"
#include "agent/job_log.h"
#include "agent/job_status.h"
#include "agent/made_folders.h"
#include "agent/restore_job.h"
#include "agent/restore_readers.h"
#include "agent/run_end_purges.h"
#include "agent/server_connection.h"
#include "agent/sync_items.h"
#include "agent/sync_transfer.h"
#include "agent/tool_runner.h"
#include "catalog/fdm.h"
#include "catalog/records.h"
#include "mysqlclient/mysql_client.h"
#include "platform/data_folder.h"
#include "platform/fd_io.h"
#include "platform/text_utils.h"

namespace {

// 1 MiB is the size asked for the target's input pipe.
constexpr int kTargetPipeSize = 1 << 20;

// Closes the target tool after the whole dump went in: its exit code tells whether
// the last statements, which no write could see fail, were executed.
bool finish_target(TJobContext* context, const char* function, TToolHandle& target)
{
    std::string errors;
    int code = finish_restore_tool(target, context, errors);
    if (code == 0) return true;
    const std::string reason = "mysql exit code " + std::to_string(code);
    write_error_line(context, "%s : Failed to write backup to database , error=%s", function, reason.c_str());
    log_tool_messages(context, errors);
    return false;
}

// Closes the dump tool after its output ended: a tool that failed part way has
// left only part of the data in the target.
bool finish_dump(TJobContext* context, TToolHandle& dump)
{
    std::string errors = read_dump_tool_errors(dump.get());
    int code = close_dump_tool(dump, false);
    if (code == 0) return true;
    write_error_line(context, "Backup command failed , exit code=%d", code);
    if (!errors.empty()) write_error_line(context, "Message : %s", errors.c_str());
    return false;
}

// The transfer's name, which begins its failure lines.
const char* transfer_name(const TtblJob& job)
{
    // Any nonzero syncmode means no copy, whatever the backup format; the names match the
    // functions run_transfer calls for the same job.
    if (job.syncmode != 0) return "sync_without_backup";
    switch (job.backup_format) {
    case TBackupFormat::Set: return "sync_and_create_velmar_backup";
    case TBackupFormat::Plain: return "sync_and_create_raw_backup";
    case TBackupFormat::Gzip: return "sync_and_create_raw_gz_backup";
    case TBackupFormat::SevenZip:
    case TBackupFormat::Zip: return "sync_and_create_7zip_backup";
    }
    unknown_backup_format(job.backup_format);
}

// Chooses the transfer for the job's mode and format; SevenZip and Zip share one function, told
// apart by its flag.
bool run_transfer(TSyncTransfer& t)
{
    if (t.job.syncmode != 0) return sync_without_backup(t);
    switch (t.job.backup_format) {
    case TBackupFormat::Set: return sync_and_create_velmar_backup(t);
    case TBackupFormat::Plain: return sync_and_create_raw_backup(t);
    case TBackupFormat::Gzip: return sync_and_create_raw_gz_backup(t);
    case TBackupFormat::SevenZip: return sync_and_create_7zip_backup(t, false);
    case TBackupFormat::Zip: return sync_and_create_7zip_backup(t, true);
    }
    unknown_backup_format(t.job.backup_format);
}

// One item from the dump tool's start to its record; false when it failed, no
// result when it was not counted (its dump tool did not start).
enum class TItemResult { kNotCounted, kSucceeded, kFailed };

TItemResult sync_one_item(TtblJob& job, TJobContext* context, const DB_SYNC_DATA& item, TCommandData& data,
                          const TToolCommand& dump_command, const TToolCommand& target_command, TMadeFolders& made)
{
    // Whichever tool is still running when the item leaves early is ended with it.
    TToolHandle dump = start_dump_tool(dump_command, item.source_version, context, true);
    // A dump tool that did not start leaves the item out of both counts, so it cannot make the run
    // partly succeeded.
    if (!dump) return TItemResult::kNotCounted;
    if (item.tablename.empty())
        write_info_line(context, "Synchronizing [%s] ....", item.dbname.c_str());
    else
        write_info_line(context, "Synchronizing [%s].%s  ....", item.dbname.c_str(), item.tablename.c_str());
    write_info_line(context, "Level : %s ", item.level != 0 ? "Table" : "Database");

    // The first read takes at most kFirstRead bytes after a three-byte prefix in data.buffer. Its
    // length, prefix included, starts the item's byte count; a negative result means the failure
    // was already logged.
    int64_t item_bytes = read_dump_head(dump.get(), data.buffer, TSyncTransfer::kFirstRead, item.dbname,
                                        item.dump_command, context);
    if (item_bytes < 0) return TItemResult::kFailed;

    write_target_lines(context, item.source_server, item.target_server, item.dbname, item.target_dbname,
                       item.level != 0 ? item.tablename : std::string());

    TToolHandle target;
    if (target_command.args.empty())
        write_error_line(context, "Failed to prepare sync target command.");
    else
        target = start_mysql_tool(target_command, item.target_version, context);
    // Leaving here ends the running dump tool along with its handle.
    if (!target) return TItemResult::kFailed;
    // A larger pipe lets the tool read in long runs, as from a file; the default
    // size still works when the system refuses.
    set_pipe_size(target->input_fd, kTargetPipeSize);

    // In keep mode a copy is written beside the target and recorded as a backup.
    const bool keep = job.syncmode == 0;
    // item_bytes is both the length of the block already in the buffer and the counter the
    // transfer adds each later block to.
    TSyncTransfer t{job, context, data, dump.get(), target.get(), item_bytes, item_bytes};
    bool ok;
    try {
        // In keep mode the copy's folder is made first; when that fails, the transfer is not run.
        ok = (!keep || ensure_backup_folder(data.backup_file, context, made)) && run_transfer(t);
    } catch (const std::exception& e) {
        write_info_line(context, "Failed to sync database , error=%s", e.what());
        ok = false;
    }
    // The transfer flags a stop it met, and a stop asked for after it returned counts as well.
    const bool cancelled = t.stopped || context->stop_requested();
    if (ok && !cancelled) {
        // Both exit codes are read: a dump that failed part way or a statement the
        // target refused after the last write fails the item.
        bool target_ok = finish_target(context, transfer_name(job), target);
        bool dump_ok = finish_dump(context, dump);
        ok = target_ok && dump_ok;
    } else {
        // Cut short, the target's input may end inside a statement, which the end of
        // the input would run.
        close_mysql_tool(target, true);
        close_dump_tool(dump, true);
    }
    // A copy cut short by Cancel holds only part of the data.
    if (cancelled) ok = false;
    // The copy is settled with the item's outcome before data.succeeded is set, and a failure to
    // settle fails the item. record_backup then runs with the final flag, so the record matches
    // the copy.
    if (keep && !settle_backup_file(job, data, ok, context)) ok = false;
    data.succeeded = ok;
    if (keep && !record_backup(job, context)) ok = false;
    if (!ok) return TItemResult::kFailed;

    write_info_line(context, "OK , bytes transfered : %s", format_thousands(item_bytes).c_str());
    // For example, 1,000,000 bytes transferred into a 250,000-byte copy gives (1,000,000 −
    // 250,000) × 100 / 1,000,000 = 75%. The item_bytes > 0 test keeps the division from dividing
    // by zero.
    if (keep && item_bytes > 0 && reports_compression(job, data.backup_format)) {
        int64_t size = get_file_size(data.backup_file);
        int percent = static_cast<int>((item_bytes - size) * 100 / item_bytes);
        write_info_line(context, "Backup size : %s , %d%% compressed.", format_thousands(size).c_str(), percent);
    }
    write_info_line(context, "%s", "\n");
    return TItemResult::kSucceeded;
}

}  // namespace

// Connects to the item's source server only to read its version, which chooses the dump tool's
// folder and switches. On a logged failure it returns false and leaves item.source_version
// unchanged.
bool read_source_version(TJobContext* context, DB_SYNC_DATA& item)
{
    TtblServer server;
    if (!LoadFromServerName(server, item.source_server)) {
        write_server_not_loaded(context, item.source_server, last_catalog_error(),
                                "MySQL Server : %s has been renamed or deleted.", true);
        return false;
    }
    MYSQL_CONNECT_PARAM param = job_connect_param(server, context);
    MYSQL* mysql = connect_mysql(param);
    if (mysql == nullptr) {
        write_error_line_unless_stopped(context, "Failed to connect to mysql server , error=%s", param.error.c_str());
        return false;
    }
    std::string error;
    // get_server_version receives this value by reference, and whatever it holds afterwards
    // becomes the item's version.
    int version = 5500;
    std::string text = get_server_version(mysql, version, error);
    write_notice_line(context, "MySQL Server : %s", text.c_str());
    close_mysql(mysql);
    item.source_version = version;
    return true;
}

bool prepare_sync_job(TtblJob& job, TJobContext* context, TSyncPlan& plan)
{
    TtblServer source;
    if (!LoadFromServerName(source, job.servername)) {
        write_server_not_loaded(context, job.servername, last_catalog_error(),
                                "MySQL Server : %s has been renamed or deleted.", true);
        return false;
    }
    TToolCommand base = make_dump_command(source);
    // A non-empty name rule loses its first character before it names any copy.
    if (!job.namerule.empty()) job.namerule.erase(0, 1);

    if (job.syncmode != 0) {
        write_info_line(context, "Sync on the fly.");
    } else {
        // Keep mode needs a backup path. The path must be full, gets a trailing backslash, is
        // created when missing and is then tested.
        if (job.backuppath.empty()) {
            write_error_line(context, "Failed to create backup path : %s", job.backuppath.c_str());
            return false;
        }
        if (!check_full_backup_path(job.backuppath, context)) return false;
        add_trailing_backslash(job.backuppath);
        if (!path_exists(job.backuppath) && !create_backup_path(job.backuppath, context)) return false;
        if (!test_backup_path(job.backuppath, context)) return false;
    }

    TSyncSettingsRead settings;
    TSyncSelectionLines lines;
    std::string error;
    if (!read_sync_settings(job, settings, lines, error)) {
        write_error_line(context, "Failed to get sync database list.");
        return false;
    }
    // Settings version 0 loads the items as stored. Later versions rebuild the selection lines,
    // from the filters when usefilter is set and minus the exclusions when isexclude is set. The
    // items are then loaded from settings made of those lines.
    if (settings.version == 0) {
        write_notice_line(context, "Old version of sync job settings.");
        load_old_sync_items(job, context, plan);
    } else {
        if (job.usefilter) {
            lines.clear();
            MYSQL_CONNECT_PARAM param = job_connect_param(source, context);
            if (!expand_filters(param, job.filters, lines, context)) {
                write_error_line_unless_stopped(context, "Failed to prepare filter selection.");
                return false;
            }
        }
        if (job.isexclude && !apply_sync_exclusions(job, source, lines, context)) {
            write_error_line_unless_stopped(context, "Failed to get exclude list.");
            return false;
        }
        std::string xml = make_sync_settings(lines, settings.source_server, settings.target_server, settings.overwrite);
        if (!load_sync_items(job, context, xml, settings.source_server, settings.target_server, settings.overwrite,
                             plan)) {
            write_error_line_unless_stopped(context, "Failed to prepare sync job commands.");
            return false;
        }
    }
    // A stop during preparation fails it, and run_sync_job then reports cancelled.
    if (context->stop_requested()) return false;
    for (auto& item : job.sync_items) {
        // The dump's character set depends on what the source server has.
        read_source_version(context, *item);
        // Each item starts from a copy of the source's base command. Its switches follow the
        // version just read, and the logged form is kept on the item for its log lines.
        TToolCommand command = base;
        add_dump_switches(command, job, item->source_version, false);
        add_sync_item(command, item->dbname, item->tablename);
        item->dump_command = command.logged;
        plan.dump_commands.push_back(std::move(command));
        // The copy path is built even on the fly, where nothing is written to it.
        item->backup_file = job.backuppath + sync_copy_file_name(job.namerule, job.servername, item->dbname,
                                                                 item->tablename, job.start_time, job.outputfiletype);
    }
    return true;
}

int run_sync_items(TtblJob& job, TJobContext* context, TSyncPlan& plan)
{
    post_transfer_begin(context);
    context->job_bytes = 0;
    bool any_succeeded = false, any_failed = false;
    // One buffer serves every item in turn through data.buffer.
    std::unique_ptr<char[]> buffer(new char[TSyncTransfer::kBlockSize + 16]);
    TMadeFolders made;
    // A stop ends the loop between items; items not reached count neither way.
    for (size_t i = 0; i < job.sync_items.size() && !context->stop_requested(); ++i) {
        write_info_line(context, "%s", kJobLogDashes);
        const DB_SYNC_DATA& item = *job.sync_items[i];
        TCommandData data;
        data.dbname = item.dbname;
        data.tablename = item.tablename;
        data.level = item.level;
        data.command = item.dump_command;
        data.logged_command = item.dump_command;
        data.backup_file = item.backup_file;
        data.backup_format = job.backup_format;
        data.succeeded = true;
        data.buffer = buffer.get();
        // current_item points at this loop's local data and is cleared before that data goes out
        // of scope, on both the normal and the exception path.
        job.current_item = &data;
        TItemResult result;
        try {
            // plan.dump_commands and plan.target_commands are indexed by the item's position. Both
            // must hold one entry per item, in the order of job.sync_items.
            result = sync_one_item(job, context, item, data, plan.dump_commands[i], plan.target_commands[i], made);
        } catch (...) {
            // The job thread reports it; the run must never read as succeeded.
            job.current_item = nullptr;
            // Failure is passed as true, so a run that throws is at best partly succeeded.
            job.status = job_status_of(context->stop_requested(), any_succeeded, true);
            post_transfer_end(context);
            throw;
        }
        job.current_item = nullptr;
        if (result == TItemResult::kSucceeded) any_succeeded = true;
        if (result == TItemResult::kFailed) any_failed = true;
    }
    post_transfer_end(context);
    // job_status_of weighs the stop, any success and any failure into one of the header's values:
    // 0 succeeded, 1 partly, 2 failed, 3 cancelled.
    job.status = job_status_of(context->stop_requested(), any_succeeded, any_failed);
    return job.status;
}

int run_sync_job(TtblJob& job, TJobContext* context)
{
    TSyncPlan plan;
    if (!prepare_sync_job(job, context, plan)) {
        // A failed preparation runs no item and no purge.
        job.status = context->stop_requested() ? JOB_STATE_CANCELED : JOB_STATE_FAILED;
        return job.status;
    }
    if (job.syncmode == 0) {
        // In keep mode every item's copy path is given to clear_unfinished_backups before any item
        // runs.
        std::vector<std::string> paths;
        for (const auto& item : job.sync_items) paths.push_back(item->backup_file);
        clear_unfinished_backups(job, paths, context);
    }
    run_sync_items(job, context, plan);
    // Purging follows the items whatever their status.
    purge_after_run(job, context, true);
    return job.status;
}
