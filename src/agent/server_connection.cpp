#include "agent/server_connection.h"

#include "agent/job_log.h"
#include "platform/text_utils.h"

bool check_user_privileges(MYSQL_CONNECT_PARAM& param, const TPrivilegeCheck& check, TJobContext* context)
{
    MYSQL* mysql = connect_mysql(param);
    if (mysql == nullptr) {
        write_error_line(context, "Failed to connect to mysql server , error=%s", param.error.c_str());
        return false;
    }
    std::string privileges, error;
    bool listed = get_privileges(mysql, privileges, error);
    close_mysql(mysql);
    if (!listed) {
        write_error_line(context, "Failed to check user privileges, error=%s", error.c_str());
        return false;
    }
    if (check.ignore_case) privileges = lower_text(privileges);
    bool all = true;
    for (const auto& p : check.probes) {
        if (privileges.find(p.probe) != std::string::npos) continue;
        write_notice_line(context, "%s", p.notice);
        all = false;
    }
    if (!all)
        for (const char* notice : check.missing_notices) write_notice_line(context, "%s", notice);
    return all;
}
