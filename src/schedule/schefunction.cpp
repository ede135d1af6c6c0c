/*
 * Parses a job's schedule XML into a SCHE_ITEM and computes its next run time. PraseSchedule reads
 * each field with a default. calc_next_run_time then starts from the item's date and time, or from
 * base plus the delay for a startup delay. It skips past days, then alternates between repeat
 * steps within a day and next_schedule_day until a candidate lies at least a second after now.
 * Wherever seconds are added or compared, TDateTime day fractions become whole milliseconds.
 */
#include "schedule/schefunction.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <pugixml.hpp>
#include <stdexcept>

#include "platform/agent_command.h"
#include "platform/program_path.h"
#include "platform/text_utils.h"
#include "platform/xml_utils.h"

namespace {

constexpr int kMaxDaySearch = 2928;  // eight years of 366 days: the longest gap between two 29 Februaries

// A day is 86,400,000 ms; rounding to the nearest keeps noon (0.5) at exactly 43,200,000.
int64_t wholeMilliseconds(TDateTime value) { return std::llround(value * 86400000.0); }

// Keeps repeated additions from drifting off whole milliseconds.
TDateTime addSeconds(TDateTime t, int64_t seconds)
{
    return static_cast<double>(wholeMilliseconds(t) + seconds * 1000) / 86400000.0;
}

// Each "%s" is replaced by the value and every other character, including a lone '%', is copied as
// is, so a '%' inside the value changes nothing.
std::string format(const char* pattern, const std::string& value)
{
    std::string out;
    for (const char* p = pattern; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            out += value;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

int32_t toInteger(const std::string& text)
{
    int32_t value = 0;
    if (!text_to_int(text, value)) throw std::runtime_error(invalid_integer_text(text));
    return value;
}

TDateTime encodeDateOrThrow(int y, int m, int d)
{
    if (!IsValidDate(y, m, d)) throw std::runtime_error("Invalid argument to date encode");
    return EncodeDate(y, m, d);
}

// "h:mm[:ss[.zzz]]", the whole text; ":" is the only time separator we write.
bool parseTimeOnly(const std::string& text, TDateTime& value)
{
    int h = 0, mi = 0, s = 0, ms = 0, n = 0;
    const char* c = text.c_str();
    while (*c == ' ') ++c;
    // %2d reads at most two digits per field, so "123:00" stops at '3' and fails; %n records how
    // far the match got so the rest can be checked.
    if (std::sscanf(c, "%2d:%2d%n", &h, &mi, &n) != 2) return false;
    c += n;
    if (*c == ':') {
        if (std::sscanf(c, ":%2d%n", &s, &n) != 1) return false;
        c += n;
        if (*c == '.') {
            if (std::sscanf(c, ".%3d%n", &ms, &n) != 1) return false;
            c += n;
        }
    }
    while (*c == ' ') ++c;
    // Anything left over, such as a date in front of the time, means the text is not a bare time.
    if (*c) return false;
    // A field read with a minus sign, such as "-1", is refused here.
    if (h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59 || ms < 0) return false;
    value = EncodeTime(h, mi, s, ms);
    return true;
}

bool contains(const std::string& list, const std::string& entry) { return list.find(entry) != std::string::npos; }

}  // namespace

bool parse_date_time(const std::string& text, TDateTime& value)
{
    if (parseTimeOnly(text, value)) return true;
    int y = 0, m = 0, d = 0, n = 0;
    char sep1 = 0, sep2 = 0;
    // %c accepts any separator; the next line requires both to be equal and either '-' or '/'. %n
    // marks where the date ended.
    if (std::sscanf(text.c_str(), " %d%c%d%c%d%n", &y, &sep1, &m, &sep2, &d, &n) != 5) return false;
    if (sep1 != sep2 || (sep1 != '-' && sep1 != '/') || !IsValidDate(y, m, d)) return false;
    const std::string rest = text.substr(static_cast<size_t>(n));
    TDateTime timeOfDay = 0;
    if (rest.find_first_not_of(' ') != std::string::npos) {
        // The time must follow the date after a blank, so a date followed directly by "T10:00"
        // fails.
        if (rest[0] != ' ' || !parseTimeOnly(rest, timeOfDay)) return false;
    }
    // A bare date gives midnight, since timeOfDay stays 0.
    value = EncodeDate(y, m, d) + timeOfDay;
    return true;
}

namespace {

// Walking day by day from a start date years back costs a step per day (and per
// repeat); every run up to yesterday lies behind `now` whatever the lists say, so
// the walk may as well begin yesterday at the start time. The start day itself is
// never tested against the lists, and the days after yesterday are the same either
// way, so the result does not change. A schedule that allows no day at all keeps
// its start as the (past) result, as the full walk would.
TDateTime skip_past_days(TDateTime start, const SCHE_ITEM& item, TDateTime now)
{
    const TDateTime yesterday = DateOf(now) - 1;
    if (DateOf(start) >= yesterday) return start;
    TDateTime probe = start;
    if (!next_schedule_day(probe, item)) return start;
    // The jump is made only when the first allowed day after start lies before yesterday;
    // otherwise the walk from start is already short.
    if (DateOf(probe) >= yesterday) return start;
    // Keeping the start's time of day gives every later day the same run time as the full walk.
    return yesterday + TimeOf(start);
}

}  // namespace

// Date and time default to the present moment, and until to 23:59:59, the last second of a day.
SCHE_ITEM::SCHE_ITEM() : date(Now()), time(date), until(EncodeTime(23, 59, 59)) {}

std::string get_running_module_path() { return program_file_path(); }

std::string get_running_module_folder() { return program_folder(); }

int64_t signed_seconds_between(TDateTime a, TDateTime b)
{
    // Truncation toward zero: 1,999 ms gives 1 second, 999 ms gives 0, and -1,500 ms gives -1.
    const int64_t ms = wholeMilliseconds(a) - wholeMilliseconds(b);
    const int64_t magnitude = (ms < 0 ? -ms : ms) / 1000;
    return a > b ? magnitude : -magnitude;
}

bool is_last_day_of_month(TDateTime d)
{
    const DateTimeParts p = DecodeDateTime(d);
    // Day 32 in monthdays stands for this case.
    return p.day == DaysInMonth(p.year, p.month);
}

bool step_repeat(TDateTime& t, const SCHE_ITEM& item)
{
    // The limit is the until time of day on t's own date, so repeats never cross into the next
    // day.
    const TDateTime limit = DateOf(t) + TimeOf(item.until);
    // Unit 1 means hours, anything else minutes: every = 10 with unit 0 gives 600 seconds; zero or
    // negative every gives no repeats.
    const int64_t step = static_cast<int64_t>(item.every) * (item.every_unit == 1 ? 3600 : 60);
    if (step <= 0) return false;
    const TDateTime candidate = addSeconds(t, step);
    // A repeat at, or less than a second from, the limit is refused: from 23:50:00 with a
    // 600-second step and until 23:59:59, the next step falls on the next day and ends the
    // repeats.
    if (signed_seconds_between(candidate, limit) >= 0) return false;
    t = candidate;
    return true;
}

bool next_schedule_day(TDateTime& t, const SCHE_ITEM& item)
{
    switch (item.type) {
    // Daily ignores the lists; once, startup delay and unknown codes have no next day, which ends
    // calc_next_run_time's walk.
    case kScheduleDaily: t = t + 1; return true;
    case kScheduleWeekly:
    case kScheduleMonthly: break;
    default: return false;
    }
    TDateTime day = t;
    // The cap ends a search that can never match, such as months ",4," with monthdays ",31,", and
    // returns false with t unchanged.
    for (int tries = 0; tries < kMaxDaySearch; ++tries) {
        day = day + 1;
        bool accepted = false;
        if (item.type == kScheduleWeekly) {
            // weekdays is searched for the single digit DayOfWeek returns, so the default
            // "2345671" accepts every day.
            accepted = contains(item.weekdays, std::to_string(DayOfWeek(day)));
        } else {
            const DateTimeParts p = DecodeDateTime(day);
            // months and monthdays are lists framed by commas, so searching ",1," cannot match 10,
            // 11 or 12.
            accepted = contains(item.months, "," + std::to_string(p.month) + ",") &&
                       (contains(item.monthdays, "," + std::to_string(p.day) + ",") ||
                        (contains(item.monthdays, ",32,") && is_last_day_of_month(day)));
        }
        if (accepted) {
            t = day;
            return true;
        }
    }
    return false;
}

bool calc_next_run_time(const SCHE_ITEM& item, TDateTime base, TDateTime now, TDateTime& next)
{
    TDateTime candidate = DateOf(item.date) + TimeOf(item.time);
    if (item.type == kScheduleStartupDelay)
        candidate = addSeconds(base, static_cast<int64_t>(item.delay) * (item.delay_unit == 1 ? 3600 : 60));
    else
        candidate = skip_past_days(candidate, item, now);
    for (;;) {
        if (signed_seconds_between(candidate, now) > 0) break;
        if (item.repeat) {
            const TDateTime first = candidate;
            bool found = false;
            // Repeats are tried within the candidate's day; if none lands after now, the walk
            // returns to that day's first run before moving on, so every day starts at the same
            // time.
            while (step_repeat(candidate, item)) {
                if (signed_seconds_between(candidate, now) > 0) {
                    found = true;
                    break;
                }
            }
            if (found) break;
            candidate = first;
        }
        // When no further day exists, the last candidate is kept even though it is past, which
        // callers read as no next run.
        if (!next_schedule_day(candidate, item)) break;
    }
    next = candidate;
    return true;
}

bool parse_date(const std::string& text, TDateTime& date)
{
    int y = 0, m = 0, d = 0;
    // Anything after the three numbers is ignored, so a date with a time still reads as the bare
    // date; other texts, such as a lone time, fall to parse_date_time.
    if (std::sscanf(text.c_str(), "%d-%d-%d", &y, &m, &d) == 3 ||
        std::sscanf(text.c_str(), "%d/%d/%d", &y, &m, &d) == 3) {
        // Numbers that form no date, such as month 13, throw rather than return false;
        // PraseSchedule catches it.
        date = encodeDateOrThrow(y, m, d);
        return true;
    }
    return parse_date_time(text, date);
}

bool PraseSchedule(int32_t jobid, const std::string& schedule, std::unique_ptr<SCHE_ITEM>& item, std::string& error)
{
    // An empty text fails without setting error.
    if (schedule.empty()) return false;
    auto built = std::make_unique<SCHE_ITEM>();
    try {
        pugi::xml_document doc;
        const pugi::xml_parse_result parsed = doc.load_string(schedule.c_str());
        if (!parsed) throw std::runtime_error(parsed.description());
        const pugi::xml_node root = doc.document_element();
        if (!root) throw std::runtime_error("No document element");

        built->jobid = jobid;
        // A missing element takes its default here; note that type defaults to 2, weekly, not to
        // the struct's daily.
        built->type = toInteger(xml_child_text(root, "type", "2"));
        const std::string date = xml_child_text(root, "date", "");
        // date, time and until default to empty text, which no parser accepts, so each must be
        // present.
        if (!parse_date(date, built->date)) throw std::runtime_error(format("Failed to prase date string :%s ", date));
        const std::string time = xml_child_text(root, "time", "");
        if (!parse_date_time(time, built->time))
            throw std::runtime_error(format("Failed to prase time string :%s ", time));
        built->delay = toInteger(xml_child_text(root, "delay", "10"));
        // Both units are fixed at minutes; the XML is not read for them.
        built->delay_unit = 0;
        built->weekdays = xml_child_text(root, "weekdays", "2345671");
        built->months = xml_child_text(root, "months", ",1,2,3,4,5,6,7,8,9,10,11,12,");
        built->monthdays = xml_child_text(root, "monthdays", ",1,");
        built->repeat = xml_child_text(root, "repeat", "0") == "1";
        built->every_unit = 0;
        built->every = toInteger(xml_child_text(root, "every", "10"));
        const std::string until = xml_child_text(root, "until", "");
        if (!parse_date_time(until, built->until))
            throw std::runtime_error(format("Failed to prase until string :%s ", until));
        // Only a pause text of exactly "1" disables the job.
        built->enabled = xml_child_text(root, "pause", "0") == "1" ? 0 : 1;
    } catch (const std::exception& e) {
        error = format("Failed to PraseSchedule schedule , error=%s", e.what());
        return false;
    }
    // The command is built and the item handed over only after a clean parse, so on failure the
    // caller's pointer is untouched.
    built->command = agent_command(get_running_module_folder(), jobid);
    built->command_line = agent_command_line(built->command);
    item = std::move(built);
    return true;
}

TDateTime get_next_run_time(const std::string& schedule, bool& paused, TDateTime now)
{
    TDateTime result = 0;
    std::unique_ptr<SCHE_ITEM> item;
    std::string error;
    // The parse error is dropped, and paused keeps its incoming value.
    if (!PraseSchedule(0, schedule, item, error)) return 0;
    paused = item->enabled == 0;
    if (!paused) calc_next_run_time(*item, 0, now, result);
    return result;
}

TDateTime get_next_run_time(const std::string& schedule, bool& paused)
{
    return get_next_run_time(schedule, paused, Now());
}

std::string next_run_time_text(TDateTime value) { return DateTimeText(value); }

std::string schedule_nextruntime_text(bool use_schedule, const std::string& schedule, TDateTime now)
{
    if (!use_schedule) return {};
    bool paused = false;
    const TDateTime next = get_next_run_time(schedule, paused, now);
    // Only a result at least two days after day zero is shown; a failed parse, a paused job or a
    // startup delay's result near day zero falls through.
    if (signed_seconds_between(next, 0) >= 2 * 86400) return next_run_time_text(next);
    return paused ? kNextRunPausedText : "";
}

std::string schedule_nextruntime_text(bool use_schedule, const std::string& schedule)
{
    return schedule_nextruntime_text(use_schedule, schedule, Now());
}
