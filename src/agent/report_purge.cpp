#include "agent/report_purge.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "agent/job_context.h"
#include "agent/job_log.h"
#include "agent/report_retention.h"
#include "catalog/fdm.h"
#include "mysqlclient/lgmysql.h"
#include "platform/program_path.h"

namespace {

const char* const kDashes = "-------------------------------------------------------------";
constexpr int kBatchSize = 10;

// One batch of expired rows; the number of rows deleted, -1 when the query failed.
int purge_batch(TJobContext* thread, const std::string& folder, TDateTime cutoff, int& count)
{
    auto q = open_query("select id, filename, creation_time from tbljobreport where creation_time < ? limit ?",
                        {SqlValue::DateTime(cutoff), kBatchSize});
    if (!q) {
        write_error_line(thread, "Failed to query expired job reprots , error=%s", last_catalog_error().c_str());
        return -1;
    }
    int rows_deleted = 0;
    for (; !q->Eof(); q->Next()) {
        const int64_t id = q->FieldByName("id").AsInt64();
        const std::string path = folder + q->FieldByName("filename").AsString();
        const std::string created = DateTimeText(q->FieldByName("creation_time").AsDateTime());
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0) {
            if (::unlink(path.c_str()) != 0) {
                write_error_line(thread, "Failed to delete aged backup , error=%s", std::strerror(errno));
                continue;
            }
            ++count;
            write_notice_line(thread, "%s deleted, creation datetime : %s", path.c_str(), created.c_str());
        } else {
            write_error_line(thread, "Failed to delete %s, it maybe has been deleted or renamed.", path.c_str());
        }
        exec_sql("delete from tbljobreport where id=?", {id});
        ++rows_deleted;
    }
    return rows_deleted;
}

}  // namespace

void purge_old_reports(TJobContext* thread)
{
    const TReportSettings settings = read_report_settings(program_folder() + kReportSettingsFile);
    TDateTime cutoff = 0;
    std::string unit_text;
    const bool dated = report_cutoff(settings.unit, settings.period, Now(), cutoff, unit_text);
    write_info_line(thread, "%s", kDashes);
    write_info_line(thread, "Deleting reports older than %d %s ... ...", settings.period, unit_text.c_str());
    // The user switched deleting off, or the period names no age: everything stays.
    if (!settings.pure || !dated) {
        write_info_line(thread, "No expired report deleted.");
        return;
    }
    if (!lock_and_open_catalog()) return;
    const std::string folder = get_shared_data_path(kDataSubPath) + "Reports/";
    int count = 0;
    // A row whose file stays undeletable comes back in every batch: stop after a
    // batch that deleted no row.
    while (purge_batch(thread, folder, cutoff, count) > 0) {
    }
    close_and_unlock_catalog();
    const int swept = sweep_report_folder(folder, cutoff, [thread](int level, const std::string& text) {
        if (level == 2)
            write_error_line(thread, "%s", text.c_str());
        else
            write_notice_line(thread, "%s", text.c_str());
    });
    if (swept < 0) return;
    count += swept;
    if (count > 0)
        write_info_line(thread, "OK , %d expired report(s) are deleted.", count);
    else
        write_info_line(thread, "No expired report deleted.");
}
