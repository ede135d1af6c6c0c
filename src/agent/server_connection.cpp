/*
 * Gives every engine the same first steps with a server: the line for a server row that could not
 * be loaded, connection settings that carry the agent's timeouts and the job's stop event, a
 * privilege check by substring probes, and the drop of a target database for an Overwrite. A
 * create or drop that fails is handed to note_stopped_statement, which turns a stop into a line
 * about the statement's fate instead of a plain failure.
 */
#include "agent/server_connection.h"

#include "agent/job_context.h"
#include "agent/job_log.h"
#include "mysqlclient/client_timeouts.h"
#include "mysqlclient/mysql_client.h"
#include "platform/text_utils.h"

void write_server_not_loaded(TJobContext* context, const std::string& name, const std::string& catalog_error,
                             const char* missing_line, bool notice)
{
    // A catalogue that could not be read says nothing about the server row.
    if (!catalog_error.empty())
        write_error_line(context, "Failed to load server %s settings , error=%s", name.c_str(), catalog_error.c_str());
    else if (notice)
        write_notice_line(context, missing_line, name.c_str());
    else
        write_error_line(context, missing_line, name.c_str());
}

MYSQL_CONNECT_PARAM job_connect_param(const TtblServer& server, TJobContext* context)
{
    return job_connect_param(connect_param_of(server), context);
}

// Takes the settings by value, so the caller's own copy keeps its timeouts; a null context leaves
// no stop event, and the connection then waits only on its timeouts.
MYSQL_CONNECT_PARAM job_connect_param(MYSQL_CONNECT_PARAM param, TJobContext* context)
{
    param.connect_timeout = kAgentConnectTimeout;
    param.read_timeout = kAgentReadTimeout;
    param.stop = context != nullptr ? context->stop_event() : nullptr;
    return param;
}

TPrivilegeResult check_user_privileges(MYSQL_CONNECT_PARAM& param, const TPrivilegeCheck& check, TJobContext* context)
{
    MYSQL* mysql = connect_mysql(param);
    if (mysql == nullptr) {
        write_error_line_unless_stopped(context, "Failed to connect to mysql server , error=%s", param.error.c_str());
        return TPrivilegeResult::kNotReached;
    }
    std::string privileges, error;
    bool listed = get_privileges(mysql, privileges, error);
    close_mysql(mysql);
    // A list that cannot be read after a good connection counts as kMissing, not kNotReached, so
    // the job still goes on.
    if (!listed) {
        write_error_line_unless_stopped(context, "Failed to check user privileges, error=%s", error.c_str());
        return TPrivilegeResult::kMissing;
    }
    // Only the list is lower-cased, so a probe "select," matches "SELECT," in it.
    if (check.ignore_case) privileges = lower_text(privileges);
    bool all = true;
    for (const auto& p : check.probes) {
        if (privileges.find(p.probe) != std::string::npos) continue;
        write_notice_line(context, "%s", p.notice);
        all = false;
    }
    // The shared notices come once, after the per-probe notices, however many probes are missing.
    if (!all)
        for (const char* notice : check.missing_notices) write_notice_line(context, "%s", notice);
    return all ? TPrivilegeResult::kAll : TPrivilegeResult::kMissing;
}

TTargetDrop drop_target_for_overwrite(TJobContext* context, MYSQL* mysql, const std::string& database)
{
    std::string error;
    // Checked before any drop, so a user who cannot create the database again leaves it untouched
    // and the caller skips the item.
    if (!may_create_database_again(mysql, database, error)) {
        if (note_stopped_statement(context, mysql, "create database " + database, error)) return TTargetDrop::kStopped;
        write_error_line(context, "Database %s is not dropped , it cannot be created again , error = %s",
                         database.c_str(), error.c_str());
        return TTargetDrop::kKept;
    }
    bool dropped = false;
    // A failed drop is logged but still gives kDone, so the caller goes on to create; `dropped`
    // stays false then and no notice is written.
    if (!drop_database_if_exists(mysql, database, error, &dropped)) {
        if (note_stopped_statement(context, mysql, "drop database " + database, error)) return TTargetDrop::kStopped;
        write_error_line(context, "Failed to drop database, error=%s", error.c_str());
    }
    if (dropped) write_notice_line(context, "Database %s dropped , it is created again.", database.c_str());
    return TTargetDrop::kDone;
}

bool note_stopped_statement(TJobContext* context, MYSQL* mysql, const std::string& statement, const std::string& error)
{
    // Without a stop the caller writes its own error line; with one, kNone still returns true with
    // nothing written.
    if (!context->stop_requested()) return false;
    switch (stopped_statement(mysql)) {
    case TStoppedStatement::kEnded:
        write_notice_line(context, "Stopped : the server ended \"%s\" before it took effect.", statement.c_str());
        break;
    case TStoppedStatement::kRan:
        write_notice_line(context, "Stopped : the server had run \"%s\" before the stop reached it.",
                          statement.c_str());
        break;
    case TStoppedStatement::kMayStillRun:
        write_error_line(context, "Stopped : \"%s\" may still run on the server , error=%s", statement.c_str(),
                         trim_text(error).c_str());
        break;
    case TStoppedStatement::kNone: break;
    }
    return true;
}
