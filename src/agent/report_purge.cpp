#include "agent/report_purge.h"

#include <exception>

#include "agent/job_context.h"
#include "agent/job_log.h"
#include "agent/purge_steps.h"
#include "catalog/fdm.h"
#include "platform/file_names.h"
#include "platform/program_path.h"
#include "platform/report_files.h"
#include "platform/text_utils.h"

namespace {

constexpr int kBatchSize = 10;

// How far the rows went: the files deleted, and whether the purge ended before its
// last row (a stop, or a row the catalogue kept).
struct TRowsPurged {
    int count = 0;
    bool cut = false;
};

TExpiredEnd purge_row(TJobContext* context, int64_t id, const std::string& filename, TDateTime created)
{
    // A name that gives no file inside Reports is reported as it stands.
    std::string path = report_file_path(filename);
    const bool named = !path.empty();
    if (!named) path = reports_folder() + filename;
    const TExpiredItem item{path, named && name_exists(path), "delete from tbljobreport where id=?", id,
                            DateTimeText(created)};
    return delete_expired_item(context, item, "%s deleted, creation datetime : %s");
}

// The rows older than the cutoff, ten at a time in id order. Each batch starts
// after the last row seen, so a row whose file cannot be deleted is passed once
// and never holds the loop or the rows behind it.
TRowsPurged purge_rows(TJobContext* context, const TPurgeStop& stop, TDateTime cutoff)
{
    TRowsPurged purged;
    int64_t after = 0;
    while (!purged.cut) {
        auto q = open_query("select * from tbljobreport where creation_time < ? and id > ? order by id limit ?",
                            {DateTimeText(cutoff), after, kBatchSize});
        if (!q) {
            write_error_line(context, "Failed to query expired job reprots , error=%s", last_catalog_error().c_str());
            break;
        }
        if (q->Eof()) break;
        const int64_t batch_start = after;
        try {
            for (; !q->Eof() && !purged.cut; q->Next()) {
                purged.cut = stop.heard();
                if (purged.cut) break;
                after = q->FieldByName("id").AsInt64();
                const TExpiredEnd end = purge_row(context, after, q->FieldByName("filename").AsString(),
                                                  q->FieldByName("creation_time").AsDateTime());
                if (expired_file_deleted(end)) ++purged.count;
                purged.cut = expired_purge_ends(end);
            }
        } catch (const std::exception&) {
            // A row that cannot be read ends its batch; the next starts behind it.
            if (after == batch_start) break;
        }
    }
    return purged;
}

}  // namespace

bool purge_old_reports(TtblJob& /*job*/, TJobContext* context)
{
    return purge_reports(context, read_report_settings(program_folder() + kReportSettingsFile), Now());
}

bool purge_reports(TJobContext* context, const TReportSettings& settings, TDateTime now)
{
    // Retention switched off by the user keeps every report.
    if (!settings.pure) return true;
    TDateTime cutoff = now;
    std::string unit_text;
    const bool valid = report_cutoff(settings.unit, settings.period, now, cutoff, unit_text);
    write_info_line(context, "%s", std::string(61, '-').c_str());
    if (!valid) {
        write_error_line(context, "Invalid report settings : period=%d , unit=%d , no report deleted.", settings.period,
                         settings.unit);
        return true;
    }
    write_info_line(context, "Deleting reports older than %d %s ... ...", settings.period, unit_text.c_str());

    const TPurgeStop stop(context);
    // The sweep would take files whose rows the catalogue keeps: nothing goes.
    if (!lock_and_open_catalog()) {
        write_error_line(context, "Failed to open the catalog , no report deleted , error=%s",
                         last_catalog_error().c_str());
        return !stop.heard();
    }
    TRowsPurged purged;
    try {
        purged = purge_rows(context, stop, cutoff);
    } catch (...) {
        close_and_unlock_catalog();
        throw;
    }
    close_and_unlock_catalog();
    // The sweep would take the files of the rows left.
    if (purged.cut) {
        write_purge_cut_short(context, purged.count, "report(s)");
        return !stop.heard();
    }

    const auto line = [context](int level, const std::string& text) {
        if (level == kErrorLine)
            write_error_line(context, "%s", text.c_str());
        else
            write_notice_line(context, "%s", text.c_str());
    };
    const int swept = sweep_report_folder(reports_folder(), cutoff, line, stop.event());
    if (swept < 0) return true;
    const int count = purged.count + swept;
    if (stop.heard()) {
        write_purge_cut_short(context, count, "report(s)");
        return false;
    }
    if (count > 0)
        write_info_line(context, "OK , %d expired report(s) are deleted.", count);
    else
        write_info_line(context, "No expired report deleted.");
    return true;
}
