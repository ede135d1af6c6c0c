// The agents' limit with real agents: a run that finds every place held waits for
// one, and hears its stop while it waits; no run is lost to a busy moment. The test
// holds the places of the agents it does not start, so a handful of agents meets
// the limit as it stands.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "agent/agent_startup.h"
#include "agent_test_support.h"
#include "backupset/optex.h"
#include "platform/agent_slots.h"
#include "scheduler/clock_program_support.h"
#include "support/program_fixture.h"
#include "support/table_lock.h"

namespace {

using namespace halvora::test;
namespace fs = std::filesystem;

constexpr char kWaits[] = "new run waits for a free place";
constexpr char kPlaced[] = "Got a free place";
constexpr char kWaited[] = "] : Waited for a free place among the running agents since ";

size_t occurrences(const std::string& text, const std::string& needle)
{
    size_t count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++count;
    return count;
}

class AgentLimit : public ProgramCatalogTest {
protected:
    void SetUp() override
    {
        ProgramCatalogTest::SetUp();
        fs::create_directories(data.dataFolder());
    }

    // Holds places until `free` of the limit are left.
    void holdPlacesLeaving(size_t free)
    {
        while (held.size() + free < static_cast<size_t>(kMaxAgents)) {
            held.push_back(std::make_unique<TAgentSlot>());
            ASSERT_TRUE(held.back()->acquire(data.dataFolder() + "max_halvora_agent_count.lock", kMaxAgents));
        }
        while (held.size() + free > static_cast<size_t>(kMaxAgents)) held.pop_back();
    }

    std::string trace() { return readFile(data.dataFolder() + "Log/HalvoraRunner.log"); }
    // Until the trace shows `count` runs waiting for a place.
    bool waiting(size_t count)
    {
        return eventually([&] { return occurrences(trace(), kWaits) >= count; }, 30000);
    }
    std::string report(int id)
    {
        const std::string names = jobColumn("filename", "tbljobreport", id);
        return readFile(data.dataFolder() + "Reports/" + names.substr(names.rfind(',') + 1));
    }

    std::vector<std::unique_ptr<TAgentSlot>> held;
};

TEST_F(AgentLimit, ARunThatFindsEveryPlaceHeldWaitsForOneAndThenRuns)
{
    holdPlacesLeaving(0);
    fs::create_directories(data.dataFolder() + "PIDs");
    writeFile(data.dataFolder() + "PIDs/4242.pid", "");
    ChildGuard run{startRunner(4242)};
    ASSERT_TRUE(waiting(1));
    EXPECT_EQ(waitpid(run.pid, nullptr, WNOHANG), 0) << "the run ended instead of waiting";
    EXPECT_TRUE(filesStartingWith(data.dataFolder() + "Reports", "").empty());

    holdPlacesLeaving(1);
    EXPECT_TRUE(exitsWithZero(run.pid));
    run.pid = 0;
    EXPECT_EQ(occurrences(trace(), kPlaced), 1u);
    // A job that is not there: the run still ends with its report, which says it waited.
    EXPECT_EQ(jobColumn("jobstate", "tbljobreport", 4242), "2");
    const std::string text = report(4242);
    EXPECT_NE(text.find(kWaited), std::string::npos) << text;
    EXPECT_NE(text.find("Job has been deleted."), std::string::npos) << text;
    EXPECT_FALSE(fileExists(data.dataFolder() + "PIDs/4242.pid"));
}

// Places that cannot be taken at all are no busy moment to wait out: the run ends
// at once, and says so where a service's output is kept.
TEST_F(AgentLimit, PlacesThatCannotBeUsedEndTheRunNonZeroWithTheReason)
{
    fs::create_directories(data.dataFolder() + "max_halvora_agent_count.lock");
    RunResult r = run({runner(), "jobid=4242"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("HalvoraRunner: the run of jobid=4242 could not start: the agents' places in " +
                         data.dataFolder() + "max_halvora_agent_count.lock cannot be used"),
              std::string::npos)
        << r.err;
    EXPECT_NE(trace().find("Reach max process counter , new run abort , the places in " + data.dataFolder() +
                           "max_halvora_agent_count.lock cannot be used , error="),
              std::string::npos)
        << trace();
    EXPECT_EQ(occurrences(trace(), kWaits), 0u);
    EXPECT_TRUE(filesStartingWith(data.dataFolder() + "Reports", "").empty());
}

TEST_F(AgentLimit, AStopWhileARunWaitsForAPlaceRecordsItAsCanceledWithoutItsWork)
{
    const int id = addBackupJob({.name = "waiting", .format = 1, .databases = "shop"});
    holdPlacesLeaving(0);
    size_t runs = 0;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        ChildGuard run{startRunner(id)};
        ASSERT_TRUE(waiting(runs + 1));
        ASSERT_EQ(kill(run.pid, sig), 0);
        int status = 0;
        ASSERT_EQ(waitpid(run.pid, &status, 0), run.pid);
        run.pid = 0;
        ++runs;
        ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);

        const std::string states = jobColumn("jobstate", "tbljobreport", id);
        EXPECT_EQ(occurrences(states, ",") + 1, runs) << states;
        EXPECT_EQ(states.back(), '3') << states;
        EXPECT_EQ(lastRunState(id), "3");
        const std::string text = report(id);
        for (const char* line : {kWaited, "] : Job Name : waiting\r\n",
                                 "] : The job was stopped before it started.\r\n", "] : Job Status : [Canceled]\r\n"})
            EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
        EXPECT_EQ(text.find("Backup cmd"), std::string::npos) << "the job's work began:\n" << text;
        EXPECT_EQ(occurrences(trace(), kPlaced), 0u) << "a stopped run takes no place";
    }
    EXPECT_TRUE(fs::is_empty(backups.path()));
    EXPECT_EQ(jobColumn("isok", "tblbackups", id), "");
}

// The running agents take the catalogue lock in turn: a run stopped while it waits
// for a place records its canceled run once the lock is free, and only a further
// stop ends that wait.
TEST_F(AgentLimit, AStoppedWaitingRunRecordsItselfOnceTheCatalogueLockIsFree)
{
    const int id = addBackupJob({.name = "waiting", .format = 1, .databases = "shop"});
    holdPlacesLeaving(0);
    COptex lock("halvora_agent", 4000, data.dataFolder());
    const std::string stopped = "Stopped while waiting for a free place";
    for (const int stops : {1, 2}) {
        SCOPED_TRACE(stops);
        ChildGuard run{startRunner(id)};
        ASSERT_TRUE(waiting(stops));
        ASSERT_TRUE(lock.TryEnter());
        ASSERT_EQ(kill(run.pid, SIGTERM), 0);
        ASSERT_TRUE(eventually([&] { return occurrences(trace(), stopped) >= static_cast<size_t>(stops); }, 30000));
        std::this_thread::sleep_for(std::chrono::seconds(1));  // into the wait for the lock
        EXPECT_EQ(waitpid(run.pid, nullptr, WNOHANG), 0) << "the run ended without waiting for the lock";
        int status = 0;
        if (stops == 2) {
            ASSERT_EQ(kill(run.pid, SIGTERM), 0);
            ASSERT_EQ(waitpid(run.pid, &status, 0), run.pid);
            lock.Leave();
        } else {
            lock.Leave();
            ASSERT_EQ(waitpid(run.pid, &status, 0), run.pid);
        }
        run.pid = 0;
        ASSERT_TRUE(WIFEXITED(status)) << status;
        // Recorded once the lock was free; a second stop leaves the run unrecorded, and says so.
        EXPECT_EQ(WEXITSTATUS(status), stops == 1 ? 0 : 1);
        EXPECT_EQ(jobColumn("jobstate", "tbljobreport", id), "3");
        EXPECT_EQ(lastRunState(id), "3");
    }
    // The run stopped twice could not read its job: its report is named by its argument.
    for (const std::string& prefix : {std::string("waiting_["), "jobid=" + std::to_string(id) + "_["}) {
        const auto reports = filesStartingWith(data.dataFolder() + "Reports", prefix);
        ASSERT_EQ(reports.size(), 1u) << prefix;
        const std::string text = readFile(data.dataFolder() + "Reports/" + reports[0]);
        EXPECT_NE(text.find("] : Job Status : [Canceled]\r\n"), std::string::npos) << text;
    }
    EXPECT_EQ(occurrences(trace(), kPlaced), 0u);
}

TEST_F(AgentLimit, MoreRunsThanPlacesAllRunOneAfterAnotherToTheirBackupsAndReports)
{
    const std::string database = dropAtEnd(uniqueName("agent_limit"));
    RunResult made = mysqlExec("CREATE DATABASE " + quoted(database) + "; USE " + quoted(database) +
                               "; CREATE TABLE a_rows (n int); INSERT INTO a_rows VALUES (1), (2);"
                               " CREATE TABLE z_waits (n int); INSERT INTO z_waits VALUES (3);");
    ASSERT_EQ(made.exitCode, 0) << made.err;
    std::vector<int> ids;
    for (int i = 0; i < 6; ++i)
        ids.push_back(addBackupJob({.name = "crowd" + std::to_string(i),
                                    .format = 2,
                                    .databases = database,
                                    .nameRule = "0crowd" + std::to_string(i) + "_[database]_[datetime]"}));
    holdPlacesLeaving(0);
    // Runs that get a place wait at the locked table and keep it, in sight.
    TableLock table(quoted(database) + ".z_waits");
    std::deque<ChildGuard> runs;
    for (int id : ids) runs.emplace_back().pid = startRunner(id);
    ASSERT_TRUE(waiting(ids.size()));

    holdPlacesLeaving(2);
    const std::string dumping = "SELECT COUNT(*) FROM information_schema.processlist WHERE db = '" + database +
                                "' AND state LIKE 'Waiting for table%'";
    ASSERT_TRUE(eventually([&] { return std::atoi(mysqlExec(dumping).out.c_str()) == 2; }, 30000)) << trace();
    // Two places: the two runs in the dump hold them, and the others wait on.
    EXPECT_EQ(occurrences(trace(), kPlaced), 2u);
    EXPECT_EQ(std::count_if(runs.begin(), runs.end(),
                            [](const ChildGuard& run) { return waitpid(run.pid, nullptr, WNOHANG) == 0; }),
              6);

    table.release();
    for (ChildGuard& run : runs) {
        EXPECT_TRUE(exitsWithZero(run.pid));
        run.pid = 0;
    }
    EXPECT_EQ(occurrences(trace(), kPlaced), 6u);
    for (int id : ids) {
        SCOPED_TRACE(id);
        const std::string text = report(id);
        EXPECT_EQ(jobColumn("jobstate", "tbljobreport", id), "0") << text;
        EXPECT_EQ(lastRunState(id), "0");
        EXPECT_NE(text.find(kWaited), std::string::npos) << text;
        EXPECT_EQ(jobColumn("isok", "tblbackups", id), "1");
        const std::string dump = dumpOf(jobColumn("backupname", "tblbackups", id), 2, false, "");
        EXPECT_NE(dump.find("INSERT INTO `z_waits` VALUES\n(3);"), std::string::npos);
    }
}

}  // namespace
