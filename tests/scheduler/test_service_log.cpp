/*
 * Checks the service log that CFileLog writes under the test data folder. The first test covers
 * the Begin and End banners around each log's life and the form of an entry line. The second
 * covers when a file over CAgentFileLog::kMaxSize is emptied: once when the log opens, then at
 * most once per 101 lines.
 */
#include "scheduler/service_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>

#include "support/test_support.h"

namespace {

using namespace halvora::test;

long long sizeOf(const std::string& path)
{
    struct stat st {};
    // Gives -1 when stat fails, so a missing file fails the EXPECT_GT checks but still passes
    // EXPECT_LT.
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

void growBeyondLimit(const std::string& path)
{
    std::ofstream out(path, std::ios::app | std::ios::binary);
    // Appends one byte more than the limit, so the file is over it whatever it already held.
    out << std::string(CAgentFileLog::kMaxSize + 1, 'x');
}

TEST(ServiceLog, BannersEntriesAndPercentSigns)
{
    ScopedDataFolder data;
    const std::string path = data.dataFolder() + "Log/HalvoraClock.log";
    {
        CFileLog log;
        EXPECT_EQ(log.Path(), path);
        // The text holds printf directives that the regex expects verbatim, so Entry must not use
        // it as a format; only the base name "x.cpp" of the path shows in the line.
        log.Entry("/src/scheduler/x.cpp", 12, "<schedule>100%s %d</schedule>");
    }
    // The log was destroyed at the end of the inner scope, so its End banner is already in the
    // file.
    const std::string text = readFile(path);
    const std::regex form(
        "-{28}Begin\\[ \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\]-{29}\n"
        "\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\]\\[x\\.cpp, 12\\] : <schedule>100%s %d</schedule>\n"
        "-{28}End\\[ \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\]-{29}\n");
    EXPECT_TRUE(std::regex_match(text, form)) << text;
}

TEST(ServiceLog, OverSizeFileIsEmptiedAtStartAndTestedOnceEvery101Lines)
{
    ScopedDataFolder data;
    const std::string path = data.dataFolder() + "Log/HalvoraClock.log";
    writeFile(path, std::string(CAgentFileLog::kMaxSize + 1, 'x'));
    CFileLog log;
    // rfind at position 0 tests that the file now begins with the banner, so the oversized
    // contents were dropped when the log opened.
    EXPECT_EQ(readFile(path).rfind("----------------------------Begin[ ", 0), 0u);

    for (int i = 0; i < 100; ++i) log.Entry(__FILE__, __LINE__, "line");  // 101 lines with the banner
    growBeyondLimit(path);
    log.Entry(__FILE__, __LINE__, "tested before this one");
    // The size test ran before the 102nd line was written, emptying the file.
    EXPECT_LT(sizeOf(path), 1000);

    // The count restarted: the next 100 lines go out without a test.
    growBeyondLimit(path);
    for (int i = 0; i < 100; ++i) log.Entry(__FILE__, __LINE__, "line");
    EXPECT_GT(sizeOf(path), CAgentFileLog::kMaxSize);
    log.Entry(__FILE__, __LINE__, "tested again");
    EXPECT_LT(sizeOf(path), 1000);

    // A test that finds the file small also restarts the count.
    for (int i = 0; i < 101; ++i) log.Entry(__FILE__, __LINE__, "line");
    growBeyondLimit(path);
    // The test at the 101st line above found the file small and restarted the count, so this first
    // line of the new count goes out unchecked.
    log.Entry(__FILE__, __LINE__, "not tested");
    EXPECT_GT(sizeOf(path), CAgentFileLog::kMaxSize);
}

}  // namespace
