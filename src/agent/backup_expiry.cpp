/*
 * Turns a job's purge period into a cutoff time and deletes the job's catalogued backups created
 * before it. purge_expired_backups opens the catalogue under its lock, queries the job's
 * tblbackups rows older than the limit, and hands each row as a TExpiredItem to
 * delete_expired_item, whose result says whether the file went and whether the purge must end.
 * Once the catalogue is open, it is closed and unlocked on every return path.
 */
#include "agent/backup_expiry.h"

#include "agent/job_context.h"
#include "agent/job_log.h"
#include "agent/purge_steps.h"
#include "catalog/fdm.h"
#include "catalog/records.h"
#include "platform/file_names.h"

namespace {

// Works on a month index: 31 March 2024 minus 1 gives 2024*12+2-1 = 24289, so year 2024, month 2,
// and the day is clamped to 29; the time of day is kept.
TDateTime add_months(TDateTime value, int64_t months)
{
    DateTimeParts p = DecodeDateTime(value);
    int64_t index = static_cast<int64_t>(p.year) * 12 + (p.month - 1) + months;
    p.year = static_cast<int>(index / 12);
    p.month = static_cast<int>(index % 12) + 1;
    // Reached only for an index below zero, where / and % round toward zero: -1 gives year 0,
    // month 0, corrected to month 12 of year -1.
    if (p.month <= 0) {
        p.month += 12;
        --p.year;
    }
    p.day = std::min(p.day, DaysInMonth(p.year, p.month));
    return EncodeDateTime(p);
}

}  // namespace

// Dates count in days: 90 minutes moves the start back 0.0625, 2 weeks moves it back 14.0; months
// use calendar months instead.
TDateTime expiry_limit(TDateTime start_time, int32_t period, int32_t unit)
{
    const double n = period;
    switch (unit) {
    case 0: return start_time - n / 1440.0;
    case 1: return start_time - n / 24.0;
    case 2: return start_time - n;
    case 3: return start_time - n * 7.0;
    case 4: return add_months(start_time, -static_cast<int64_t>(period));
    default: return start_time;
    }
}

const char* period_unit_word(int32_t unit)
{
    switch (unit) {
    case 0: return "minute(s)";
    case 1: return "hour(s)";
    case 2: return "day(s)";
    case 3: return "week(s)";
    case 4: return "month(s)";
    default: return "";
    }
}

bool purge_expired_backups(TtblJob& job, TJobContext* context)
{
    // Any other value returns true at once, the same as a purge that ran to its end.
    if (job.purebackup != 1) return true;
    const TPurgeStop stop(context);
    TDateTime limit = expiry_limit(job.start_time, job.expiredperiod, job.periodunit);
    write_info_line(context, "-------------------------------------------------------------");
    write_info_line(context, "Deleting backups older than %d %s ... ...", job.expiredperiod,
                    period_unit_word(job.periodunit));
    if (!lock_and_open_catalog()) {
        write_error_line(context, "Failed to open the catalog , no backup deleted , error=%s",
                         last_catalog_error().c_str());
        // Returns false only when a stop was heard by then.
        return !stop.heard();
    }
    // The comparison is strict, so a backup created exactly at the limit stays.
    auto query = open_query("select * from tblbackups where jobid=? and creationtime < ?",
                            {job.id, SqlValue::DateTime(limit)});
    if (!query) {
        write_error_line(context, "Failed to query expired backup , error=%s", last_catalog_error().c_str());
        close_and_unlock_catalog();
        // A failed query counts as not cut short, even after a stop.
        return true;
    }
    int deleted = 0;
    bool cut = false;
    if (query->Eof()) write_notice_line(context, "No expired backup found.");
    for (; !query->Eof(); query->Next()) {
        // The stop is checked only before a row, so a row once begun is finished.
        cut = stop.heard();
        if (cut) break;
        // A name another row holds (an import of the file, or a catalogue from before
        // names were kept apart) keeps its file for that row.
        TExpiredItem item{query->FieldByName("backupname").AsString(),
                          false,
                          "delete from tblbackups where id=?",
                          query->FieldByName("id").AsInt64(),
                          DateTimeText(query->FieldByName("creationtime").AsDateTime()),
                          "select 1 from tblbackups where backupname=? limit 1"};
        item.file_exists = name_exists(item.path);
        const TExpiredEnd end = delete_expired_item(context, item, "%s deleted , creation datetime : %s");
        // Only rows whose file was deleted are counted in the summary.
        if (expired_file_deleted(end)) ++deleted;
        cut = expired_purge_ends(end);
        if (cut) break;
    }
    if (cut)
        write_purge_cut_short(context, deleted, "backup(s)");
    else
        write_info_line(context, "OK , %d expired backup(s) are deleted.", deleted);
    close_and_unlock_catalog();
    // A cut the catalogue causes without a stop still returns true.
    return !(cut && stop.heard());
}
