/*
 * Checks the report retention helpers: reading the [Report] settings from an ini file, turning a
 * unit and a period into a cutoff time and its text, and sweeping a folder for files older than a
 * cutoff. The sweep tests set file times back with utime, so a file's age alone decides whether it
 * goes. They pass a sink that receives each logged line with its level, and the last test hands in
 * a stop event that this sink sets itself.
 */
#include "agent/report_retention.h"
#include "platform/stop_event.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utime.h>

using namespace halvora::test;

TEST(ReportRetention, SettingsFromTheIniFile)
{
    TempDir dir;
    // With no ini file the defaults come back: pure on, and 60 of unit 2, which the cutoff table
    // below shows is day(s).
    TReportSettings none = read_report_settings(dir.file("Halvora.ini"));
    EXPECT_TRUE(none.pure);
    EXPECT_EQ(none.period, 60);
    EXPECT_EQ(none.unit, 2);
    // The keys differ in case from one another and the lines end in CRLF, yet all three values are
    // read.
    writeFile(dir.file("Halvora.ini"), "[Report]\r\nPure=0\r\nperiod=3\r\nUNIT=4\r\n");
    TReportSettings s = read_report_settings(dir.file("Halvora.ini"));
    EXPECT_FALSE(s.pure);
    EXPECT_EQ(s.period, 3);
    EXPECT_EQ(s.unit, 4);
}

TEST(ReportRetention, CutoffByUnit)
{
    // A fixed instant on the 31st makes every cutoff exact and sends month steps into shorter
    // months.
    TDateTime now = EncodeDateTime({2024, 3, 31, 10, 20, 30});
    // Traced from now: unit 4 with period 1 lands on 2024-02-29 and with period 13 on 2023-02-28,
    // the day cut to the month's last. Units outside 0 to 4 give no text, and a period of 0 or
    // less fails but keeps its unit text; every failing case still leaves the cutoff at now.
    struct Case {
        int unit, period;
        bool ok;
        const char* text;
        const char* cutoff;
    } cases[] = {
        {0, 30, true, "minute(s)", "2024-03-31 09:50:30"}, {1, 2, true, "hour(s)", "2024-03-31 08:20:30"},
        {2, 60, true, "day(s)", "2024-01-31 10:20:30"},    {3, 1, true, "week(s)", "2024-03-24 10:20:30"},
        {4, 1, true, "month(s)", "2024-02-29 10:20:30"},   {4, 13, true, "month(s)", "2023-02-28 10:20:30"},
        {5, 1, false, "", "2024-03-31 10:20:30"},          {-1, 1, false, "", "2024-03-31 10:20:30"},
        {2, 0, false, "day(s)", "2024-03-31 10:20:30"},    {2, -5, false, "day(s)", "2024-03-31 10:20:30"},
    };
    for (const auto& c : cases) {
        // Starting at 0 shows that even a failing call writes now into the cutoff.
        TDateTime cutoff = 0;
        std::string text;
        EXPECT_EQ(report_cutoff(c.unit, c.period, now, cutoff, text), c.ok) << c.unit << " " << c.period;
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(DateTimeText(cutoff), c.cutoff) << c.unit << " " << c.period;
    }
}

TEST(ReportRetention, SweepDeletesOnlyOldFiles)
{
    TempDir dir;
    std::string folder = dir.path() + "/";
    // Sets both access and modification time secondsAgo back; the ASSERT inside the lambda only
    // returns from the lambda.
    auto age = [&](const std::string& name, time_t secondsAgo) {
        utimbuf t{time(nullptr) - secondsAgo, time(nullptr) - secondsAgo};
        ASSERT_EQ(utime((folder + name).c_str(), &t), 0);
    };
    writeFile(folder + "old_[2020_01_01_00_00_00].log", "x");
    writeFile(folder + "left_[2020_01_01_00_00_00].txt", "x");
    writeFile(folder + "new.log", "x");
    // A directory named like a log and just as old must survive with its contents: only files are
    // deleted.
    std::filesystem::create_directories(folder + "old_dir.log/inner");
    age("old_[2020_01_01_00_00_00].log", 3 * 86400);
    age("left_[2020_01_01_00_00_00].txt", 3 * 86400);
    age("old_dir.log", 3 * 86400);
    std::vector<std::pair<int, std::string>> lines;
    // A cutoff one second back: the three-day-old files fall before it and new.log does not. The
    // .txt file goes as well, so the count is 2, each deletion logged at level 1.
    int n = sweep_report_folder(folder, Now() - 1,
                                [&](int level, const std::string& text) { lines.emplace_back(level, text); });
    EXPECT_EQ(n, 2);
    EXPECT_EQ(lines.size(), 2u);
    for (const auto& l : lines) EXPECT_EQ(l.first, 1) << l.second;
    EXPECT_TRUE(fileExists(folder + "new.log"));
    EXPECT_TRUE(std::filesystem::is_directory(folder + "old_dir.log/inner"));
    EXPECT_FALSE(fileExists(folder + "old_[2020_01_01_00_00_00].log"));
    // A folder that does not exist gives -1 rather than a count.
    EXPECT_EQ(sweep_report_folder(folder + "missing/", Now(), [](int, const std::string&) {}), -1);
}

// A stop ends the sweep between two files: one heard after the first file leaves all
// the others, and one set before it begins deletes nothing.
TEST(ReportRetention, SweepEndsAtAStop)
{
    TempDir dir;
    const std::string folder = dir.path() + "/";
    const time_t old = time(nullptr) - 3 * 86400;
    for (int i = 0; i < 5; ++i) {
        const std::string name = folder + "old_" + std::to_string(i) + ".log";
        writeFile(name, "x");
        utimbuf t{old, old};
        ASSERT_EQ(utime(name.c_str(), &t), 0);
    }
    TStopEvent stop;
    int lines = 0;
    // The sink sets the stop while the first deletion is logged, so the sweep returns 1 and four
    // files remain.
    EXPECT_EQ(sweep_report_folder(
                  folder, Now() - 1,
                  [&](int, const std::string&) {
                      ++lines;
                      stop.set();
                  },
                  &stop),
              1);
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(filesStartingWith(folder, "old_").size(), 4u);
    // The stop stays set, so a second sweep returns 0 before it deletes anything.
    EXPECT_EQ(sweep_report_folder(
                  folder, Now() - 1, [&](int, const std::string&) { ++lines; }, &stop),
              0);
    EXPECT_EQ(filesStartingWith(folder, "old_").size(), 4u);
}
