/*
 * Checks the date-time helpers against known values, text forms, weekday numbers and a round trip
 * through Unix time. A date is a count of days from 1899-12-30, and the time of day is the
 * fraction added to it.
 */
#include "platform/datetime.h"

#include <gtest/gtest.h>

TEST(DateTime, KnownDaysSinceEpoch)
{
    struct Case {
        int y, m, d;
        double days;
    } cases[] = {{1899, 12, 30, 0}, {1900, 1, 1, 2}, {1900, 3, 1, 61}, {2000, 1, 1, 36526}, {2020, 4, 4, 43925}};
    // 1900 is not a leap year here: 1900-01-01 is day 2, and adding 31 January and 28 February
    // days gives 61 for 1 March.
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(EncodeDate(c.y, c.m, c.d), c.days) << c.y << "-" << c.m;
}

TEST(DateTime, FormatsAndParsesTheCatalogueForm)
{
    const TDateTime t = EncodeDate(2020, 4, 4) + EncodeTime(10, 20, 30);
    EXPECT_EQ(DateTimeText(t), "2020-04-04 10:20:30");
    // In this format the second mm, after hh, is read as minutes, like nn in the next one.
    EXPECT_EQ(FormatDateTime("yyyy_mm_dd_hh_mm_ss", t), "2020_04_04_10_20_30");
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd-hh-nn-ss", t), "2020-04-04-10-20-30");
    TDateTime back = 0;
    ASSERT_TRUE(ParseDateTimeText("2020-04-04 10:20:30", back));
    EXPECT_EQ(DateTimeText(back), "2020-04-04 10:20:30");
    for (const char* bad : {"", "2020-02-30 00:00:00", "2020-04-04 24:00:00", "2020-4-4 1:2:3", "garbage"})
        EXPECT_FALSE(ParseDateTimeText(bad, back)) << bad;
}

TEST(DateTime, EndOfDayDoesNotRollOver)
{
    const TDateTime t = EncodeDate(2021, 12, 31) + EncodeTime(23, 59, 59, 999);
    EXPECT_EQ(DateTimeText(t), "2021-12-31 23:59:59");
}

TEST(DateTime, WeekdaysAndLeapYears)
{
    EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 30)), 7);  // Saturday
    EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 13)), 1);  // Sunday
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_FALSE(IsLeapYear(2100));
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_EQ(DaysInMonth(2024, 2), 29);
}

TEST(DateTime, UnixRoundTripInLocalTime)
{
    const std::time_t t = 1700000000;
    EXPECT_EQ(UnixFromDateTime(DateTimeFromUnix(t)), t);
}
