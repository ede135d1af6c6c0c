// A stop signal to the agent program while it restores: whatever the backup's form
// and size, the run ends at once, as cancelled and not as failed.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "agent_test_support.h"
#include "platform/data_folder.h"
#include "scheduler/clock_program_support.h"
#include "support/backup_files.h"
#include "support/program_fixture.h"

extern char** environ;

namespace {

using namespace halvora::test;
using Clock = std::chrono::steady_clock;

const char* const kServer = "db01";
// How long the tool sleeps on the first statement of a backup while the reader waits
// on the full pipe: the run cannot end before the sleep does unless the stop ends it.
constexpr int kSleepSeconds = 30;

// Dump text of `size` bytes or a little more: a table, then rows of random hex digits
// (about half of it survives compression), in statements of a hundred rows.
std::string hex_rows_dump(size_t size, const std::string& head = "")
{
    std::string text = head + "CREATE TABLE big (n int primary key, h char(32));\n";
    text.reserve(size + 8192);
    uint64_t x = 88172645463325252ull;
    char row[64];
    for (int n = 1; text.size() < size;) {
        text += "INSERT INTO big VALUES ";
        for (int i = 0; i < 100; ++i, ++n) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            const int length = std::snprintf(row, sizeof row, "%s(%d,'%016llx%016llx')", i ? "," : "", n,
                                             static_cast<unsigned long long>(x),
                                             static_cast<unsigned long long>(x * 0x9E3779B97F4A7C15ull));
            text.append(row, static_cast<size_t>(length));
        }
        text += ";\n";
    }
    return text;
}

// An archive of the 7z tool: `options` choose its form and coder.
void write_tool_archive(const std::string& path, const std::string& data, const std::vector<std::string>& options)
{
    std::vector<std::string> argv = {"7z", "a", "-bd", "-y", "-siDUMP.sql"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(path);
    RunResult r = run(argv, data);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
}

class RestoreStop : public ProgramCatalogTest {
protected:
    // A restore job of one backup into a new target database; its id.
    int add_job(const std::string& path, TBackupFormat format, int overwrite, std::string& target)
    {
        target = dropAtEnd(uniqueName("stopped"));
        EXPECT_TRUE(lock_and_open_catalog());
        EXPECT_TRUE(exec_sql("insert into tblbackups (jobid, jobname, backuplevel, jobtype, servername, dbname, "
                             "backupname, creationtime, tablename, backup_format, isok, outputfiletype) "
                             "values (1, 'b', 0, 0, ?, 'big', ?, '2024-01-01 00:00:00', '', ?, 1, 0)",
                             {kServer, path, backup_format_code(format)}));
        const int backup = static_cast<int>(fdm->conn.LastInsertId());
        TRestoreXmlItem item;
        item.servername = kServer;
        item.dbname = "big";
        item.target_server = kServer;
        item.target_dbname = target;
        item.overwrite = overwrite;
        item.backup_selection = 1;
        item.backup_id = backup;
        EXPECT_TRUE(exec_sql("insert into tbljob (jobname, jobtype, resbackups, use_schedule) values (?, 1, ?, 0)",
                             {target, restore_xml_text({item})}));
        const int id = static_cast<int>(fdm->conn.LastInsertId());
        close_and_unlock_catalog();
        return id;
    }

    // Sends SIGTERM; when the agent was seen ended, which it must do by itself.
    Clock::time_point end_after_stop(pid_t pid)
    {
        EXPECT_EQ(kill(pid, SIGTERM), 0);
        int status = 0;
        EXPECT_TRUE(eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 120000));
        const Clock::time_point ended = Clock::now();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        return ended;
    }

    // Stops the agent; the seconds until it ended.
    double seconds_to_end_after_stop(pid_t pid)
    {
        const Clock::time_point stopped = Clock::now();
        return std::chrono::duration<double>(end_after_stop(pid) - stopped).count();
    }

    void expect_stops_end_the_reading_at_once(const std::string& path, TBackupFormat format);

    // The job's one run was cancelled, and its report tells of no failure.
    void expect_canceled_quietly(int id)
    {
        EXPECT_EQ(jobColumn("jobstate", "tbljobreport", id), "3");
        const std::string name = jobColumn("filename", "tbljobreport", id);
        const std::string report = name.empty() ? "" : readFile(data.dataFolder() + "Reports/" + name);
        EXPECT_NE(report.find("] : Job Status : [Canceled]"), std::string::npos) << report;
        for (const char* text : {"Failed", "Following possible reasons", "MySQL messages"})
            EXPECT_EQ(report.find(text), std::string::npos) << report;
    }
};

// Whether a session of the target's `mysql` tool runs a statement that begins so
// (with "", whether the tool is connected at all).
bool target_runs(const std::string& target, const std::string& statement)
{
    RunResult r = mysqlExec("SELECT COUNT(*) FROM information_schema.processlist WHERE db = '" + target + "'" +
                            (statement.empty() ? "" : " AND info LIKE '" + statement + "%'"));
    return r.exitCode == 0 && std::atoi(r.out.c_str()) > 0;
}

// When a statement of the target's `mysql` tool that begins so started, by the
// server's own count; nullopt while none runs. Never later than the true start.
std::optional<Clock::time_point> running_since(const std::string& target, const std::string& statement)
{
    const Clock::time_point asked = Clock::now();
    RunResult r = mysqlExec("SELECT MAX(time_ms) FROM information_schema.processlist WHERE db = '" + target +
                            "' AND info LIKE '" + statement + "%'");
    if (r.exitCode != 0 || r.out.empty() || r.out.rfind("NULL", 0) == 0) return std::nullopt;
    const auto ran = std::chrono::duration<double, std::milli>(std::atof(r.out.c_str()));
    return asked - std::chrono::duration_cast<Clock::duration>(ran);
}

// The tool takes its first statement and sleeps on it, while the reader waits on
// the full pipe with more to write: a stop breaks the reader's next write, and the
// agent ends before the sleep would have let the reader go on.
TEST_F(RestoreStop, AStopIsNoFailureWhateverTheBackupsForm)
{
    const std::string dump = hex_rows_dump(4 << 20, "DO SLEEP(" + std::to_string(kSleepSeconds) + ");\n");
    auto archive = [&](std::vector<std::string> options) {
        return [&, options](const std::string& p) { write_tool_archive(p, dump, options); };
    };
    const struct {
        const char* name;
        TBackupFormat format;
        std::function<void(const std::string&)> write;
    } cases[] = {
        {"plain.sql", TBackupFormat::Plain, [&](const std::string& p) { writeFile(p, dump); }},
        {"gzip.sql.gz", TBackupFormat::Gzip, [&](const std::string& p) { write_gzip(p, dump); }},
        {"set.bak", TBackupFormat::Set, [&](const std::string& p) { write_set(p, dump, true, "", 1); }},
        {"dump.sql.7z", TBackupFormat::SevenZip, archive({"-mx=1"})},
        {"dump.sql.zip", TBackupFormat::Zip, archive({"-tzip", "-mx=1"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = backups.file(c.name);
        c.write(path);
        std::string target;
        const int id = add_job(path, c.format, 0, target);
        pid_t pid = startRunner(id);
        ChildGuard guard{pid};
        std::optional<Clock::time_point> slept_from;
        ASSERT_TRUE(eventually([&] { return (slept_from = running_since(target, "DO SLEEP")).has_value(); }, 60000));
        EXPECT_LT(end_after_stop(pid) - *slept_from, std::chrono::seconds(kSleepSeconds))
            << "the agent waited for the tool's statement";
        guard.pid = 0;
        expect_canceled_quietly(id);
    }
}

// Backups whose reading takes seconds, stopped while the archive library decodes:
// before anything came out of it into the tool, and while the whole backup is read
// ahead of dropping the target. Every restore reads its backup through once before
// the tool starts; that read, in the first run, tells how long the library takes
// over the backup unstopped, and a stop must end the agent well within it.
void RestoreStop::expect_stops_end_the_reading_at_once(const std::string& path, TBackupFormat format)
{
    double unstopped = 0;
    for (const int overwrite : {0, 1}) {
        SCOPED_TRACE(overwrite ? "read ahead" : "restoring");
        std::string target;
        const int id = add_job(path, format, overwrite, target);
        pid_t pid = startRunner(id);
        ChildGuard guard{pid};
        ASSERT_TRUE(eventually([&] { return holdsOpen(pid, path); }, 60000));
        const Clock::time_point opened = Clock::now();
        if (!overwrite) {
            // The backup was read whole once the tool is connected; it waits for the
            // first statement.
            ASSERT_TRUE(eventually([&] { return target_runs(target, ""); }, 240000));
            unstopped = std::chrono::duration<double>(Clock::now() - opened).count();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_LT(seconds_to_end_after_stop(pid), unstopped / 2) << "reading unstopped took " << unstopped << " s";
        guard.pid = 0;
        expect_canceled_quietly(id);
        if (overwrite) {
            EXPECT_EQ(mysqlExec("SHOW DATABASES LIKE '" + target + "'").out, "") << "nothing after the stop";
        }
    }
}

// A 7z archive of one LZMA2 block of 64 MB and a short second one: the library
// decodes blocks side by side and hands out nothing of a block before it is whole.
TEST_F(RestoreStop, AStopEndsTheReadingOfALarge7zArchiveAtOnce)
{
    const std::string archive = backups.file("big.sql.7z");
    write_tool_archive(archive, hex_rows_dump(66 << 20), {"-m0=LZMA2:d=16m:mf=hc4:fb=8:a=0:mc=2", "-mmt=4"});
    expect_stops_end_the_reading_at_once(archive, TBackupFormat::SevenZip);
}

// PPMd decodes at a few MB/s: a zip written in seconds still takes seconds to read.
TEST_F(RestoreStop, AStopEndsTheReadingOfAPpmdZipAtOnce)
{
    const std::string zip = backups.file("ppmd.sql.zip");
    write_tool_archive(zip, hex_rows_dump(12 << 20), {"-tzip", "-mm=PPMd", "-mx=1"});
    expect_stops_end_the_reading_at_once(zip, TBackupFormat::Zip);
}

}  // namespace
