/*
 * Prepares and runs a MySQL backup job: it checks, creates and tests the backup path, checks the
 * user's privileges, and expands the job's database lines (filters, exclusions, tables listed per
 * database) into one TCommandData per dump. add_item appends each item to job.commands and its
 * tool command to TBackupRun.commands together, and run_items indexes both with the same i, so the
 * two must stay the same length. Folders made for backup files are recorded in TMadeFolders, and
 * the job's after-run purges follow only a run that ended succeeded.
 */
#include "agent/backup_job.h"

#include <cerrno>
#include <memory>
#include <utility>
#include <vector>

#include "agent/backup_names.h"
#include "agent/backup_selection.h"
#include "agent/backup_writers.h"
#include "agent/dump_options.h"
#include "agent/job_context.h"
#include "agent/job_log.h"
#include "agent/job_status.h"
#include "agent/made_folders.h"
#include "agent/mysql_tools.h"
#include "agent/run_end_purges.h"
#include "agent/server_connection.h"
#include "backupset/stream.h"
#include "catalog/fdm.h"
#include "catalog/records.h"
#include "catalog/settings_texts.h"
#include "mysqlclient/mysql_client.h"
#include "platform/data_folder.h"
#include "platform/file_names.h"
#include "platform/text_utils.h"

namespace {

bool create_folder_logged(const std::string& folder, TJobContext* context)
{
    if (create_dir_tree(folder)) {
        write_info_line(context, "OK");
        return true;
    }
    // A creation that fails without an exception has no reason to give.
    write_error_line(context, "Failed to create backup path : %s", folder.c_str());
    return false;
}

}  // namespace

// Only a leading '/' counts; an empty path fails with the same message.
bool check_full_backup_path(const std::string& folder, TJobContext* context)
{
    if (!folder.empty() && folder.front() == '/') return true;
    write_error_line(context, "Backup path is not a full path : %s , it must start with \"/\".", folder.c_str());
    return false;
}

bool create_backup_path(const std::string& folder, TJobContext* context)
{
    write_info_line(context, "Creating backup path : %s", folder.c_str());
    return create_folder_logged(folder, context);
}

// Proves write and delete rights by creating a 10-byte file with a fresh GUID in its name, then
// removing it; a failure at either step logs the error and the list of likely reasons.
bool test_backup_path(const std::string& folder, TJobContext* context)
{
    write_info_line(context, "Testing backup path priveleges ... ...");
    std::string test_file = folder + "test_" + new_guid_text() + ".txt";
    try {
        {
            TFileStream file(test_file, fmCreate);
            file.WriteBuffer("1111111111", 10);
            file.Close();
        }
        // A failed removal becomes an exception, so it is logged like a failed write.
        if (!remove_name(test_file)) throw EStreamError(system_error_text(errno));
        write_info_line(context, "OK");
        return true;
    } catch (const std::exception& e) {
        write_error_line(context, "Failed to testing privelege : %s , error=%s", folder.c_str(), e.what());
    }
    // No drive letters here, so a backup path is never a mapped drive.
    write_error_line(context, "Possible reasons:");
    write_error_line(context, "(1) Insufficient disk space.");
    write_error_line(context, "(2) You have no enough privileges to access target directory.");
    write_error_line(context, "(3) Please double check target directory, see if it exists.");
    write_error_line(context,
                     "(4) If backup path is on a mapped drive, Windows dose not allow service (scheduled job) "
                     "access a mapped drive, please use full path instead, such as \\\\server\\shared_folder.");
    write_error_line(context, "(5) If backup path is network share, maybe service user has no enough privelege to "
                              "create backup on it, please change \"Halvora Scheduler Engine\"'s account ,such as "
                              "\"Administrator\"");
    write_error_line(context, "    (Just open \"Control Panel->Administrative Tools->Serivces\" , mouse right click on "
                              "this serivce and select \"Log On\" page.)");
    return false;
}

namespace {

// Each entry pairs a privilege text, ending in a comma, with the warning shown when the user lacks
// it.
const TPrivilegeCheck kBackupPrivileges{
    {
        {"lock tables,", "No 'Lock tables' privilege for current user."},
        {"select,", "No 'Select' privilege for current user. Most database objects won't be backed up."},
        {"show databases,", "No 'Show databases' privilege for current user."},
        {"show view,", "No 'Show view' privilege for current user. If your database has view, view data won't be "
                       "backed up."},
    },
    true,
    {
        "One or more privileges are missing, please view the backup after job, see if there is any error message "
        "in it.",
        "To check privileges of a MySQL user, run SHOW GRANTS FOR the user on the server.",
    },
};

// Per-run state; job, context and made are references to objects that run_backup_job owns and that
// outlive the run.
struct TBackupRun {
    TtblJob& job;
    TJobContext* context;
    TMadeFolders& made;
    MYSQL_CONNECT_PARAM param;
    TToolCommand base;                   // base command with every switch
    std::vector<TToolCommand> commands;  // beside job.commands, one per item
};

// Each item's command is a copy of the base command with the database, and optionally the table,
// added.
bool add_item(TBackupRun& run, const std::string& database, const std::string& table)
{
    TtblJob& job = run.job;
    auto item = std::make_unique<TCommandData>();
    item->dbname = database;
    item->tablename = table;
    item->level = table.empty() ? LEVEL_DATABASE : LEVEL_TABLE;
    TToolCommand command = run.base;
    add_backup_item(command, database, table);
    item->logged_command = command.logged;
    item->command = command.logged;  // the password travels in the tool's option file only
    std::string rule = job.namerule;
    // A database-level item drops every "_[table]" (8 characters) from the rule:
    // "[server]_[database]_[table]_[datetime]" becomes "[server]_[database]_[datetime]".
    if (table.empty()) {
        for (size_t at; (at = rule.find("_[table]")) != std::string::npos;) rule.erase(at, 8);
    }
    // backuppath already ends in a separator, added during preparation.
    item->backup_file = job.backuppath +
                        backup_file_name(rule, job.servername, database, table, job.start_time, job.outputfiletype);
    item->backup_format = job.backup_format;
    // When the folder cannot be made the item goes into neither vector, so the two stay in step.
    if (!ensure_backup_folder(item->backup_file, run.context, run.made)) return false;
    job.commands.push_back(std::move(item));
    run.commands.push_back(std::move(command));
    return true;
}

// Opens one connection for the whole expansion and reads the server version first, because the
// dump switches added to the base command depend on it.
bool build_items(TBackupRun& run, const std::vector<std::string>& lines)
{
    TtblJob& job = run.job;
    if (lines.empty()) {
        write_error_line(run.context, "No database selected.");
        return false;
    }
    MYSQL* mysql = connect_mysql(run.param);
    if (mysql == nullptr) {
        write_error_line_unless_stopped(run.context, "Failed to connect to mysql server , error=%s",
                                        run.param.error.c_str());
        return false;
    }
    // The dump's character set depends on what the server has.
    std::string error;
    job.server->version_text = get_server_version(mysql, job.server->version, error);
    add_dump_switches(run.base, job, job.server->version, job.outputfiletype == OUTPUT_FILE_XML);
    bool ok = true;
    for (const auto& line : lines) {
        TDatabaseSelection selection = parse_selection_line(line);
        if (selection.database.empty() && selection.tables.empty()) continue;  // a blank line
        // With table-level backups, a line naming only a database is replaced by its tables, one
        // item each; if the database has no tables it stays a single database item.
        if (selection.tables.empty() && job.tablelevel == 1) {
            std::string error;
            if (!list_tables(mysql, selection.database, selection.tables, error)) {
                write_error_line_unless_stopped(run.context, "Failed to get table list , error=%s", error.c_str());
                ok = false;
                break;
            }
        }
        if (selection.tables.empty()) {
            ok = add_item(run, selection.database, "");
        } else {
            for (const auto& table : selection.tables)
                if (!(ok = add_item(run, selection.database, table))) break;
        }
        if (!ok) break;
    }
    if (!run.context->stop_requested())
        write_notice_line(run.context, "MySQL Server : %s", job.server->version_text.c_str());
    close_mysql(mysql);
    // A stop makes the build fail even when every item was added.
    return ok && !run.context->stop_requested();
}

bool prepare_backup_job(TBackupRun& run)
{
    TtblJob& job = run.job;
    TJobContext* context = run.context;
    // The server is loaded fresh by name, so a renamed or deleted server ends the run here.
    job.server = std::make_unique<TtblServer>();
    if (!LoadFromServerName(*job.server, job.servername)) {
        write_server_not_loaded(context, job.servername, last_catalog_error(),
                                "MySQL Server : %s has been renamed or deleted.", true);
        return false;
    }
    const TtblServer& server = *job.server;
    run.param = job_connect_param(server, context);
    run.base = make_dump_command(server);
    // Without a password the logged command has always ended in a blank, before the
    // blank of the first switch.
    if (server.dbpwd.empty()) run.base.logged += " ";

    if (job.backuppath.empty()) {
        write_error_line(context, "Backup path is empty.");
        return false;
    }
    if (!check_full_backup_path(job.backuppath, context)) return false;
    add_trailing_backslash(job.backuppath);
    // A missing path is created first; an existing one is still write-tested.
    if (!path_exists(job.backuppath) && !create_backup_path(job.backuppath, context)) return false;
    if (!test_backup_path(job.backuppath, context)) return false;

    write_info_line(context, "Checking user privileges ... ...");
    switch (check_user_privileges(run.param, kBackupPrivileges, context)) {
    case TPrivilegeResult::kAll: write_info_line(context, "OK"); break;
    case TPrivilegeResult::kMissing: break;
    // Every later step needs the same server: a silent one would hold the run for
    // a second connect timeout and fail the same way.
    case TPrivilegeResult::kNotReached: return false;
    }

    if (job.outputfiletype == OUTPUT_FILE_XML)
        write_notice_line(context, "XML output type , please note XML data can not be used to restored a database or "
                                   "table.");

    // The first character of the stored rule is dropped: "0[server]_[database]_[table]_[datetime]"
    // is used as "[server]_[database]_[table]_[datetime]".
    if (!job.namerule.empty()) job.namerule.erase(0, 1);
    write_info_line(context, "Backup name rule : %s", job.namerule.c_str());

    std::vector<std::string> lines;
    // Without filters the stored database text is split into lines; with filters, expand_filters
    // produces the lines from the server.
    if (!job.usefilter)
        lines = split_lines(job.databases);
    else if (!expand_filters(run.param, job.filters, lines, context))
        return false;

    bool built;
    // For an exclusion job the lines name what to leave out, and expand_exclusions turns them into
    // the databases kept.
    if (job.isexclude) {
        std::vector<std::string> kept;
        built = expand_exclusions(run.param, lines, kept, context) && build_items(run, kept);
    } else {
        built = build_items(run, lines);
    }
    if (!built) {
        // Items built before the failure are dropped, so nothing is left in job.commands to run.
        job.commands.clear();
        return false;
    }
    job.server_version = job.server->version;
    return true;
}

void run_items(TBackupRun& run)
{
    TtblJob& job = run.job;
    TJobContext* context = run.context;
    post_transfer_begin(context);
    context->job_bytes = 0;
    // One buffer is reused for every item of the run.
    TBackupBuffer buffer;
    int64_t total = 0;
    bool any_succeeded = false, any_failed = false;
    for (size_t i = 0; i < job.commands.size(); ++i) {
        if (context->stop_requested()) break;
        TCommandData& item = *job.commands[i];
        // Each item starts as succeeded before its transfer.
        item.succeeded = true;
        try {
            const TBackupItemResult result = transfer_backup_item(job, item, run.commands[i], context, buffer);
            total += result.bytes_read;
            // Besides the stop flag, the final status depends on only two facts: whether any item
            // succeeded and whether any failed.
            any_succeeded = any_succeeded || result.end == TBackupItemResult::TEnd::Succeeded;
            any_failed = any_failed || result.end == TBackupItemResult::TEnd::Failed;
        } catch (...) {
            // The job thread reports it; the run must never read as succeeded.
            item.succeeded = false;
            settle_backup_file(job, item, false, context);
            // The item counts as failed, and the transfer is posted as ended, before the exception
            // goes on to the job thread.
            job.status = job_status_of(context->stop_requested(), any_succeeded, true);
            post_transfer_end(context);
            throw;
        }
    }
    post_transfer_end(context);
    write_info_line(context, "Job bytes total : %s", format_thousands(total).c_str());
    job.status = job_status_of(context->stop_requested(), any_succeeded, any_failed);
}

}  // namespace

// Climbs from the file's folder to its nearest existing ancestor before creating the folder, then
// records the new folder with that ancestor; when no ancestor exists, nothing is recorded.
bool ensure_backup_folder(const std::string& file_path, TJobContext* context, TMadeFolders& made)
{
    std::string folder = folder_part(file_path);
    // A bare file name or an existing folder needs no work.
    if (folder.empty() || path_exists(folder)) return true;
    std::string above = folder;
    do {
        above.pop_back();
        above = folder_part(above);
    } while (!above.empty() && !path_exists(above));
    if (!create_folder_logged(folder, context)) return false;
    if (!above.empty()) made.add(folder, above);
    return true;
}

int run_backup_job(TtblJob& job, TJobContext* context)
{
    TMadeFolders made;
    TBackupRun run{job, context, made, {}, {}, {}};
    if (!prepare_backup_job(run)) {
        // A failed preparation reads as canceled when a stop was requested, otherwise as failed.
        job.status = context->stop_requested() ? JOB_STATE_CANCELED : JOB_STATE_FAILED;
        return job.status;
    }
    std::vector<std::string> paths;
    for (const auto& item : job.commands) paths.push_back(item->backup_file);
    // Gets the paths of every item of this run before any transfer starts.
    clear_unfinished_backups(job, paths, context);
    run_items(run);
    // Purges run only after a fully succeeded run; failed, partial or canceled runs keep every
    // older backup.
    if (job.status == JOB_STATE_SUCCEEDED) purge_after_run(job, context, true);
    return job.status;
}
