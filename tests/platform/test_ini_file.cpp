/*
 * Checks TIniFile against files written byte for byte. Lookups ignore the case of section and key
 * names. Writes change only their own lines, keeping comments, other sections and the key's
 * spelling in the file. A value that cannot be read as an int falls back to the default.
 */
#include "platform/ini_file.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace halvora::test;

TEST(IniFile, ReadsLikeWindows)
{
    TempDir dir;
    writeFile(dir.file("a.ini"),
              "; comment=1\r\n[Report]\r\nPure=0\r\n  period = 30  \r\nunit=x\r\nhex=0x10\r\ndollar=$1F\r\n"
              "quoted=\"a b\"\r\nneg=-5\r\nbig=99999999999\r\n\r\n[view]\nstatusbar=1\n");
    TIniFile ini(dir.file("a.ini"));
    struct Case {
        const char *section, *key;
        int def, expected;
    } ints[] = {
        {"report", "PERIOD", 60, 30}, {"REPORT", "unit", 2, 2},      {"report", "hex", 0, 16},
        {"report", "dollar", 0, 31},  {"report", "neg", 0, -5},      {"report", "big", 7, 7},
        {"report", "missing", 9, 9},  {"nosection", "period", 4, 4}, {"", "comment", 3, 3},
    };
    // unit=x is not a number and big does not fit an int, so both give the default. hex is read
    // from both the 0x and $ forms, and the commented line before any section is not a key.
    for (const auto& c : ints) EXPECT_EQ(ini.ReadInteger(c.section, c.key, c.def), c.expected) << c.key;
    EXPECT_FALSE(ini.ReadBool("report", "pure", true));
    EXPECT_TRUE(ini.ReadBool("VIEW", "StatusBar", false));
    EXPECT_TRUE(ini.ReadBool("view", "toolbar", true));
    EXPECT_EQ(ini.ReadString("report", "quoted", ""), "a b");
    EXPECT_TRUE(ini.ValueExists("Report", "UNIT"));
    EXPECT_FALSE(TIniFile(dir.file("none.ini")).ValueExists("report", "unit"));
}

TEST(IniFile, WritesKeepTheRestOfTheFile)
{
    TempDir dir;
    writeFile(dir.file("a.ini"), "; keep me\r\n[report]\r\nperiod=30\r\n\r\n[Skin]\r\nhue=0\r\n");
    TIniFile ini(dir.file("a.ini"));
    ASSERT_TRUE(ini.WriteInteger("REPORT", "Period", 7));
    ASSERT_TRUE(ini.WriteBool("report", "pure", false));
    // Line breaks are removed from a written value, so it stays one line and cannot start a
    // section.
    ASSERT_TRUE(ini.WriteString("upgrade", "lastcheck", "evil\r\n[report]\r\nperiod=1"));
    // The new key goes after the last key of its section, before the blank line, and an unknown
    // section is added at the end.
    EXPECT_EQ(readFile(dir.file("a.ini")), "; keep me\r\n[report]\r\nperiod=7\r\npure=0\r\n\r\n[Skin]\r\nhue=0\r\n"
                                           "[upgrade]\r\nlastcheck=evil[report]period=1\r\n");
    TIniFile again(dir.file("a.ini"));
    EXPECT_EQ(again.ReadInteger("report", "period", 0), 7);
    EXPECT_FALSE(again.ReadBool("report", "pure", true));
}

TEST(IniFile, FailedWriteChangesNothing)
{
    TempDir dir;
    std::filesystem::create_directory(dir.file("a.ini"));  // a folder where the file should be
    TIniFile ini(dir.file("a.ini"));
    EXPECT_FALSE(ini.WriteInteger("report", "period", 5));
    EXPECT_FALSE(ini.ValueExists("report", "period"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("a.ini")));
    // The folder is the only entry left, so the failed write left no other file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}
