// The agent program running backup jobs of the fixture server when the world is
// hostile: killed in the middle of a dump, under a file-size limit, with its data
// folder full. Each run either leaves a trace of what happened or says why not.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "agent_test_support.h"
#include "catalog/settings_texts.h"
#include "scheduler/clock_program_support.h"
#include "support/small_disk.h"
#include "support/table_lock.h"

extern char** environ;

namespace {

using namespace halvora::test;
namespace fs = std::filesystem;

std::string runner() { return binDir() + "/HalvoraRunner"; }

std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class AgentBackups : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("QT_QPA_PLATFORM");
        fdm = &module;
        set_catalog_error_sink([](const std::string& error) { ADD_FAILURE() << "catalogue: " << error; });
    }
    void TearDown() override
    {
        set_catalog_error_sink(nullptr);
        fdm = nullptr;
        if (!database.empty()) mysqlExec("DROP DATABASE IF EXISTS " + halvora::test::quoted(database));
    }

    // A database of the fixture server, dropped when the test ends.
    void makeDatabase(const std::string& tables)
    {
        database = uniqueName("agent_backup");
        RunResult made = mysqlExec("SET max_recursive_iterations = 100000; CREATE DATABASE " + halvora::test::quoted(database) +
                                   "; USE " + halvora::test::quoted(database) + "; " + tables);
        ASSERT_EQ(made.exitCode, 0) << made.err;
    }

    // A backup job of the database as the job editor saves it; returns its id.
    int addJob(int format)
    {
        EXPECT_TRUE(lock_and_open_catalog());
        EXPECT_TRUE(exec_sql("insert into tblserver (servername, dbhost, port, dbuser, dbpwd, sslconn) "
                             "values ('db01', ?, ?, ?, ?, 0)",
                             {services().mysqlHost, services().mysqlPort, services().mysqlUser,
                              services().mysqlPassword}));
        EXPECT_TRUE(exec_sql(
            "insert into tbljob (jobname, jobtype, lastrunstate, outputfiletype, backup_format, defcharset, "
            "contenttype, namerule, iscompress, compresslevel, encryptbackup, encrytionkey, purebackup, "
            "expiredperiod, periodunit, backuppath, servername, backupoptions, databases, use_schedule, "
            "useemail, isexclude, usefilter, tablelevel) "
            "values ('hostile', 0, 0, 0, ?, '<Default>', 2, ?, 0, 6, 0, '', 0, 1, 2, ?, 'db01', ?, ?, 0, 0, 0, 0, 0)",
            {format, kDefaultNameRule, backups.path(), dump_options_text(17412, 8, 200), database + "\r\n"}));
        auto q = open_query("select id from tbljob where jobname='hostile'");
        const int id = q && !q->Eof() ? q->Field(0).AsInteger() : -1;
        q.reset();
        close_and_unlock_catalog();
        return id;
    }

    // `column` of the job's only row in `table` (by jobid), or "<none>".
    std::string only(const std::string& column, const std::string& table, int id)
    {
        EXPECT_TRUE(lock_and_open_catalog());
        auto q = open_query("select " + column + " from " + table + " where jobid=?", {id});
        std::string value = "<none>";
        if (q && !q->Eof()) {
            value = q->Field(0).AsString();
            q->Next();
            if (!q->Eof()) value = "<several>";
        }
        q.reset();
        close_and_unlock_catalog();
        return value;
    }

    std::string lastRunState(int id)
    {
        EXPECT_TRUE(lock_and_open_catalog());
        auto q = open_query("select lastrunstate from tbljob where id=?", {id});
        std::string value = q && !q->Eof() ? q->Field(0).AsString() : "<none>";
        q.reset();
        close_and_unlock_catalog();
        return value;
    }

    // The job's temporary files in the backup folder.
    // The backups' temporary files; with `spills` the archive writers' spill files.
    std::vector<std::string> parts(int id, bool spills = false)
    {
        const std::string suffix = "." + std::to_string(id) + ".part";
        std::vector<std::string> found;
        for (const std::string& name : filesIn(backups.path()))
            if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
                (name.find(".spill.") != std::string::npos) == spills)
                found.push_back(backups.path() + "/" + name);
        return found;
    }

    pid_t startRunner(int id)
    {
        std::string program = runner(), argument = "jobid=" + std::to_string(id);
        char* argv[] = {program.data(), argument.data(), nullptr};
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
        return pid;
    }

    ScopedDataFolder data;
    Tfdm module;
    TempDir backups;
    std::string database;
};

TEST_F(AgentBackups, AKilledAgentLeavesNoFileUnderABackupsNameAndTheNextRunClearsItsPart)
{
    // The first table streams out; the dump then waits at the locked second one.
    makeDatabase(digestRows("a_flows", 4000) + " CREATE TABLE z_waits (n int); INSERT INTO z_waits VALUES (1);");
    const int id = addJob(1);
    TableLock held(halvora::test::quoted(database) + ".z_waits");

    std::string program = runner(), argument = "jobid=" + std::to_string(id);
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
    ChildGuard guard{pid};
    const std::string part_suffix = "." + std::to_string(id) + ".part";
    auto part_grown = [&] {
        for (const auto& entry : fs::directory_iterator(backups.path())) {
            std::error_code ec;
            const std::string name = entry.path().filename().string();
            if (name.size() > part_suffix.size() &&
                name.compare(name.size() - part_suffix.size(), part_suffix.size(), part_suffix) == 0 &&
                fs::file_size(entry.path(), ec) > 100000)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(eventually(part_grown, 30000)) << ::testing::PrintToString(filesIn(backups.path()));
    kill(pid, SIGKILL);
    ASSERT_EQ(waitpid(pid, nullptr, 0), pid);
    guard.pid = 0;

    const std::vector<std::string> left = filesIn(backups.path());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].substr(left[0].size() - part_suffix.size()), part_suffix) << left[0];
    EXPECT_EQ(only("isok", "tblbackups", id), "<none>");

    // The next run of the job removes the part and writes a whole backup.
    held.release();
    RunResult again = run({runner(), argument});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    const std::vector<std::string> now = filesIn(backups.path());
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0].substr(now[0].size() - 4), ".sql") << now[0];
    EXPECT_EQ(only("isok", "tblbackups", id), "1");
    const std::string report = data.dataFolder() + "Reports/" + only("filename", "tbljobreport", id);
    EXPECT_TRUE(contains(report, "Removed unfinished backup : " + backups.path() + "/" + left[0])) << readFile(report);
}

TEST_F(AgentBackups, AStopSignalCancelsTheRunAndTheRunIsStillClosed)
{
    makeDatabase(digestRows("a_flows", 4000) + " CREATE TABLE z_waits (n int); INSERT INTO z_waits VALUES (1);");
    const int id = addJob(1);
    const std::string trace = data.dataFolder() + "Log/HalvoraRunner.log";
    int runs = 0;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        // The dump waits at the locked table with the first one written, until the
        // agent has heard the signal.
        TableLock held(halvora::test::quoted(database) + ".z_waits");
        pid_t pid = startRunner(id);
        ChildGuard guard{pid};
        ASSERT_TRUE(eventually([&] { return !parts(id).empty() && fs::file_size(parts(id)[0]) > 100000; }, 30000))
            << ::testing::PrintToString(filesIn(backups.path()));
        ASSERT_EQ(kill(pid, sig), 0);
        const std::string heard = "Signal " + std::to_string(sig) + " received";
        int status = 0;
        bool reaped = false;
        eventually(
            [&] {
                if (contains(trace, heard)) return true;
                reaped = waitpid(pid, &status, WNOHANG) == pid;
                return reaped;
            },
            30000);
        held.release();
        if (!reaped) {
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
        }
        guard.pid = 0;
        ++runs;
        ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);

        const std::string states = jobColumn("jobstate", "tbljobreport", id);
        ASSERT_EQ(std::count(states.begin(), states.end(), ',') + 1, runs) << states;
        EXPECT_EQ(states.substr(states.size() - 1), "3");
        EXPECT_EQ(lastRunState(id), "3");
        const std::string reports = jobColumn("filename", "tbljobreport", id);
        const std::string report = data.dataFolder() + "Reports/" + reports.substr(reports.rfind(',') + 1);
        EXPECT_TRUE(contains(report, "] : Job Status : [Canceled]")) << readFile(report);
        EXPECT_TRUE(contains(report, "] : Backup canceled , the backup file holds only part of the data."));
        EXPECT_TRUE(contains(trace, "Job Status : [Canceled]"));
        EXPECT_TRUE(fs::is_empty(backups.path())) << ::testing::PrintToString(filesIn(backups.path()));
        EXPECT_EQ(jobColumn("isok", "tblbackups", id).back(), '0');
    }
}

TEST_F(AgentBackups, TwoRunsOfOneJobAtOnceEachEndWithAWholeBackupOfItsOwn)
{
    makeDatabase(digestRows("a_flows", 4000) + " CREATE TABLE z_waits (n int); INSERT INTO z_waits VALUES (9);");
    const int id = addJob(3);
    TableLock held(halvora::test::quoted(database) + ".z_waits");
    pid_t first = startRunner(id);
    ChildGuard firstGuard{first};
    ASSERT_TRUE(eventually([&] { return parts(id).size() == 1; }, 30000));
    struct stat st {};
    ASSERT_EQ(stat(parts(id)[0].c_str(), &st), 0);
    const ino_t firstPart = st.st_ino;

    // The second run is past its clean-up once it has a temporary file of its own.
    pid_t second = startRunner(id);
    ChildGuard secondGuard{second};
    ASSERT_TRUE(eventually(
        [&] {
            for (const std::string& part : parts(id))
                if (stat(part.c_str(), &st) == 0 && st.st_ino != firstPart) return true;
            return false;
        },
        30000));
    held.release();
    for (ChildGuard* guard : {&firstGuard, &secondGuard}) {
        int status = 0;
        ASSERT_EQ(waitpid(guard->pid, &status, 0), guard->pid);
        guard->pid = 0;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }

    EXPECT_EQ(jobColumn("jobstate", "tbljobreport", id), "0,0");
    EXPECT_EQ(jobColumn("isok", "tblbackups", id), "1,1");
    const std::string names = jobColumn("backupname", "tblbackups", id);
    const std::string one = names.substr(0, names.find(',')), other = names.substr(names.find(',') + 1);
    EXPECT_NE(one, other);
    for (const std::string& file : {one, other}) {
        SCOPED_TRACE(file);
        const std::string dump = dumpOf(file, 3, false, "");
        EXPECT_NE(dump.find("INSERT INTO `a_flows` VALUES\n(1,"), std::string::npos);
        EXPECT_NE(dump.find("INSERT INTO `z_waits` VALUES\n(9);"), std::string::npos);
        EXPECT_NE(dump.find("\n-- Dump completed on "), std::string::npos);
    }
    EXPECT_TRUE(parts(id).empty());
    EXPECT_TRUE(parts(id, true).empty());
    EXPECT_EQ(filesIn(backups.path()).size(), 2u);
}

TEST_F(AgentBackups, AFileSizeLimitFailsTheItemAndTheRunIsReported)
{
    makeDatabase(digestRows("big", 12000));   // a dump of about 1.7 MB
    const int id = addJob(1);
    RunResult limited = run({"prlimit", "--fsize=1048576", runner(), "jobid=" + std::to_string(id)});
    EXPECT_EQ(limited.exitCode, 0) << "the agent lives to report: " << limited.err;
    EXPECT_EQ(only("jobstate", "tbljobreport", id), "2");
    EXPECT_EQ(only("isok", "tblbackups", id), "0");
    EXPECT_TRUE(fs::is_empty(backups.path())) << "no cut file under any name";
    const std::string report = data.dataFolder() + "Reports/" + only("filename", "tbljobreport", id);
    EXPECT_TRUE(contains(report, "Failed to save backup data , error=File too large")) << readFile(report);
}

TEST_F(AgentBackups, AFullDataFolderEndsNonZeroWithTheReasonOnStandardError)
{
    SmallDisk disk(data.dataFolder(), "2m");
    if (!disk.mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here: " << disk.error();
    makeDatabase(digestRows("small", 100));
    const int id = addJob(1);
    {   // Fill what is left of the data folder.
        std::ofstream filler(data.dataFolder() + "filler", std::ios::binary);
        const std::string block(65536, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
        }
    }
    RunResult full = run({runner(), "jobid=" + std::to_string(id)});
    EXPECT_NE(full.exitCode, 0);
    EXPECT_NE(full.err.find("HalvoraRunner: the run of jobid=" + std::to_string(id) + " could not be recorded: "),
              std::string::npos)
        << full.err;
}

}  // namespace
