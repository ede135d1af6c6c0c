#include "agent/restore_job.h"

#include <algorithm>
#include <cctype>

#include "agent/dump_options.h"
#include "agent/job_context.h"
#include "agent/job_log.h"
#include "agent/job_status.h"
#include "agent/restore_readers.h"
#include "agent/run_end_purges.h"
#include "agent/server_connection.h"
#include "agent/tool_runner.h"
#include "catalog/fdm.h"
#include "catalog/records.h"
#include "catalog/settings_xml.h"
#include "mysqlclient/mysql_client.h"
#include "platform/fd_io.h"
#include "platform/text_utils.h"

namespace {

constexpr int kToolPipeSize = 1 << 20;

// The path and form of the first row, or empty.
std::string backup_of_first_row(const std::unique_ptr<TSqliteQuery>& q, int32_t* id, TBackupFormat& format)
{
    if (!q || q->Eof()) return "";
    if (id != nullptr) *id = q->FieldByName("id").AsInteger();
    format = backup_format_from_code(q->FieldByName("backup_format").AsInteger());
    return q->FieldByName("backupname").AsString();
}

const TPrivilegeCheck kRestorePrivileges{
    {
        {"Create,", "No 'Create' privilege for current user.Restore job cann't create new databases and tables"},
        {"Create routine,",
         "No 'Create routine' privilege for current user. Restore job cann't create function and procedure."},
        {"Create temporary tables,",
         "No 'Create temporary tables' privilege for current user. Restore job cann't create temporary table."},
        {"Create view,", "No 'Create view' privilege for current user. Restore job cann't create views."},
        {"Delete,", "No 'Delete' privilege for current user. Restore job cann't delete existing rows."},
        {"Drop,", "No 'Drop' privilege for current user. Restore job cann't drop databases, tables, and views."},
        {"Event,",
         "No 'Event' privilege for current user. Restore job cann't create, alter, drop and execute events(v5.1 or "
         "later)."},
        {"Lock tables,", "No 'Lock tables' privilege for current user. Restore job cann't lock tables."},
        {"Index,", "No 'Index' privilege for current user. Restore job cann't create or drop indexes."},
        {"Insert,", "No 'Insert' privilege for current user. Restore job cann't insert data into tables."},
    },
    false,
    {"One or more privileges are missing for current user, the restore may fail. See check-privileges.html on our "
     "web site for details."},
};

}  // namespace

void write_target_lines(TJobContext* context, const std::string& source_server, const std::string& target_server,
                        const std::string& source_db, const std::string& target_db, const std::string& table)
{
    if (!same_text_nocase(target_server, source_server))
        write_info_line(context, "Target Server : %s => %s", source_server.c_str(), target_server.c_str());
    else
        write_info_line(context, "Target Server : %s ", target_server.c_str());
    if (!same_text_nocase(target_db, source_db))
        write_info_line(context, "Target Database : %s => %s", source_db.c_str(), target_db.c_str());
    else
        write_info_line(context, "Target Database : %s ", target_db.c_str());
    if (!table.empty()) write_info_line(context, "Target Table : %s ", table.c_str());
}

int finish_restore_tool(TToolHandle& tool, TJobContext* context, std::string& errors)
{
    // The end of its input ends the tool as the end of a file does: a last statement
    // without its ";" runs as it would from the file.
    if (!context->stop_requested()) close_and_clear(tool->input_fd);
    errors = read_tool_errors(tool.get(), [context] { return context->stop_requested(); });
    return close_mysql_tool(tool, context->stop_requested());
}

namespace {

bool run_reader(DB_RESTORE_DATA& item, TCOMMAND_HANDLE* tool, TtblJob& job, TJobContext* context, int64_t& written)
{
    switch (item.backup_format) {
    case TBackupFormat::Set: return restore_with_velmar_backup(item, tool, job, context, written);
    case TBackupFormat::Plain: return restore_with_raw_backup(item, tool, job, context, written);
    case TBackupFormat::Gzip: return restore_with_raw_gz_backup(item, tool, job, context, written);
    case TBackupFormat::SevenZip: return restore_with_7z_or_zip_backup(item, tool, context, written, false);
    case TBackupFormat::Zip: return restore_with_7z_or_zip_backup(item, tool, context, written, true);
    }
    unknown_backup_format(item.backup_format);
}

void write_item_heading(TJobContext* context, const DB_RESTORE_DATA& item)
{
    const bool table = item.backuplevel == LEVEL_TABLE;
    write_info_line(context, "%s", kJobLogDashes);
    if (table)
        write_info_line(context, "Restoring [%s].%s  ....", item.target_dbname.c_str(), item.tablename.c_str());
    else
        write_info_line(context, "Restoring [%s] ....", item.target_dbname.c_str());
    write_info_line(context, "Backup : %s", item.backup_file.c_str());
    write_info_line(context, table ? "Level : Table" : "Level : Database");
    write_target_lines(context, item.servername, item.target_server, item.dbname, item.target_dbname,
                       table ? item.tablename : std::string());
    // The tool follows the backup's own "USE", as it does from the file.
    if (!item.named_database.empty() && item.named_database != item.target_dbname)
        write_notice_line(context, "The backup names its own database %s : its data is restored into %s, not into %s.",
                          item.named_database.c_str(), item.named_database.c_str(), item.target_dbname.c_str());
}

// One item from tool start to tool end; true when it was restored whole.
bool restore_item(TtblJob& job, TJobContext* context, DB_RESTORE_DATA& item)
{
    if (item.backup_refused) {
        // The refusal, logged as the backup was checked, is the item's one failure.
        write_info_line(context, "Backup refused , the target was left untouched.");
        return false;
    }
    TToolCommand command;
    command.args = item.command_args;
    command.password = item.command_password;
    command.tls = item.command_tls;
    command.logged = item.command;
    // An exception from a reader leaves with the handle, which ends the tool.
    TToolHandle tool = start_mysql_tool(command, item.target_version, context);
    if (!tool) return false;
    // A larger pipe lets the tool read as it would from a file, in long runs; the
    // default size is kept when the system refuses.
    set_pipe_size(tool->input_fd, kToolPipeSize);

    int64_t written = 0;
    bool ok = run_reader(item, tool.get(), job, context, written);
    write_info_line(context, "Closing restore procedure... ...");
    const bool read_whole = ok;
    std::string errors;
    // A backup not handed over whole may end inside a statement: the end of its input
    // would run that statement, so the tool is ended by force.
    const int code = read_whole ? finish_restore_tool(tool, context, errors) : close_mysql_tool(tool, true);
    if (context->stop_requested()) {
        ok = false;
    } else if (code != 0) {
        ok = false;
        // A statement the tool refused after it had taken all input shows only here.
        if (read_whole) {
            write_error_line(context, "The mysql tool ended with exit code %d.", code);
            log_tool_messages(context, errors);
            log_restore_hints(item, context);
        }
    }
    // A reader that stopped for Cancel took everything it was given: its line says OK,
    // while the item does not count as restored.
    if (ok || (read_whole && context->stop_requested()))
        write_info_line(context, "OK, bytes written : %s", format_thousands(written).c_str());
    else
        write_info_line(context, "Bytes written : %s", format_thousands(written).c_str());
    write_info_line(context, "Restore ends.");
    return ok;
}

}  // namespace

std::string find_latest_backup(const DB_RESTORE_DATA& item, int32_t& id, TBackupFormat& format)
{
    if (!lock_and_open_catalog()) return "";
    std::string path;
    if (item.backuplevel == LEVEL_TABLE) {
        auto q = open_query(
            "select id, backup_format, backupname from tblbackups where isok=1 and outputfiletype=0 and "
            "backuplevel=? and servername=? and dbname=? and tablename=? order by creationtime desc",
            {LEVEL_TABLE, item.servername, item.dbname, item.tablename});
        path = backup_of_first_row(q, &id, format);
    } else {
        auto q = open_query(
            "select id, backup_format, backupname from tblbackups where isok=1 and outputfiletype=0 and "
            "backuplevel=? and servername=? and dbname=? order by creationtime desc",
            {LEVEL_DATABASE, item.servername, item.dbname});
        path = backup_of_first_row(q, &id, format);
    }
    close_and_unlock_catalog();
    return path;
}

std::string find_backup_by_id(int32_t id, TBackupFormat& format)
{
    if (!lock_and_open_catalog()) return "";
    auto q = open_query("select backup_format, backupname from tblbackups where id=?", {id});
    std::string path = backup_of_first_row(q, nullptr, format);
    close_and_unlock_catalog();
    return path;
}

TPrivilegeResult check_restore_privileges(TJobContext* context, const TtblServer& server)
{
    MYSQL_CONNECT_PARAM param = job_connect_param(server, context);
    return check_user_privileges(param, kRestorePrivileges, context);
}

bool prepare_restore_target(TJobContext* context, TtblServer& server, const std::string& database, int32_t overwrite,
                            int32_t backuplevel)
{
    MYSQL_CONNECT_PARAM param = job_connect_param(server, context);
    MYSQL* mysql = connect_mysql(param);
    if (mysql == nullptr) {
        write_error_line_unless_stopped(context, "Failed to connect to mysql server [%s], error=%s",
                                        server.servername.c_str(), param.error.c_str());
        return false;
    }
    std::string error;
    server.version_text = get_server_version(mysql, server.version, error);
    if (!context->target_version_written && !context->stop_requested()) {
        write_notice_line(context, "MySQL Server : %s", server.version_text.c_str());
        context->target_version_written = true;
    }
    std::vector<std::string> names;
    if (!list_databases(mysql, names, error)) {
        write_error_line_unless_stopped(context, "Failed to get database list , error = %s", error.c_str());
        close_mysql(mysql);
        return false;
    }
    const std::string wanted = lower_text(database);
    bool exists = std::any_of(names.begin(), names.end(),
                              [&](const std::string& n) { return lower_text(n) == wanted; });
    // After a stop nothing more is sent: a drop the stop cut short is never followed
    // by the create that would leave the target empty.
    bool stopped = false;
    if (overwrite == 1 && backuplevel != LEVEL_TABLE) {
        const TTargetDrop drop = drop_target_for_overwrite(context, mysql, database);
        if (drop == TTargetDrop::kKept) {
            close_mysql(mysql);
            return false;
        }
        stopped = drop == TTargetDrop::kStopped;
        exists = false;
    }
    if (!exists && !stopped) {
        exists = create_database_if_missing(mysql, database, error);
        if (!exists && !note_stopped_statement(context, mysql, "create database " + database, error))
            write_error_line(context, "Failed to create database , error = %s", error.c_str());
    }
    close_mysql(mysql);
    return exists && !context->stop_requested();
}

TToolCommand build_restore_command(TJobContext* context, DB_RESTORE_DATA& item)
{
    TtblServer server;
    if (!LoadFromServerName(server, item.target_server)) {
        write_server_not_loaded(context, item.target_server, last_catalog_error(),
                                "Failed to load target server %s settings , it maybe renamed or deleted.", false);
        return {};
    }
    write_info_line(context, "Checking user privileges ... ...");
    // A server the check could not reach is not tried again: a silent one would
    // hold the run for a second connect timeout and fail the same way.
    if (check_restore_privileges(context, server) == TPrivilegeResult::kNotReached) return {};
    if (!prepare_restore_target(context, server, item.target_dbname, item.overwrite, item.backuplevel)) return {};
    item.target_version = server.version;
    return make_mysql_command(server, charset_switch_text(item.charset, server.version), item.target_dbname);
}

bool load_restore_items(TtblJob& job, TJobContext* context, TRestoreItems& items, int* without_backup)
{
    if (job.resbackups.empty()) return false;
    std::vector<TRestoreXmlItem> xml_items;
    std::string error;
    if (!read_restore_xml(job.resbackups, xml_items, error)) {
        write_error_line(context, "Failed to read restore settings , error=%s", error.c_str());
        return false;
    }
    for (const TRestoreXmlItem& x : xml_items) {
        // A stop leaves the items not yet prepared: none of them is restored.
        if (context->stop_requested()) break;
        auto item = std::make_unique<DB_RESTORE_DATA>();
        item->backuplevel = x.backuplevel;
        item->servername = x.servername;
        item->dbname = x.dbname;
        item->charset = x.charset;
        item->tablename = x.tablename;
        item->target_server = x.target_server;
        item->target_dbname = x.target_dbname;
        item->overwrite = x.overwrite;
        item->backup_selection = x.backup_selection;
        item->backup_id = x.backup_id;
        if (item->backup_selection == 1)
            item->backup_file = find_backup_by_id(item->backup_id, item->backup_format);
        else
            item->backup_file = find_latest_backup(*item, item->backup_id, item->backup_format);
        if (item->backup_file.empty()) {
            if (item->backuplevel == LEVEL_TABLE)
                write_error_line(context, "No backup found , table : %s->%s->%s", item->servername.c_str(),
                                 item->dbname.c_str(), item->tablename.c_str());
            else
                write_error_line(context, "No backup found , database : %s->%s", item->servername.c_str(),
                                 item->dbname.c_str());
            if (without_backup != nullptr) ++*without_backup;
            continue;
        }
        // Nothing is dropped for a backup that cannot be read back. A large one takes
        // a while: the line tells what the run waits on.
        write_info_line(context, "Checking backup file %s ... ...", item->backup_file.c_str());
        item->backup_refused = !check_restore_backup(*item, job, context);
        if (!item->backup_refused) {
            TToolCommand command = build_restore_command(context, *item);
            if (!command.args.empty()) {
                item->command_args = std::move(command.args);
                item->command_password = std::move(command.password);
                item->command_tls = std::move(command.tls);
                item->command = std::move(command.logged);
            }
        }
        items.push_back(std::move(item));
    }
    return true;
}

int run_restore_items(TtblJob& job, TJobContext* context, TRestoreItems& items, int without_backup)
{
    post_transfer_begin(context);
    context->job_bytes = 0;
    bool some_succeeded = false;
    // An item that found no backup restored nothing: a job of only such items failed.
    bool some_failed = without_backup > 0;
    try {
        for (auto& item : items) {
            if (context->stop_requested()) break;
            write_item_heading(context, *item);
            if (restore_item(job, context, *item))
                some_succeeded = true;
            else
                some_failed = true;
        }
    } catch (...) {
        post_transfer_end(context);
        throw;
    }
    post_transfer_end(context);
    job.status = job_status_of(context->stop_requested(), some_succeeded, some_failed);
    return job.status;
}

int run_restore_job(TtblJob& job, TJobContext* context)
{
    write_info_line(context, "Preparing ... ...");
    job.restore_items.clear();
    int without_backup = 0;
    if (!load_restore_items(job, context, job.restore_items, &without_backup)) {
        job.status = context->stop_requested() ? JOB_STATE_CANCELED : JOB_STATE_FAILED;
        return job.status;
    }
    // Stopped while the items were prepared, the run restores nothing.
    if (!context->stop_requested()) write_info_line(context, "OK");
    run_restore_items(job, context, job.restore_items, without_backup);
    purge_after_run(job, context, false);
    return job.status;
}
