#include "agent/report_purge.h"

#include <exception>

#include "agent/job_context.h"
#include "agent/job_log.h"
#include "catalog/fdm.h"
#include "platform/file_names.h"
#include "platform/program_path.h"
#include "platform/report_files.h"
#include "platform/text_utils.h"

namespace {

constexpr int kBatchSize = 10;

// One row: its file, then the row unless the file stays. Returns the files deleted.
int purge_row(TJobContext* context, int64_t id, const std::string& filename, TDateTime created)
{
    // A name that gives no file inside Reports is reported as it stands.
    std::string path = report_file_path(filename);
    const bool named = !path.empty();
    if (!named) path = reports_folder() + filename;
    if (named && name_exists(path)) {
        if (!remove_name(path)) {
            std::string text;
            uint32_t code = 0;
            last_error_text(text, code);
            write_error_line(context, "Failed to delete aged backup , error=%s", text.c_str());
            return 0;
        }
        write_notice_line(context, "%s deleted, creation datetime : %s", path.c_str(), DateTimeText(created).c_str());
        exec_sql("delete from tbljobreport where id=?", {id});
        return 1;
    }
    write_error_line(context, "Failed to delete %s, it maybe has been deleted or renamed.", path.c_str());
    exec_sql("delete from tbljobreport where id=?", {id});
    return 0;
}

// The rows older than the cutoff, ten at a time in id order. Each batch starts
// after the last row seen, so a row whose file cannot be deleted is passed once
// and never holds the loop or the rows behind it.
int purge_rows(TJobContext* context, TDateTime cutoff)
{
    int count = 0;
    int64_t after = 0;
    for (;;) {
        auto q = open_query("select * from tbljobreport where creation_time < ? and id > ? order by id limit ?",
                            {DateTimeText(cutoff), after, kBatchSize});
        if (!q) {
            write_error_line(context, "Failed to query expired job reprots , error=%s", last_catalog_error().c_str());
            break;
        }
        if (q->Eof()) break;
        const int64_t batch_start = after;
        try {
            for (; !q->Eof(); q->Next()) {
                after = q->FieldByName("id").AsInt64();
                count += purge_row(context, after, q->FieldByName("filename").AsString(),
                                   q->FieldByName("creation_time").AsDateTime());
            }
        } catch (const std::exception&) {
            // A row that cannot be read ends its batch; the next starts behind it.
            if (after == batch_start) break;
        }
    }
    return count;
}

}  // namespace

void purge_old_reports(TtblJob& /*job*/, TJobContext* context)
{
    purge_reports(context, read_report_settings(program_folder() + kReportSettingsFile), Now());
}

void purge_reports(TJobContext* context, const TReportSettings& settings, TDateTime now)
{
    // Retention switched off by the user keeps every report.
    if (!settings.pure) return;
    TDateTime cutoff = now;
    std::string unit_text;
    const bool valid = report_cutoff(settings.unit, settings.period, now, cutoff, unit_text);
    write_info_line(context, "%s", std::string(61, '-').c_str());
    if (!valid) {
        write_error_line(context, "Invalid report settings : period=%d , unit=%d , no report deleted.", settings.period,
                         settings.unit);
        return;
    }
    write_info_line(context, "Deleting reports older than %d %s ... ...", settings.period, unit_text.c_str());

    // The sweep would take files whose rows the catalogue keeps: nothing goes.
    if (!lock_and_open_catalog()) {
        write_error_line(context, "Failed to open the catalog , no report deleted , error=%s",
                         last_catalog_error().c_str());
        return;
    }
    int count = 0;
    try {
        count = purge_rows(context, cutoff);
    } catch (...) {
        close_and_unlock_catalog();
        throw;
    }
    close_and_unlock_catalog();

    int swept = sweep_report_folder(reports_folder(), cutoff, [context](int level, const std::string& text) {
        if (level == kErrorLine)
            write_error_line(context, "%s", text.c_str());
        else
            write_notice_line(context, "%s", text.c_str());
    });
    if (swept < 0) return;
    count += swept;
    if (count > 0)
        write_info_line(context, "OK , %d expired report(s) are deleted.", count);
    else
        write_info_line(context, "No expired report deleted.");
}
