/*
 * Checks the schedule functions against fixed dates: whole-second differences, last-day-of-month
 * and leap-year rules, date parsing, the next run each schedule type yields after a given moment,
 * the editor's next-run text, and the fields and error texts of PraseSchedule. It also checks that
 * very old start dates give the same answer as recent ones, about as fast. The helpers at, xml and
 * nextText turn readable text into a parsed schedule item and back into a readable next-run time.
 * Each table case can then be read as a schedule, a now and the expected answer.
 */
#include "schedule/schefunction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace {

// Accepts a full 'yyyy-mm-dd hh:nn:ss' text or a date alone. A text that fails to parse records a
// test failure naming it and yields 0.
TDateTime at(const char* text)
{
    TDateTime v = 0;
    EXPECT_TRUE(ParseDateTimeText(text, v)) << text;
    return v;
}

// Puts type, date and time first, then any extra elements, then the until element. Passing an
// empty `until` leaves that element out, which PraseSchedule reports as an error (see ErrorTexts).
std::string xml(const std::string& type, const std::string& date, const std::string& time,
                const std::string& extra = "", const std::string& until = "<until>23:59:59</until>")
{
    return "<?xml version=\"1.0\"?><schedule><type>" + type + "</type><date>" + date + "</date><time>" + time +
           "</time>" + extra + until + "</schedule>";
}

// Parses the schedule for job 7 and computes the next run after `now`, counting from `base`. A
// result that is not strictly after now comes back prefixed with 'none:', which is how the tables
// tell "no future run" from a real one. Example: a once schedule at 10:00, asked at exactly 10:00,
// returns 'none:2024-03-01 10:00:00'.
std::string nextText(const std::string& schedule, const char* now, TDateTime base = 0)
{
    std::unique_ptr<SCHE_ITEM> item;
    std::string error;
    EXPECT_TRUE(PraseSchedule(7, schedule, item, error)) << error;
    // A failed parse has already been reported; the marker keeps the comparison going instead of
    // dereferencing a null item.
    if (!item) return "<no item>";
    TDateTime next = 0;
    EXPECT_TRUE(calc_next_run_time(*item, base, at(now), next));
    return signed_seconds_between(next, at(now)) > 0 ? DateTimeText(next) : "none:" + DateTimeText(next);
}

// Gaps below one second count as 0 in either direction, and 1.4 s gives 1 or -1, so the result is
// truncated toward zero, not rounded or floored. Three whole days give 3 * 86400 = 259200.
TEST(ScheduleSeconds, SignedWholeSecondsTruncateTowardZero)
{
    const TDateTime t = at("2024-03-01 10:00:00");
    // One second as a fraction of a day, since TDateTime counts days.
    const TDateTime s = 1.0 / 86400;
    EXPECT_EQ(signed_seconds_between(t + 0.6 * s, t), 0);
    EXPECT_EQ(signed_seconds_between(t, t + 0.6 * s), 0);
    EXPECT_EQ(signed_seconds_between(t + 1.4 * s, t), 1);
    EXPECT_EQ(signed_seconds_between(t, t + 1.4 * s), -1);
    EXPECT_EQ(signed_seconds_between(t + 3, t), 3 * 86400);
}

// Covers the century rule: 1900 and 2100 are not leap years, so their 28 February is the last day
// of the month, while 2000 is a leap year, like 2024.
TEST(ScheduleDates, LastDayOfMonthAndLeapYears)
{
    struct Case {
        const char* day;
        bool last;
    } cases[] = {
        {"2024-02-29", true}, {"2024-02-28", false}, {"2023-02-28", true}, {"1900-02-28", true},  {"2100-02-28", true},
        {"2000-02-29", true}, {"2024-04-30", true},  {"2024-12-31", true}, {"2024-01-30", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_last_day_of_month(at(c.day)), c.last) << c.day;
}

// parse_date keeps only the date and accepts '/' as well as '-' and single-digit fields. It
// returns false for text without numbers, but throws for numbers that form no real date, such as
// month 13 or 29 February 1900.
TEST(ScheduleDates, ParseDateReadsThreeNumbersAndIgnoresTheRest)
{
    TDateTime d = 0;
    ASSERT_TRUE(parse_date("2024-02-29 13:14:15", d));
    EXPECT_EQ(DateTimeText(d), "2024-02-29 00:00:00");
    ASSERT_TRUE(parse_date("2024/2/29", d));
    EXPECT_EQ(DateTimeText(d), "2024-02-29 00:00:00");
    EXPECT_FALSE(parse_date("yesterday", d));
    EXPECT_THROW(parse_date("2024-13-01", d), std::exception);
    EXPECT_THROW(parse_date("1900-02-29", d), std::exception);
}

TEST(ScheduleNextRun, Table)
{
    // Repeats every 60 minutes: with a start of 08:00 and now 08:30, the table expects 09:00.
    const std::string repeat60 = "<repeat>1</repeat><every>60</every>";
    struct Case {
        const char* what;
        std::string schedule;
        const char* now;
        const char* expected;
    } cases[] = {
        {"once ahead", xml("0", "2024-03-01", "10:00:00"), "2024-03-01 09:00:00", "2024-03-01 10:00:00"},
        {"once passed by half a second", xml("0", "2024-03-01", "10:00:00"), "2024-03-01 10:00:00",
         "none:2024-03-01 10:00:00"},
        {"unknown type acts as once", xml("9", "2024-03-01", "10:00:00"), "2024-03-02 00:00:00",
         "none:2024-03-01 10:00:00"},
        {"daily repeat inside the day", xml("1", "2024-03-01", "08:00:00", repeat60, "<until>10:00:00</until>"),
         "2024-03-01 08:30:00", "2024-03-01 09:00:00"},
        {"daily repeat never reaches until", xml("1", "2024-03-01", "08:00:00", repeat60, "<until>10:00:00</until>"),
         "2024-03-01 09:30:00", "2024-03-02 08:00:00"},
        {"until before start: first run only", xml("1", "2024-03-01", "08:00:00", repeat60, "<until>07:00:00</until>"),
         "2024-03-01 07:00:00", "2024-03-01 08:00:00"},
        {"every 0 ends the repeats", xml("1", "2024-03-01", "08:00:00", "<repeat>1</repeat><every>0</every>"),
         "2024-03-05 12:00:00", "2024-03-06 08:00:00"},
        {"negative every ends the repeats", xml("1", "2024-03-01", "08:00:00", "<repeat>1</repeat><every>-5</every>"),
         "2024-03-05 12:00:00", "2024-03-06 08:00:00"},
        {"repeat yes is off", xml("1", "2024-03-01", "08:00:00", "<repeat>yes</repeat><every>60</every>"),
         "2024-03-01 08:30:00", "2024-03-02 08:00:00"},
        {"daily walked from a past start", xml("1", "2020-01-01", "23:30:00"), "2024-03-01 23:45:00",
         "2024-03-02 23:30:00"},
        // 2024-03-06 is a Wednesday.
        {"weekly weekend from the past", xml("2", "2024-01-03", "06:00:00", "<weekdays>17</weekdays>"),
         "2024-03-06 12:00:00", "2024-03-09 06:00:00"},
        {"weekly start day itself is not tested", xml("2", "2024-03-13", "06:00:00", "<weekdays>17</weekdays>"),
         "2024-03-06 12:00:00", "2024-03-13 06:00:00"},
        {"weekly after a future wednesday start", xml("2", "2024-03-13", "06:00:00", "<weekdays>17</weekdays>"),
         "2024-03-13 07:00:00", "2024-03-16 06:00:00"},
        {"weekly empty list never runs", xml("2", "2024-03-01", "06:00:00", "<weekdays></weekdays>"),
         "2024-03-06 12:00:00", "none:2024-03-01 06:00:00"},
        {"weekly without digits never runs", xml("2", "2024-03-01", "06:00:00", "<weekdays>89x</weekdays>"),
         "2024-03-06 12:00:00", "none:2024-03-01 06:00:00"},
        {"monthly last day in a leap february",
         xml("4", "2024-01-31", "01:00:00", "<months>,2,</months><monthdays>,32,</monthdays>"), "2024-02-01 00:00:00",
         "2024-02-29 01:00:00"},
        {"monthly last day, 2100 is no leap year",
         xml("4", "2100-01-31", "01:00:00", "<months>,2,</months><monthdays>,32,</monthdays>"), "2100-02-01 00:00:00",
         "2100-02-28 01:00:00"},
        {"monthly 29 feb waits for a leap year",
         xml("4", "2097-03-01", "01:00:00", "<months>,2,</months><monthdays>,29,</monthdays>"), "2097-03-02 00:00:00",
         "2104-02-29 01:00:00"},
        {"monthly 31 in short months never runs",
         xml("4", "2024-01-01", "01:00:00", "<months>,4,6,9,11,</months><monthdays>,31,</monthdays>"),
         "2024-01-02 00:00:00", "none:2024-01-01 01:00:00"},
        {"monthly ,1, is not ,11,",
         xml("4", "2024-01-05", "01:00:00", "<months>,1,2,</months><monthdays>,11,</monthdays>"), "2024-01-05 02:00:00",
         "2024-01-11 01:00:00"},
        {"monthly with repeats",
         xml("4", "2024-01-15", "01:00:00", "<monthdays>,15,</monthdays>" + repeat60, "<until>03:00:00</until>"),
         "2024-01-15 01:30:00", "2024-01-15 02:00:00"},
        {"monthly default months and days", xml("4", "2024-01-15", "01:00:00"), "2024-01-15 02:00:00",
         "2024-02-01 01:00:00"},
    };
    // Each case parses with base 0. With until 10:00 and hourly repeats the 10:00 run is not made,
    // so 09:30 leads to the next day's 08:00. An every of 0 or below, or repeat 'yes', leaves only
    // each day's first run. Monthday 32 gives the month's last day. 29 February asked from 2097
    // waits until 2104, because 2100 is skipped. A weekly start in the future is returned as it
    // is, without testing its weekday.
    for (const Case& c : cases) EXPECT_EQ(nextText(c.schedule, c.now), c.expected) << c.what;
}

TEST(ScheduleNextRun, StartupDelayCountsFromTheBase)
{
    const std::string schedule = xml("3", "2024-01-01", "00:00:00", "<delay>10</delay>");
    // Type 3 counts its delay in minutes from the base: base 11:55 plus 10 gives 12:05, five
    // minutes after now.
    EXPECT_EQ(nextText(schedule, "2024-03-01 12:00:00", at("2024-03-01 11:55:00")), "2024-03-01 12:05:00");
    // The editors pass base 0: no usable next run, so the empty text is stored.
    EXPECT_EQ(schedule_nextruntime_text(true, schedule, at("2024-03-01 12:00:00")), "");
}

TEST(ScheduleNextRun, EditorTextForUnscheduledPausedAndBrokenJobs)
{
    const TDateTime now = at("2024-03-01 09:00:00");
    const std::string daily = xml("1", "2024-03-01", "10:00:00");
    EXPECT_EQ(schedule_nextruntime_text(true, daily, now), "2024-03-01 10:00:00");
    EXPECT_EQ(schedule_nextruntime_text(false, daily, now), "");
    // Only a pause of exactly 1 pauses; 'yes' is read as not paused, just as with repeat.
    EXPECT_EQ(schedule_nextruntime_text(true, xml("1", "2024-03-01", "10:00:00", "<pause>1</pause>"), now), "Paused");
    EXPECT_EQ(schedule_nextruntime_text(true, xml("1", "2024-03-01", "10:00:00", "<pause>yes</pause>"), now),
              "2024-03-01 10:00:00");
    // A schedule that fails to parse gives the empty text rather than an error.
    EXPECT_EQ(schedule_nextruntime_text(true, "<schedule><pause>1</pause></schedule>", now), "");
    // A once run already in the past is still shown as its own time, not emptied.
    EXPECT_EQ(schedule_nextruntime_text(true, xml("0", "2024-02-01", "10:00:00"), now), "2024-02-01 10:00:00");
    bool paused = true;
    // An empty schedule gives 0 and leaves `paused` unwritten.
    EXPECT_EQ(get_next_run_time("", paused, now), 0);
    EXPECT_TRUE(paused);  // left as the caller set it
}

TEST(ScheduleParse, ItemFieldsDefaultsAndCommand)
{
    std::unique_ptr<SCHE_ITEM> item;
    std::string error;
    // The root element's name is not checked and unknown elements are skipped. Of two every
    // elements the first is kept, and an until without seconds is accepted.
    ASSERT_TRUE(PraseSchedule(42,
                              "<anything><date>2024-05-06</date><time>07:08:09</time><until>22:00</until>"
                              "<every>15</every><every>99</every><x/></anything>",
                              item, error))
        << error;
    EXPECT_EQ(item->jobid, 42);
    // With no type element the item is weekly, with delay 10, all seven weekdays, every month, day
    // 1 and repeat off.
    EXPECT_EQ(item->type, kScheduleWeekly);
    EXPECT_EQ(DateTimeText(item->date), "2024-05-06 00:00:00");
    EXPECT_EQ(FormatDateTime("hh:nn:ss", item->time), "07:08:09");
    EXPECT_EQ(FormatDateTime("hh:nn:ss", item->until), "22:00:00");
    EXPECT_EQ(item->delay, 10);
    EXPECT_EQ(item->every, 15);
    EXPECT_EQ(item->weekdays, "2345671");
    EXPECT_EQ(item->months, ",1,2,3,4,5,6,7,8,9,10,11,12,");
    EXPECT_EQ(item->monthdays, ",1,");
    EXPECT_FALSE(item->repeat);
    EXPECT_EQ(item->enabled, 1);
    EXPECT_EQ(item->next_run, 0);
    EXPECT_EQ(item->timer, nullptr);
    // The command runs the runner program from the running module's folder with 'jobid=<id>' as
    // its one argument; command_line quotes that argument.
    const std::string agent = get_running_module_folder() + "HalvoraRunner";
    ASSERT_EQ(item->command.size(), 2u);
    EXPECT_EQ(item->command[0], agent);
    EXPECT_EQ(item->command[1], "jobid=42");
    EXPECT_EQ(item->command_line, agent + " \"jobid=42\"");
}

TEST(ScheduleParse, ErrorTexts)
{
    // Every parse error is this prefix plus the failing element's message. Messages keep a
    // trailing space after the offending text, and a missing until shows an empty text.
    const std::string prefix = "Failed to PraseSchedule schedule , error=";
    struct Case {
        const char* what;
        std::string schedule;
        std::string error;
    } cases[] = {
        {"no until", "<schedule><date>2024-01-01</date><time>10:00:00</time></schedule>",
         prefix + "Failed to prase until string : "},
        {"letters for a date", xml("1", "someday", "10:00:00"), prefix + "Failed to prase date string :someday "},
        {"month 13", xml("1", "2024-13-01", "10:00:00"), prefix + "Invalid argument to date encode"},
        {"bad time", xml("1", "2024-01-01", "25:00:00"), prefix + "Failed to prase time string :25:00:00 "},
        {"bad until", xml("1", "2024-01-01", "10:00:00", "", "<until>late</until>"),
         prefix + "Failed to prase until string :late "},
        {"type no integer", xml("daily", "2024-01-01", "10:00:00"), prefix + "'daily' is not a valid integer value"},
        {"every no integer", xml("1", "2024-01-01", "10:00:00", "<every>1.5</every>"),
         prefix + "'1.5' is not a valid integer value"},
        {"first failing element decides", xml("x", "bad", "bad", "", "<until>bad</until>"),
         prefix + "'x' is not a valid integer value"},
        {"date before time", xml("1", "bad", "bad"), prefix + "Failed to prase date string :bad "},
        {"percent kept", xml("1", "%s%d", "10:00:00"), prefix + "Failed to prase date string :%s%d "},
    };
    // Elements are checked in document order and the first failure wins: type before date, and
    // date before time. The offending text goes into the message verbatim, '%' included, and a
    // failed parse leaves the item null.
    for (const Case& c : cases) {
        std::unique_ptr<SCHE_ITEM> item;
        std::string error;
        EXPECT_FALSE(PraseSchedule(1, c.schedule, item, error)) << c.what;
        EXPECT_EQ(item, nullptr) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
    std::unique_ptr<SCHE_ITEM> item;
    std::string error = "untouched";
    // Empty input fails without setting error, while XML that is cut short does set a message
    // after the prefix.
    EXPECT_FALSE(PraseSchedule(1, "", item, error));
    EXPECT_EQ(error, "untouched");
    EXPECT_FALSE(PraseSchedule(1, "<schedule><date>", item, error));
    EXPECT_EQ(error.rfind(prefix, 0), 0u) << error;
    EXPECT_GT(error.size(), prefix.size());
}

// Ten years of one-minute steps is about five million candidate times; the answer is the next
// whole minute after 12:00:30.
TEST(ScheduleNextRun, LongHistoryWithSmallStepsStillEnds)
{
    // Ten years of one-minute repeats: a long but finite walk.
    EXPECT_EQ(nextText(xml("1", "2014-03-01", "00:00:00", "<repeat>1</repeat><every>1</every>"), "2024-03-01 12:00:30"),
              "2024-03-01 12:01:00");
}

TEST(ScheduleNextRun, AnAncientStartComputesAsFastAndAsRightAsLastWeeks)
{
    const std::string every_minute = "<repeat>1</repeat><every>1</every>";
    // The walk without repeats first: walked day by day it fails at once, where the
    // walks with repeats would take minutes.
    const struct {
        const char* what;
        std::string type, time, extra, now;
    } cases[] = {
        {"daily, first run of the day ahead", "1", "23:30:00", "", "2024-03-06 12:00:00"},
        {"daily, repeat every minute", "1", "00:00:00", every_minute, "2024-03-06 12:00:30"},
        {"weekly weekend", "2", "06:00:00", "<weekdays>17</weekdays>" + every_minute, "2024-03-06 12:00:00"},
        {"monthly last day of february", "4", "01:00:00", "<months>,2,</months><monthdays>,32,</monthdays>",
         "2024-03-06 12:00:00"},
        {"monthly 29 february", "4", "01:00:00", "<months>,2,</months><monthdays>,29,</monthdays>",
         "2024-03-06 12:00:00"},
    };
    using Clock = std::chrono::steady_clock;
    // Runs one computation and keeps the shortest time seen in `best`, so a single run slowed by
    // the machine does not count.
    const auto timed = [](const std::string& schedule, const char* now, Clock::duration& best) {
        const auto started = Clock::now();
        std::string next = nextText(schedule, now);
        best = std::min(best, Clock::now() - started);
        return next;
    };
    for (const auto& c : cases) {
        // Day by day from year 1 took seconds; from yesterday the walk takes no longer
        // than last week's, timed in turn with it, best of a few runs, so that a busy
        // machine slows both alike.
        auto recent_took = Clock::duration::max(), ancient_took = Clock::duration::max();
        std::string recent, ancient;
        // Recent and ancient runs alternate within one loop so that both see the same load; each
        // keeps its best of ten.
        for (int run = 0; run < 10; ++run) {
            recent = timed(xml(c.type, "2024-02-28", c.time, c.extra), c.now.c_str(), recent_took);
            ancient = timed(xml(c.type, "0001-01-01", c.time, c.extra), c.now.c_str(), ancient_took);
        }
        // Both starts must give the same result, and it must lie in the future.
        EXPECT_EQ(ancient, recent) << c.what;
        EXPECT_EQ(recent.rfind("none:", 0), std::string::npos) << c.what;
        // The start two thousand years earlier may take at most ten times as long as the recent
        // one.
        EXPECT_LT(ancient_took, 10 * recent_took)
            << c.what << ": " << std::chrono::duration_cast<std::chrono::microseconds>(ancient_took).count()
            << " us, last week's " << std::chrono::duration_cast<std::chrono::microseconds>(recent_took).count()
            << " us";
        // Stops after the first failing case, so a slow walk is not repeated for the remaining
        // cases.
        if (HasFailure()) return;
    }
    // A schedule that allows no day keeps its start as its (past) result.
    EXPECT_EQ(nextText(xml("2", "2001-01-01", "06:00:00", "<weekdays></weekdays>"), "2024-03-06 12:00:00"),
              "none:2001-01-01 06:00:00");
}

}  // namespace
