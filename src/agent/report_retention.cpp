/*
 * Turns a retention period and unit into a cutoff time, and deletes the report folder's plain
 * files last written before it. report_cutoff is date arithmetic on TDateTime, counted in days.
 * sweep_report_folder lists the folder once and reports each deletion or failure through the line
 * callback.
 */
#include "agent/report_retention.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/file_names.h"
#include "platform/stop_event.h"

bool report_cutoff(int unit, int period, TDateTime now, TDateTime& cutoff, std::string& unit_text)
{
    static const char* texts[] = {"minute(s)", "hour(s)", "day(s)", "week(s)", "month(s)"};
    cutoff = now;
    unit_text.clear();
    if (unit < 0 || unit > 4) return false;
    unit_text = texts[unit];
    if (period < 1) return false;
    switch (unit) {
    // TDateTime counts days, so a minute is 1/1440 and an hour 1/24 of one; 90 minutes give now -
    // 0.0625.
    case 0: cutoff = now - period / 1440.0; break;
    case 1: cutoff = now - period / 24.0; break;
    case 2: cutoff = now - period; break;
    case 3: cutoff = now - 7.0 * period; break;
    case 4: {
        DateTimeParts p = DecodeDateTime(now);
        // Months are counted as one running number. For 2024-03 minus 5, months is 24285, giving
        // year 2023 and month 10.
        int months = p.year * 12 + (p.month - 1) - period;
        p.year = months / 12;
        p.month = months % 12 + 1;
        // A year below 1 sets the cutoff back to now and returns false.
        if (p.year < 1) return cutoff = now, false;
        // A day past the month's end is clamped: 31 March 2024 minus one month gives 29 February
        // 2024.
        p.day = std::min(p.day, DaysInMonth(p.year, p.month));
        cutoff = EncodeDateTime(p);
        break;
    }
    }
    return true;
}

int sweep_report_folder(const std::string& folder, TDateTime cutoff, const TReportLineSink& line,
                        const TStopEvent* stop)
{
    std::vector<TFolderEntry> entries;
    if (!list_folder(folder, entries)) return -1;
    int count = 0;
    for (const TFolderEntry& entry : entries) {
        // The stop is checked before each entry, so files already deleted stay deleted.
        if (stop && stop->is_set()) break;
        // Another agent may have deleted it first; folders are left alone.
        if (entry.is_folder) continue;
        const std::string path = folder + entry.name;
        TDateTime written = DateTimeFromUnix(entry.modified_unix);
        // The modification time decides expiry and is also the time shown in the line below.
        if (written >= cutoff) continue;
        if (remove_name(path)) {
            ++count;
            line(1, path + " deleted , creation datetime : " + DateTimeText(written));
        } else if (errno != ENOENT) {
            line(2, std::string("Failed to delete aged report , error=") + strerror(errno));
        }
    }
    return count;
}
