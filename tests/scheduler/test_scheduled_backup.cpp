// The road of one scheduled backup without systemd: the real HalvoraClock in the
// foreground starts the real HalvoraRunner beside it, which backs up a database of
// the fixture server and records the run; a job added later through the schedule
// notice runs too, the service serves a reload while an agent runs, reaps its
// agents and stops on SIGTERM.
#include <gtest/gtest.h>
#include <mysql.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "backupset/optex.h"
#include "clock_program_support.h"
#include "platform/datetime.h"
#include "scheduler/agent_spawn.h"
#include "support/program_fixture.h"
#include "support/table_lock.h"
#include "support/test_support.h"

extern char** environ;

namespace {

using namespace halvora::test;
namespace fs = std::filesystem;

struct ChildProcess {
    pid_t pid;
    char state;
    std::string name;
};

// The processes whose parent is `parent`, from /proc.
std::vector<ChildProcess> childrenOf(pid_t parent)
{
    std::vector<ChildProcess> children;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "stat");
        std::string stat;
        if (!std::getline(in, stat)) continue;
        const size_t open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 4 >= stat.size()) continue;
        const char state = stat[close + 2];
        if (std::atoi(stat.c_str() + stat.find(' ', close + 3) + 1) != parent) continue;
        children.push_back({std::atoi(name.c_str()), state, stat.substr(open + 1, close - open - 1)});
    }
    return children;
}

std::string describe(const std::vector<ChildProcess>& children)
{
    std::string text;
    for (const auto& c : children) text += std::to_string(c.pid) + " " + c.name + " " + c.state + "\n";
    return text;
}

bool agentRunning(pid_t service)
{
    for (const auto& c : childrenOf(service))
        if (c.name == "HalvoraRunner" && c.state != 'Z') return true;
    return false;
}

std::string text(const char* sql, const SqlValues& values)
{
    std::string value;
    if (!lock_and_open_catalog()) return value;
    auto q = open_query(sql, values);
    if (q && !q->Eof()) value = q->Field(0).AsString();
    close_and_unlock_catalog();
    return value;
}

class ScheduledBackup : public ProgramCatalogTest {
protected:
    std::string log;

    void SetUp() override
    {
        ProgramCatalogTest::SetUp();
        log = data.dataFolder() + "Log/HalvoraClock.log";
    }

    // A backup job that is next due at `due`, by a schedule of `type`; returns its id.
    int addJob(const std::string& name, const std::string& databases, int format, const std::string& type,
               TDateTime due)
    {
        return addBackupJob(
            {.name = name, .format = format, .databases = databases, .schedule = schedule(type, due), .nextRun = due});
    }

    // A daily backup of `shop` due at `due`, and the service in the foreground
    // (ended with the guard) once it has planned it; returns the job's id.
    int startWithDailyShopJob(ChildGuard& guard, const std::string& job, int format, TDateTime due)
    {
        const int id = addJob(job, "shop", format, "1", due);
        startClock(guard, job, due);
        return id;
    }

    void startClock(ChildGuard& guard, const std::string& job, TDateTime due)
    {
        std::string program = binDir() + "/HalvoraClock";
        char* argv[] = {program.data(), nullptr};
        ASSERT_EQ(posix_spawn(&guard.pid, argv[0], nullptr, nullptr, argv, environ), 0);
        ASSERT_TRUE(eventually([&] { return contains(log, "Job '" + job + "' will run on: " + DateTimeText(due)); }))
            << readFile(log);
    }

    std::string column(const char* name, int jobid)
    {
        return text((std::string("select ") + name + " from tbljob where id=?").c_str(), {jobid});
    }
};

// A moment a few seconds ahead, in whole seconds as the schedule keeps it.
TDateTime secondsAhead(int seconds)
{
    TDateTime when = 0;
    ParseDateTimeText(DateTimeText(Now() + seconds / 86400.0), when);
    return when;
}

TEST_F(ScheduledBackup, TheServiceRunsTheAgentThatBacksUpRecordsAndReports)
{
    const TDateTime due = secondsAhead(8);
    ChildGuard guard;
    const int daily = startWithDailyShopJob(guard, "daily shop", 2, due);
    ASSERT_FALSE(HasFatalFailure());
    const pid_t pid = guard.pid;

    // The agent's run leaves the report row last.
    ASSERT_TRUE(eventually([&] { return !text("select id from tbljobreport where jobid=?", {daily}).empty(); }))
        << readFile(log);
    EXPECT_TRUE(contains(log, "************* [daily shop] OK run command line : " + binDir() +
                                  "/HalvoraRunner \"jobid=" + std::to_string(daily) + "\""));
    ASSERT_TRUE(lock_and_open_catalog());
    auto backup = open_query("select isok, backupname, dbname, backup_format from tblbackups where jobid=?", {daily});
    ASSERT_TRUE(backup && !backup->Eof());
    EXPECT_EQ(backup->FieldByName("isok").AsInteger(), 1);
    EXPECT_EQ(backup->FieldByName("dbname").AsString(), "shop");
    EXPECT_EQ(backup->FieldByName("backup_format").AsInteger(), 2);
    const std::string file = backup->FieldByName("backupname").AsString();
    backup->Next();
    EXPECT_TRUE(backup->Eof());
    backup.reset();
    auto report = open_query("select filename, jobstate, jobname from tbljobreport where jobid=?", {daily});
    ASSERT_TRUE(report && !report->Eof());
    EXPECT_EQ(report->FieldByName("jobstate").AsInteger(), 0);
    EXPECT_EQ(report->FieldByName("jobname").AsString(), "daily shop");
    const std::string reportFile = data.dataFolder() + "Reports/" + report->FieldByName("filename").AsString();
    report.reset();
    close_and_unlock_catalog();

    EXPECT_EQ(fs::path(file).parent_path(), fs::path(backups.path()));
    EXPECT_EQ(file.substr(file.size() - 7), ".sql.gz");
    RunResult dump = run({"gzip", "-dc", file});
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    EXPECT_NE(dump.out.find("CREATE TABLE `orders`"), std::string::npos);
    EXPECT_NE(dump.out.find("-- Dump completed"), std::string::npos);
    EXPECT_TRUE(contains(reportFile, "] : Job Status : [Succeeded]\r\n")) << readFile(reportFile);
    EXPECT_EQ(column("lastrunstate", daily), "0");
    // Planned again once the run is behind: the same time tomorrow.
    EXPECT_TRUE(eventually([&] { return column("nextruntime", daily) == DateTimeText(due + 1); }))
        << column("nextruntime", daily);

    // A job the manager adds later, announced by the notice. Its table is held
    // locked, so its agent is still running while the service is asked to reload.
    const std::string database = dropAtEnd(uniqueName("scheduled"));
    ASSERT_EQ(mysqlExec("CREATE DATABASE `" + database + "`; CREATE TABLE `" + database + "`.t (n int); INSERT INTO `" +
                        database + "`.t VALUES (7), (11)")
                  .exitCode,
              0);
    TableLock held("`" + database + "`.t");
    const TDateTime soon = secondsAhead(7);
    const int once = addJob("added later", database, 1, "0", soon);
    writeFile(data.dataFolder() + "Schedule/schedule.ntf", "Schedule changed on: " + DateTimeText(Now()) + "\r\n");
    ASSERT_TRUE(eventually([&] { return contains(log, "Job 'added later' will run on: " + DateTimeText(soon)); }))
        << readFile(log);
    ASSERT_TRUE(eventually([&] { return contains(log, "************* [added later] OK run command line : "); }))
        << readFile(log);
    ASSERT_TRUE(eventually([&] { return agentRunning(pid); })) << describe(childrenOf(pid));

    const size_t planned = occurrences(log, "Job 'daily shop' will run on: ");
    kill(pid, SIGHUP);
    EXPECT_TRUE(eventually([&] { return contains(log, "Data Updated!  Reload Scheduled jobs."); }));
    EXPECT_TRUE(eventually([&] { return occurrences(log, "Job 'daily shop' will run on: ") > planned; }))
        << readFile(log);
    EXPECT_TRUE(agentRunning(pid)) << "the reload was served while the agent ran";
    EXPECT_TRUE(text("select id from tbljobreport where jobid=?", {once}).empty());

    held.release();
    ASSERT_TRUE(eventually([&] { return !text("select id from tbljobreport where jobid=?", {once}).empty(); }));
    EXPECT_EQ(text("select isok from tblbackups where jobid=?", {once}), "1");
    const std::string second = text("select backupname from tblbackups where jobid=?", {once});
    EXPECT_NE(readFile(second).find("INSERT INTO `t` VALUES\n(7),\n(11);"), std::string::npos) << readFile(second);
    EXPECT_EQ(column("lastrunstate", once), "0");
    // A run once is not planned again.
    EXPECT_TRUE(eventually([&] { return column("nextruntime", once).empty(); }));

    // Every agent it started is waited for: no child is left, not even a zombie.
    EXPECT_TRUE(eventually([&] { return childrenOf(pid).empty(); })) << describe(childrenOf(pid));

    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    guard.pid = 0;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(contains(log, "service stop manully."));
    EXPECT_TRUE(contains(log, "service stop.\n"));
}

TEST_F(ScheduledBackup, SignalsToTheServicesProcessGroupNeverReachARunningJob)
{
    // The job's table is held locked, so its agent still runs when the group of the
    // service, started in the foreground of a terminal, gets a hang-up and a Ctrl-C.
    const std::string database = dropAtEnd(uniqueName("grouped"));
    ASSERT_EQ(mysqlExec("CREATE DATABASE `" + database + "`; CREATE TABLE `" + database + "`.t (n int); INSERT INTO `" +
                        database + "`.t VALUES (5)")
                  .exitCode,
              0);
    TableLock held("`" + database + "`.t");
    const int job = addJob("held job", database, 1, "0", secondsAhead(6));

    std::string program = binDir() + "/HalvoraClock";
    char* argv[] = {program.data(), nullptr};
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, &attr, argv, environ), 0);
    posix_spawnattr_destroy(&attr);
    ChildGuard guard{pid};
    ASSERT_TRUE(eventually([&] { return agentRunning(pid) && newestSessionWaitingOnLock(database) > 0; }))
        << readFile(log);

    ASSERT_EQ(kill(-pid, SIGHUP), 0);
    EXPECT_TRUE(eventually([&] { return contains(log, "Data Updated!  Reload Scheduled jobs."); }));
    ASSERT_EQ(kill(-pid, SIGINT), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    guard.pid = 0;
    EXPECT_TRUE(contains(log, "service stop manully."));

    held.release();
    ASSERT_TRUE(eventually([&] { return !text("select id from tbljobreport where jobid=?", {job}).empty(); }));
    EXPECT_EQ(text("select jobstate from tbljobreport where jobid=?", {job}), "0");
    EXPECT_EQ(column("lastrunstate", job), "0");
    EXPECT_EQ(text("select isok from tblbackups where jobid=?", {job}), "1");
}

// A hangup half a second before a job's moment, while another program holds the
// agents' lock: the service still starts the agent at the moment, the agent waits
// for the lock, and the run leaves one backup and one report.
TEST_F(ScheduledBackup, AReloadJustBeforeTheMomentUnderAHeldAgentsLockLosesNoRun)
{
    const TDateTime due = secondsAhead(8);
    ChildGuard guard;
    const int job = startWithDailyShopJob(guard, "held reload", 1, due);
    ASSERT_FALSE(HasFatalFailure());

    COptex held("halvora_agent", 4000, data.dataFolder());
    ASSERT_TRUE(eventually([&] { return held.TryEnter(); }, 5000));  // between the service's own holds
    const double wait_ms = (due - 0.5 / 86400 - Now()) * 86400000.0;
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int64_t>(std::max(0.0, wait_ms))));
    kill(guard.pid, SIGHUP);
    EXPECT_TRUE(eventually([&] { return contains(log, "************* [held reload] OK run command line : "); }, 10000))
        << readFile(log);
    EXPECT_TRUE(contains(log, "Keep 1 scheduled jobs until the catalog can be read.")) << readFile(log);
    held.Leave();

    ASSERT_TRUE(eventually([&] { return !text("select id from tbljobreport where jobid=?", {job}).empty(); }))
        << readFile(log);
    EXPECT_TRUE(eventually([&] { return column("nextruntime", job) == DateTimeText(due + 1); }))
        << column("nextruntime", job);
    EXPECT_EQ(text("select count(*) from tbljobreport where jobid=?", {job}), "1");
    EXPECT_EQ(text("select count(*) from tblbackups where jobid=? and isok=1", {job}), "1");
    EXPECT_EQ(occurrences(log, "************* [held reload] OK run command line : "), 1u);
}

// A copy of the catalogue as it stands, for putting back later.
void copyCatalogTo(const std::string& path)
{
    ASSERT_TRUE(lock_and_open_catalog());
    EXPECT_TRUE(exec_sql("VACUUM INTO ?", {path}));
    close_and_unlock_catalog();
}

// The catalogue removed, then emptied, under the running service with a job due in
// each gap: no run starts, so none makes a catalogue; once the file is back the
// moment starts late, once, and its run records itself there.
TEST_F(ScheduledBackup, AJobDueWhileTheCatalogueIsGoneRunsOnceItIsBack)
{
    const std::string catalog = data.dataFolder() + "catalog.dat";
    TDateTime due = secondsAhead(8);
    ChildGuard guard;
    int id = addJob("removed", "shop", 1, "0", due);
    startClock(guard, "removed", due);
    ASSERT_FALSE(HasFatalFailure());
    for (const bool emptied : {false, true}) {
        const std::string name = emptied ? "emptied" : "removed";
        SCOPED_TRACE(name);
        if (emptied) {
            due = secondsAhead(8);
            id = addJob(name, "shop", 1, "0", due);
            writeFile(data.dataFolder() + "Schedule/schedule.ntf",
                      "Schedule changed on: " + DateTimeText(Now()) + "\r\n");
            ASSERT_TRUE(eventually([&] {
                return contains(log, "Job '" + name + "' will run on: " + DateTimeText(due));
            })) << readFile(log);
        }
        const std::string saved = data.dataFolder() + name + ".saved";
        copyCatalogTo(saved);
        if (emptied) {
            writeFile(catalog, "");
        } else {
            for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(catalog + suffix);
        }
        const std::string waits = "The catalog is missing or empty , Job '" + name + "' due on " + DateTimeText(due) +
                                  " waits for it.";
        ASSERT_TRUE(eventually([&] { return contains(log, waits); }, 20000)) << readFile(log);
        EXPECT_FALSE(contains(log, "************* [" + name + "] OK run command line"));
        EXPECT_EQ(fs::exists(catalog) ? fs::file_size(catalog) : 0u, 0u);

        fs::copy_file(saved, catalog + ".back");
        fs::rename(catalog + ".back", catalog);  // whole at once, as a restore tool puts it
        ASSERT_TRUE(eventually([&] { return !text("select id from tbljobreport where jobid=?", {id}).empty(); }))
            << readFile(log);
        EXPECT_TRUE(contains(log, "Job '" + name + "' was due on " + DateTimeText(due) + " and starts now."));
        EXPECT_EQ(text("select jobstate from tbljobreport where jobid=?", {id}), "0");
        EXPECT_EQ(text("select count(*) from tblbackups where jobid=? and isok=1", {id}), "1");
        EXPECT_EQ(occurrences(log, "************* [" + name + "] OK run command line"), 1u);
        EXPECT_TRUE(eventually([&] { return childrenOf(guard.pid).empty(); })) << describe(childrenOf(guard.pid));
    }
    EXPECT_FALSE(contains(log, "No scheudle defined."));
}

// What the service starts never makes a catalogue, even when the file goes between
// the service's look and the run's.
TEST_F(ScheduledBackup, ARunTheServiceStartsMakesNoCatalogue)
{
    const std::string catalog = data.dataFolder() + "catalog.dat";
    const int id = addJob("no catalogue", "shop", 1, "1", secondsAhead(3600));
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(catalog + suffix);
    int error = 0;
    const pid_t pid = spawn_agent_process({binDir() + "/HalvoraRunner", "jobid=" + std::to_string(id)}, error);
    ASSERT_GT(pid, 0) << error;
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_FALSE(fs::exists(catalog));
    EXPECT_TRUE(fs::is_empty(backups.path()));
}

// The service starts an agent with the stop signals held back until the agent can
// hear them: a stop that comes at once still ends the run "[Canceled]", with its
// report and its row.
TEST_F(ScheduledBackup, AnAgentStoppedTheMomentItIsStartedClosesItsRunCanceled)
{
    const int id = addJob("stopped at once", "shop", 1, "1", secondsAhead(3600));
    size_t runs = 0;
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        int error = 0;
        const pid_t pid = spawn_agent_process({binDir() + "/HalvoraRunner", "jobid=" + std::to_string(id)}, error);
        ASSERT_GT(pid, 0) << error;
        ASSERT_EQ(kill(pid, sig), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        ++runs;
        EXPECT_EQ(text("select count(*) from tbljobreport where jobid=? and jobstate=3", {id}), std::to_string(runs));
        const std::string file = text("select filename from tbljobreport where jobid=? order by id desc limit 1", {id});
        EXPECT_TRUE(contains(data.dataFolder() + "Reports/" + file, "] : Job Status : [Canceled]\r\n"));
    }
    EXPECT_TRUE(fs::is_empty(backups.path()));
}

}  // namespace
