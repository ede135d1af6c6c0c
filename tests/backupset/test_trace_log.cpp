/*
 * Tests the per-program trace log: its Begin and End banners, the timestamped [file, line] prefix,
 * appending across runs, the size limit, staying silent when no file can be made, and many
 * concurrent writers. The last test runs this same binary again with --writer, so main hands
 * control to childWriter and each child appends to the same named log as the parent. Every test
 * first sets up a ScopedDataFolder, because the log's path is built under that data folder.
 */
#include "backupset/trace_log.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/data_folder.h"
#include "platform/program_path.h"
#include "support/test_support.h"

using namespace halvora::test;

extern char** environ;

namespace {

// Matches a date and time written as digits: a four-digit year, then dash-separated fields, a
// space and colon-separated fields.
const std::string kTime = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)";
// Begin has 28 dashes, "Begin(", 19 time characters, ")" and 29 dashes, making 83 characters. End
// adds two more trailing dashes (31) because "End" is two letters shorter, so both banners are 83
// characters wide.
const std::regex kBegin("^-{28}Begin\\(" + kTime + "\\)-{29}$");
const std::regex kEnd("^-{28}End\\(" + kTime + "\\)-{31}$");

// Splits on '\n' with getline, which gives no empty last element for a trailing newline, so a file
// ending in "\n" yields exactly its line count.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Each entry ends in exactly 150 'x', so a line torn or merged with another fails the x{150} match
// in the concurrency test.
std::string entryText(const std::string& tag, int i)
{
    return tag + "-" + std::to_string(i) + "-" + std::string(150, 'x');
}

// Child role: writes `count` entries tagged `tag` into the log named `name`.
int childWriter(const std::string& name, int count, const std::string& tag)
{
    // Opening the log writes a Begin banner and destroying it writes End, so each child adds two
    // banners to the shared file.
    CAgentFileLog log(name);
    for (int i = 0; i < count; ++i) log.WriteEntry(__FILE__, __LINE__, entryText(tag, i));
    return 0;
}

// argv holds pointers into the strings in all, which must stay alive until posix_spawn returns; a
// failed spawn gives -1 instead of a pid.
pid_t spawnSelf(const std::vector<std::string>& args)
{
    std::vector<std::string> all{program_file_path()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

// Gives the child's exit code, or -1 when the wait fails or the child did not exit normally, for
// example because a signal killed it.
int waitExit(pid_t pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(TraceLog, BannersPrefixesAndEntries)
{
    ScopedDataFolder data;
    std::string path;
    {
        // Construction writes the Begin banner, which the checks below read as l[0].
        CAgentFileLog log("HalvoraRunner");
        path = log.Path();
        ASSERT_TRUE(log.HasFile());
        log.WritePosition("/build/src/agent/main_runner.cpp", 42);
        // The prefix from WritePosition and the formatted text share one line; the directory part
        // of the path is dropped, leaving main_runner.cpp.
        log_printf(&log, "started %s with %d", "jobid=7", 3);
        log.WritePosition("plain.cpp", 7);
        // Because nothing is written, the prefix from plain.cpp stays unended, and the next prefix
        // and "after" join it on l[2].
        log_printf(&log, "%s", "");  // nothing, not even the line end
        log.WritePosition("next.cpp", 8);
        log_printf(&log, "after");
        // TRACE_LOG writes through g_trace_log with this file and its own line; once the pointer
        // is null, as on the next lines, the entry is dropped.
        g_trace_log = &log;
        TRACE_LOG("whole %s", "entry");
        TRACE_LOG("no arguments");
        g_trace_log = nullptr;
        TRACE_LOG("dropped");
    }
    EXPECT_EQ(path, data.dataFolder() + "Log/HalvoraRunner.log");
    const std::string text = readFile(path);
    // Lines end with '\n' alone, never "\r\n".
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
    const auto l = lines(text);
    // Six lines: Begin, three entry lines (the first two joined by the unended prefix) plus "whole
    // entry" and "no arguments", then End.
    ASSERT_EQ(l.size(), 6u) << text;
    const std::string p = "\\[" + kTime + "\\]\\[";
    EXPECT_TRUE(std::regex_match(l[0], kBegin)) << l[0];
    EXPECT_TRUE(std::regex_match(l[1], std::regex(p + "main_runner\\.cpp, 42\\] : started jobid=7 with 3"))) << l[1];
    EXPECT_TRUE(std::regex_match(l[2], std::regex(p + "plain\\.cpp, 7\\] : " + p + "next\\.cpp, 8\\] : after")))
        << l[2];
    EXPECT_TRUE(std::regex_match(l[3], std::regex(p + "test_trace_log\\.cpp, \\d+\\] : whole entry"))) << l[3];
    EXPECT_TRUE(std::regex_match(l[4], std::regex(p + "test_trace_log\\.cpp, \\d+\\] : no arguments"))) << l[4];
    EXPECT_TRUE(std::regex_match(l[5], kEnd)) << l[5];

    // A second run appends with its own banners.
    {
        CAgentFileLog again("HalvoraRunner");
    }
    // The second object adds only its Begin and End banners: 6 + 2 = 8 lines.
    EXPECT_EQ(lines(readFile(path)).size(), 8u);
}

TEST(TraceLog, NamedAfterTheRunningProgramByDefault)
{
    ScopedDataFolder data;
    CAgentFileLog log;
    // With no name, the running program's file name is used, giving test_trace_log.log.
    EXPECT_EQ(log.Path(), data.dataFolder() + "Log/test_trace_log.log");
    EXPECT_TRUE(fileExists(log.Path()));
}

TEST(TraceLog, LongTextIsNotCut)
{
    ScopedDataFolder data;
    std::string path;
    const std::string big(100000, 'b');
    {
        CAgentFileLog log("HalvoraRunner");
        path = log.Path();
        log_printf(&log, "%s", big.c_str());
    }
    // The whole 100000-character text is the single line after the banner.
    EXPECT_EQ(lines(readFile(path))[1], big);
}

TEST(TraceLog, SizeLimitAtStart)
{
    // A file larger than kMaxSize is restarted when opened, leaving only the new banners; a file
    // exactly at kMaxSize, or an empty one, is appended to with its old bytes kept in front.
    struct Case {
        long long size;
        bool restarted;
    } cases[] = {{CAgentFileLog::kMaxSize + 1, true}, {CAgentFileLog::kMaxSize, false}, {0, false}};
    for (const auto& c : cases) {
        ScopedDataFolder data;
        const std::string path = data.dataFolder() + "Log/HalvoraRunner.log";
        ASSERT_TRUE(create_dir_tree(data.dataFolder() + "Log"));
        writeFile(path, std::string(static_cast<size_t>(c.size), 'o'));
        {
            CAgentFileLog log("HalvoraRunner");
        }
        const std::string text = readFile(path);
        if (c.restarted) {
            EXPECT_TRUE(std::regex_match(lines(text)[0], kBegin)) << c.size;
            EXPECT_EQ(lines(text).size(), 2u);
        } else {
            EXPECT_EQ(text.substr(0, static_cast<size_t>(c.size)), std::string(static_cast<size_t>(c.size), 'o'));
            EXPECT_GT(text.size(), static_cast<size_t>(c.size));
        }
    }
}

TEST(TraceLog, SizeIsTestedBeforeEveryLineAfterTheFirstHundredAndOne)
{
    ScopedDataFolder data;
    CAgentFileLog log("HalvoraRunner");
    // With the banner, the writes so far number 100.
    for (int i = 2; i <= 100; ++i) log.WriteLine("line " + std::to_string(i));  // banner was line 1
    ASSERT_EQ(truncate(log.Path().c_str(), CAgentFileLog::kMaxSize + 1), 0);    // grown by someone else
    log.WriteLine("line 101");                                                  // not tested yet
    EXPECT_EQ(get_file_size(log.Path()), CAgentFileLog::kMaxSize + 1 + 9);
    // The 102nd write tests the size first, finds the file over the limit, empties it, and then
    // writes its line alone.
    log.WriteLine("line 102");  // tested: restarted first
    EXPECT_EQ(readFile(log.Path()), "line 102\n");
    // A prefix neither counts nor tests.
    ASSERT_EQ(truncate(log.Path().c_str(), CAgentFileLog::kMaxSize + 1), 0);
    // WritePosition neither counts as a line nor tests the size, so the oversized file is kept.
    log.WritePosition("a.cpp", 1);
    EXPECT_GT(get_file_size(log.Path()), CAgentFileLog::kMaxSize);
}

TEST(TraceLog, WithoutAFileNothingHappens)
{
    ScopedDataFolder data;
    ASSERT_TRUE(create_dir_tree(data.dataFolder()));
    // A plain file named Log sits where the log folder must be created, so the log cannot have a
    // file.
    writeFile(data.dataFolder() + "Log", "a file where the folder should be");
    CAgentFileLog log("HalvoraRunner");
    EXPECT_FALSE(log.HasFile());
    log.WriteLine("x");
    log.WritePosition("a.cpp", 1);
    log_printf(&log, "%d", 1);
    log.CheckSize();
    CAgentFileLog unnamed(std::string{});
    EXPECT_FALSE(unnamed.HasFile());
    // None of the calls above touched the blocking file.
    EXPECT_EQ(readFile(data.dataFolder() + "Log"), "a file where the folder should be");
}

TEST(TraceLog, ThreadsAndProcessesNeverTearLines)
{
    ScopedDataFolder data;
    // Two processes and three threads each write 2000 entries into one file at the same time.
    constexpr int kCount = 2000;
    std::string path;
    {
        CAgentFileLog log("HalvoraRunner");
        path = log.Path();
        std::vector<pid_t> children;
        for (const char* tag : {"procA", "procB"})
            children.push_back(spawnSelf({"--writer", "HalvoraRunner", std::to_string(kCount), tag}));
        std::vector<std::thread> threads;
        for (const char* tag : {"thrA", "thrB", "thrC"})
            threads.emplace_back([&log, tag] {
                for (int i = 0; i < kCount; ++i) {
                    // Odd indexes carry the prefix and even ones are bare, so prefixed and bare
                    // writes race against each other.
                    if (i % 2)
                        log.WriteEntry(__FILE__, __LINE__, entryText(tag, i));
                    else
                        log.WriteLine(entryText(tag, i));
                }
            });
        for (auto& t : threads) t.join();
        for (pid_t pid : children) EXPECT_EQ(waitExit(pid), 0);
    }
    // An optional prefix, then tag-index-150 x; any interleaved or torn line fails this match.
    const std::regex entry("^(?:\\[" + kTime + "\\]\\[test_trace_log\\.cpp, \\d+\\] : )?(\\w+)-(\\d+)-x{150}$");
    std::map<std::string, std::vector<bool>> seen;
    int banners = 0;
    for (const auto& line : lines(readFile(path))) {
        std::smatch m;
        if (std::regex_match(line, kBegin) || std::regex_match(line, kEnd)) {
            ++banners;
        } else {
            ASSERT_TRUE(std::regex_match(line, m, entry)) << line;
            auto& v = seen[m[1]];
            v.resize(kCount);
            v[static_cast<size_t>(std::stoi(m[2]))] = true;
        }
    }
    // Six banners: the parent's pair plus one pair from each of the two children.
    EXPECT_EQ(banners, 6);
    // Five tags: procA, procB, thrA, thrB and thrC.
    ASSERT_EQ(seen.size(), 5u);
    for (const auto& [tag, v] : seen) EXPECT_EQ(std::count(v.begin(), v.end(), true), kCount) << tag;
}

int main(int argc, char** argv)
{
    // Exactly "--writer name count tag" (argc 5, counting the program path) switches the binary
    // into its child-writer role instead of running the tests.
    if (argc == 5 && std::string(argv[1]) == "--writer") return childWriter(argv[2], std::atoi(argv[3]), argv[4]);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
