/*
 * Converts between TDateTime, a day count from 1899-12-30 with the time of day as its fraction,
 * and calendar parts, Unix times and text. Calendar arithmetic runs through daysFromCivil and
 * civilFromDays, which count days from 1970-01-01, and kEpochOffset shifts between the two
 * origins. Decoding rounds to whole milliseconds first. The Unix conversions go through
 * localtime_r and mktime, so they follow the process's local time zone.
 */
#include "platform/datetime.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

constexpr double kMsPerDay = 86400000.0;

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
constexpr int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the end of its year.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the year from March 1: March 1 gives 0, January 1 gives (153 * 10 + 2) / 5 = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 shifts day 0 to 1970-01-01; for that date y becomes 1969, era 4, doe 135080, and 4 *
    // 146097 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civilFromDays(int64_t z, int& y, int& m, int& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

// Equal to -25569, so EncodeDate(1970, 1, 1) is 25569.
constexpr int64_t kEpochOffset = daysFromCivil(1899, 12, 30);  // negative: days 1970 -> 1899

std::string pad(int value, int width)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*d", width, value);
    return buf;
}

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool IsValidDate(int year, int month, int day)
{
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

TDateTime EncodeDate(int year, int month, int day)
{
    return static_cast<double>(daysFromCivil(year, month, day) - kEpochOffset);
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond)
{
    // Example: 12:00 gives 43200000 / 86400000 = 0.5.
    return (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond) / kMsPerDay;
}

TDateTime EncodeDateTime(const DateTimeParts& p)
{
    return EncodeDate(p.year, p.month, p.day) + EncodeTime(p.hour, p.minute, p.second, p.millisecond);
}

DateTimeParts DecodeDateTime(TDateTime value)
{
    // Round to whole milliseconds first so 23:59:59.9999 does not become 24:00.
    const int64_t totalMs = static_cast<int64_t>(std::llround(value * kMsPerDay));
    int64_t days = totalMs / 86400000;
    int64_t ms = totalMs % 86400000;
    // Division truncates toward zero: -0.25 gives -21600000 ms, moved to 64800000 ms of day -1,
    // which is 1899-12-29 18:00.
    if (ms < 0) {
        ms += 86400000;
        --days;
    }
    DateTimeParts p;
    civilFromDays(days + kEpochOffset, p.year, p.month, p.day);
    p.hour = static_cast<int>(ms / 3600000);
    p.minute = static_cast<int>(ms / 60000 % 60);
    p.second = static_cast<int>(ms / 1000 % 60);
    p.millisecond = static_cast<int>(ms % 1000);
    return p;
}

int DayOfWeek(TDateTime value)
{
    // 1899-12-30 was a Saturday (7).
    const int64_t days = static_cast<int64_t>(std::floor(value));
    // Day 0 gives 6 % 7 + 1 = 7 and day 1 gives 1; the added 7 keeps negative days in range, so
    // day -1 gives 6.
    return static_cast<int>(((days + 6) % 7 + 7) % 7) + 1;
}

TDateTime DateOf(TDateTime value) { return std::floor(value); }
// floor keeps the fraction positive for negative values: -0.25 gives 0.75.
TDateTime TimeOf(TDateTime value) { return value - std::floor(value); }

TDateTime DateTimeFromUnix(std::time_t t)
{
    std::tm tm{};
    localtime_r(&t, &tm);
    return EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) + EncodeTime(tm.tm_hour, tm.tm_min, tm.tm_sec);
}

std::time_t UnixFromDateTime(TDateTime value)
{
    const DateTimeParts p = DecodeDateTime(value);
    std::tm tm{};
    tm.tm_year = p.year - 1900;
    tm.tm_mon = p.month - 1;
    tm.tm_mday = p.day;
    tm.tm_hour = p.hour;
    tm.tm_min = p.minute;
    tm.tm_sec = p.second;
    // -1 lets mktime decide whether daylight saving applies; milliseconds are dropped.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

TDateTime Now()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    return DateTimeFromUnix(t) + static_cast<double>(ms) / kMsPerDay;
}

std::string FormatDateTime(const std::string& pattern, TDateTime value)
{
    const DateTimeParts p = DecodeDateTime(value);
    std::string out;
    bool afterHour = false;
    size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        // Setting bit 0x20 lower-cases letters, so a run such as "YYyy" or "Mm" counts as one
        // field.
        const char lc = static_cast<char>(c | 0x20);
        size_t run = 1;
        while (i + run < pattern.size() && (pattern[i + run] | 0x20) == lc) ++run;
        switch (lc) {
        // Three or more y give four digits; one or two give the last two digits, so 2024 gives
        // "24".
        case 'y': out += run >= 3 ? pad(p.year, 4) : pad(p.year % 100, 2); break;
        case 'm':
            // An m right after an h field, with only other characters between, is minutes: "hh:mm"
            // gives minutes, "yyyy-mm" the month.
            if (afterHour)
                out += run >= 2 ? pad(p.minute, 2) : std::to_string(p.minute);
            else
                out += run >= 2 ? pad(p.month, 2) : std::to_string(p.month);
            break;
        case 'd': out += run >= 2 ? pad(p.day, 2) : std::to_string(p.day); break;
        case 'h':
            out += run >= 2 ? pad(p.hour, 2) : std::to_string(p.hour);
            afterHour = true;
            i += run;
            continue;
        case 'n': out += run >= 2 ? pad(p.minute, 2) : std::to_string(p.minute); break;
        case 's': out += run >= 2 ? pad(p.second, 2) : std::to_string(p.second); break;
        case 'z': out += run >= 3 ? pad(p.millisecond, 3) : std::to_string(p.millisecond); break;
        default:
            out.append(run, c);
            i += run;
            continue;  // separators keep the "after an hour" state
        }
        // Any other field ends the hour context, so in "hh:nn:mm" the final mm is the month.
        afterHour = false;
        i += run;
    }
    return out;
}

// Example: 25569.5 gives "1970-01-01 12:00:00".
std::string DateTimeText(TDateTime value) { return FormatDateTime("yyyy-mm-dd hh:nn:ss", value); }

bool ParseDateTimeText(const std::string& text, TDateTime& value)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    int consumed = 0;
    if (text.size() == 10) {
        // %n counts the characters read, so the whole text must match the pattern.
        if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &consumed) != 3 || consumed != 10) return false;
    } else if (text.size() == 19) {
        if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &consumed) != 6 ||
            consumed != 19)
            return false;
    } else {
        return false;
    }
    // IsValidDate rejects dates such as 2023-02-29; the time fields are range-checked separately.
    if (!IsValidDate(y, mo, d) || h > 23 || mi > 59 || s > 59 || h < 0 || mi < 0 || s < 0) return false;
    value = EncodeDate(y, mo, d) + EncodeTime(h, mi, s);
    return true;
}
