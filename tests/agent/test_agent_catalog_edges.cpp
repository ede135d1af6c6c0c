// The real agent at the catalogue's edges at the end of a run: another program's
// write lock over the backup's record, a stop while the run waits for it, a
// catalogue made read-only or emptied under the run, and stop signals that the agent
// was started with ignored. No run passes unrecorded, and none vanishes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "agent_end.h"
#include "agent_test_support.h"
#include "platform/sqlite_db.h"
#include "scheduler/clock_program_support.h"
#include "support/catalog_lock.h"
#include "support/program_fixture.h"
#include "support/small_disk.h"
#include "support/table_lock.h"

extern char** environ;

namespace {

using namespace halvora::test;
using Clock = std::chrono::steady_clock;

class CatalogEdges : public ProgramCatalogTest {
protected:
    std::string catalog() const { return data.dataFolder() + "catalog.dat"; }
    std::string reports() const { return data.dataFolder() + "Reports/"; }
    std::string errors() const { return logs_.file("agent.err"); }

    // A database of the test's own with a table `orders`, and a backup job of it in
    // the stored form `format`.
    int addOrdersJob(int format)
    {
        database_ = dropAtEnd(uniqueName("edges"));
        const std::string db = halvora::test::quoted(database_);
        RunResult made = mysqlExec("CREATE DATABASE " + db + "; CREATE TABLE " + db +
                                   ".orders (id int primary key, item varchar(20)); INSERT INTO " + db +
                                   ".orders VALUES (1, 'tea'), (2, 'cup')");
        EXPECT_EQ(made.exitCode, 0) << made.err;
        return addBackupJob({.name = uniqueName("edges"), .format = format, .databases = database_});
    }

    // The agent on the job with its standard error in errors(), started with
    // `ignored` (when not 0) ignored, as nohup starts it.
    pid_t startAgent(int id, int ignored = 0)
    {
        std::string program = runner(), argument = "jobid=" + std::to_string(id);
        char* argv[] = {program.data(), argument.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, errors().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (ignored) signal(ignored, SIG_IGN);
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ), 0);
        if (ignored) signal(ignored, SIG_DFL);
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    // Starts the agent on the job while a session holds its table, so that the dump
    // waits; returns once it does.
    void startHeld(ChildGuard& agent, int id, int ignored = 0)
    {
        const int before = newestSessionWaitingOnLock(database_);
        agent.pid = startAgent(id, ignored);
        ASSERT_GT(agent.pid, 0);
        ASSERT_TRUE(eventually([&] { return newestSessionWaitingOnLock(database_) > before; }, 60000));
    }

    // The backup file of the run once it lies under its final name, else "".
    std::string backupFile() const
    {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(backups.path())) {
            const std::string name = entry.path().filename().string();
            if (entry.is_regular_file() && name.find(database_) != std::string::npos &&
                name.find(".part") == std::string::npos)
                return entry.path().string();
        }
        return "";
    }
    bool backupDone() const { return !backupFile().empty(); }

    // Runs the job, with `change` done to the catalogue while its dump waits.
    AgentEnd runChangingTheCatalogue(int id, const std::function<void()>& change)
    {
        ChildGuard agent;
        {
            TableLock table(halvora::test::quoted(database_) + ".orders");
            startHeld(agent, id);
            change();
        }
        return waitAgentEnd(agent, 60000);
    }

    // A run whose backup is whole but could not be recorded: exit code 1 with
    // `words` on standard error, and a report that does not say succeeded; its text.
    std::string expectUnrecordedRun(const AgentEnd& end, const std::string& words)
    {
        EXPECT_TRUE(end.ended);
        EXPECT_EQ(end.exitCode, 1);
        EXPECT_NE(readFile(errors()).find(words), std::string::npos) << readFile(errors());
        EXPECT_TRUE(backupDone());
        const std::string report = reportText();
        EXPECT_EQ(report.find("Job Status : [Succeeded]"), std::string::npos) << report;
        expectNamedForImport(report);
        return report;
    }

    // A whole backup the catalogue could not take is named in the job log, with the way
    // to list it again.
    void expectNamedForImport(const std::string& report) const
    {
        EXPECT_NE(
            report.find("] : The backup " + backupFile() + " is not in the catalog , add it with Import Backup.\r\n"),
            std::string::npos)
            << report;
    }

    // The text of the run's one report file, "" when there is none.
    std::string reportText() const
    {
        const auto files = filesStartingWith(reports(), "");
        EXPECT_EQ(files.size(), 1u);
        return files.size() == 1 ? readFile(reports() + files[0]) : std::string();
    }

    std::string database_;
    TempDir logs_;
};

// Another program holds the catalogue from the end of the dump on, for less than
// SQLite's own busy wait or for longer: the run waits, and once the hold ends the
// backup, the run's state and its report are all recorded.
TEST_F(CatalogEdges, ABackupWhoseRecordMeetsALockWaitsAndIsRecorded)
{
    const struct {
        int format;
        int hold_s;
    } cases[] = {{3, 5}, {2, 35}};
    for (const auto& c : cases) {
        SCOPED_TRACE("format " + std::to_string(c.format) + ", lock held " + std::to_string(c.hold_s) + " s");
        const int id = addOrdersJob(c.format);
        ChildGuard agent;
        {
            TableLock table(halvora::test::quoted(database_) + ".orders");
            startHeld(agent, id);
            CatalogWriteLock held(catalog());
            table.release();
            ASSERT_TRUE(eventually([&] { return backupDone(); }, 30000));
            std::this_thread::sleep_for(std::chrono::seconds(c.hold_s));
            EXPECT_EQ(waitpid(agent.pid, nullptr, WNOHANG), 0) << "the agent waits for the catalogue";
        }
        const AgentEnd end = waitAgentEnd(agent, 60000);
        ASSERT_TRUE(end.ended);
        EXPECT_EQ(end.exitCode, 0) << readFile(errors());
        EXPECT_EQ(jobColumn("isok", "tblbackups", id), "1");
        EXPECT_EQ(lastRunState(id), "0");
        EXPECT_EQ(jobColumn("jobstate", "tbljobreport", id), "0");
        const std::string report = readFile(reports() + jobColumn("filename", "tbljobreport", id));
        EXPECT_NE(report.find("Job Status : [Succeeded]"), std::string::npos) << report;
        EXPECT_EQ(report.find("Failed to record"), std::string::npos) << report;
    }
}

// A stop while the run waits for a held catalogue, at its start or at its end, ends
// the agent at once, and the run still leaves its job log, marked canceled and saying
// in the catalogue's words what it could not record; standard error says so too.
TEST_F(CatalogEdges, AStopWhileTheRunWaitsForTheCatalogueEndsItAndLeavesItsLog)
{
    for (const bool atStart : {true, false}) {
        SCOPED_TRACE(atStart ? "held from the start" : "held over the end of the backup");
        const int id = addOrdersJob(2);
        ASSERT_TRUE(lock_and_open_catalog());
        EXPECT_TRUE(exec_sql("update tbljob set lastrunstate=1 where id=?", {id}));
        close_and_unlock_catalog();
        for (const auto& file : filesStartingWith(reports(), "")) std::filesystem::remove(reports() + file);
        ChildGuard agent;
        AgentEnd end;
        Clock::time_point waits_from;  // the earliest the run could wait for the catalogue
        {
            std::unique_ptr<CatalogWriteLock> held;
            if (atStart) {
                // Held even against readers, which a write lock lets read on.
                held = std::make_unique<CatalogWriteLock>(catalog(), true);
                waits_from = Clock::now();
                agent.pid = startAgent(id);
                ASSERT_GT(agent.pid, 0);
                // Open, the catalogue is waited for: the agent hears stop signals by then.
                ASSERT_TRUE(eventually([&] { return holdsOpen(agent.pid, catalog()); }, 60000));
                std::this_thread::sleep_for(std::chrono::seconds(1));
            } else {
                TableLock table(halvora::test::quoted(database_) + ".orders");
                startHeld(agent, id);
                held = std::make_unique<CatalogWriteLock>(catalog());
                table.release();
                waits_from = Clock::now();
                ASSERT_TRUE(eventually([&] { return backupDone(); }, waits_from, 30000));
                std::this_thread::sleep_for(std::chrono::seconds(2));
            }
            ASSERT_EQ(waitpid(agent.pid, nullptr, WNOHANG), 0) << "the agent waits for the catalogue";
            ASSERT_EQ(kill(agent.pid, SIGTERM), 0);
            end = waitAgentEnd(agent, 60000);
        }
        ASSERT_TRUE(end.ended);
        // The stop, not the end of a busy wait, ended the wait: the hold outlasted the run.
        EXPECT_LT(end.at - waits_from, std::chrono::milliseconds(TSqliteConnection::kBusyTimeoutMs));
        EXPECT_EQ(end.exitCode, 1);
        EXPECT_NE(readFile(errors()).find("could not be recorded"), std::string::npos) << readFile(errors());

        const std::string report = reportText();
        EXPECT_NE(report.find("Job Status : [Canceled]"), std::string::npos) << report;
        // Held against readers, the catalogue cannot even be opened.
        const std::string locked = atStart ? "Failed to connect to catalog , error=database is locked"
                                           : "database is locked";
        EXPECT_NE(report.find("Failed to record the job's run state , error=" + locked + "\r\n"), std::string::npos)
            << report;
        if (atStart)
            EXPECT_NE(report.find("Failed to load job settings, param : jobid=" + std::to_string(id)),
                      std::string::npos)
                << report;
        else {
            EXPECT_NE(report.find("Failed to record backup information , error=database is locked"), std::string::npos)
                << report;
            expectNamedForImport(report);
        }
        // The lock outlasted the run: nothing of it could reach the catalogue.
        EXPECT_EQ(jobColumn("count(*)", "tblbackups", id), "0");
        EXPECT_EQ(jobColumn("count(*)", "tbljobreport", id), "0");
        EXPECT_EQ(lastRunState(id), "1");
    }
}

// Started as nohup starts it, or as a shell's background job, the agent keeps the
// hang-up or interrupt ignored: the run goes on to its end.
TEST_F(CatalogEdges, AStopSignalIgnoredAtTheStartStaysIgnored)
{
    for (const int sig : {SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        const int id = addOrdersJob(1);
        ChildGuard agent;
        {
            TableLock table(halvora::test::quoted(database_) + ".orders");
            startHeld(agent, id, sig);
            ASSERT_EQ(kill(agent.pid, sig), 0);
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        const AgentEnd end = waitAgentEnd(agent, 60000);
        ASSERT_TRUE(end.ended);
        EXPECT_EQ(end.exitCode, 0);
        EXPECT_EQ(lastRunState(id), "0");
        EXPECT_EQ(jobColumn("isok", "tblbackups", id), "1");
    }
}

// A catalogue that can no longer be written when the backup is to be recorded: the
// backup is whole, but the run is not succeeded, and its job log is saved in Reports
// with the catalogue's words.
TEST_F(CatalogEdges, AReadOnlyCatalogueKeepsTheReportAndFailsTheRun)
{
    const int id = addOrdersJob(2);
    const int fd = open(catalog().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    int flags = 0;
    ASSERT_EQ(ioctl(fd, FS_IOC_GETFLAGS, &flags), 0) << std::strerror(errno);
    bool immutable = false;
    const AgentEnd end = runChangingTheCatalogue(id, [&] {
        flags |= FS_IMMUTABLE_FL;
        immutable = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    });
    flags &= ~FS_IMMUTABLE_FL;
    if (immutable) EXPECT_EQ(ioctl(fd, FS_IOC_SETFLAGS, &flags), 0);
    close(fd);
    if (!immutable) GTEST_SKIP() << "the file system cannot make a file immutable";

    const std::string report = expectUnrecordedRun(end, "readonly database");
    for (const char* line :
         {"Failed to record backup information , error=", "Failed to record the job's run state , error="}) {
        const size_t at = report.find(line);
        EXPECT_NE(at, std::string::npos) << line << "\n" << report;
        if (at == std::string::npos) continue;
        EXPECT_NE(report.substr(at, report.find('\n', at) - at).find("readonly database"), std::string::npos) << report;
    }
    EXPECT_EQ(jobColumn("count(*)", "tblbackups", id), "0");
}

// A catalogue emptied under the run is not made anew for it: the job log and standard
// error say so, and the file stays as it was left.
TEST_F(CatalogEdges, ACatalogueEmptiedDuringTheRunIsNotMadeAnew)
{
    const int id = addOrdersJob(1);
    const AgentEnd end = runChangingTheCatalogue(id, [&] {
        // The test's own module must not open it again either.
        set_catalog_error_sink(nullptr);
        fdm = nullptr;
        std::filesystem::resize_file(catalog(), 0);
    });
    const std::string report = expectUnrecordedRun(end, "was emptied or removed");
    EXPECT_EQ(std::filesystem::file_size(catalog()), 0u);
    EXPECT_NE(
        report.find("Failed to record backup information , error=Failed to connect to catalog , error=the catalog " +
                    catalog() + " was emptied or removed"),
        std::string::npos)
        << report;
}

// A data folder whose Reports is full: the run records its state, but cannot save its
// job log; standard error and the exit code say so, and no empty report is left.
TEST_F(CatalogEdges, AFullReportFolderLeavesNoEmptyReport)
{
    const int id = addOrdersJob(1);
    SmallDisk disk(reports(), "4k");
    if (!disk.mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here: " << disk.error();
    {
        std::ofstream filler(reports() + "filler", std::ios::binary);
        filler << std::string(64 * 1024, 'x');
    }
    ChildGuard agent;
    agent.pid = startAgent(id);
    ASSERT_GT(agent.pid, 0);
    const AgentEnd end = waitAgentEnd(agent, 60000);
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.exitCode, 1);
    EXPECT_NE(readFile(errors()).find("cannot be saved: No space left on device"), std::string::npos)
        << readFile(errors());
    EXPECT_EQ(filesStartingWith(reports(), ""), std::vector<std::string>{"filler"});
    EXPECT_EQ(lastRunState(id), "0");
}

}  // namespace
