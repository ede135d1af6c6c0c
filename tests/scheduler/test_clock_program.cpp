// The real HalvoraClock in the foreground over a temporary data folder: reload
// on SIGHUP, a job added through the schedule notice gets its next run and
// starts the agent, SIGTERM stops; and its unit file switches.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

#include "backupset/optex.h"
#include "clock_program_support.h"
#include "platform/datetime.h"
#include "platform/sqlite_db.h"
#include "support/test_support.h"

extern char** environ;

namespace {

using namespace halvora::test;
namespace fs = std::filesystem;

void sql(const std::string& path, const std::string& statement)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 10000);  // the service may be reading it
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, statement.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

std::string nextRunTime(const std::string& path, int id)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_busy_timeout(db, 10000);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, ("select nextruntime from tbljob where id=" + std::to_string(id)).c_str(), -1, &stmt,
                       nullptr);
    std::string value;
    if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0))
        value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return value;
}

// Targets of the descriptors above 2 in an `ls -l /proc/self/fd` listing that
// this test process did not hand down itself (the shell's and ls's own aside).
std::vector<std::string> leakedDescriptors(const std::string& listing)
{
    std::set<std::string> ours;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        ours.insert(fs::read_symlink(entry.path(), ec).string());
    }
    std::vector<std::string> leaked;
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t arrow = line.find(" -> ");
        if (arrow == std::string::npos) continue;
        const size_t space = line.rfind(' ', arrow - 1);
        const int fd = std::atoi(line.c_str() + space + 1);
        const std::string target = line.substr(arrow + 4);
        if (fd <= 2 || target == "/dev/null" || target.rfind("/proc/", 0) == 0 || ours.count(target)) continue;
        leaked.push_back(std::to_string(fd) + " -> " + target);
    }
    return leaked;
}

// The program with a stand-in agent beside it that records its arguments.
class ProgramFolder {
public:
    explicit ProgramFolder(const std::string& record)
    {
        program = dir.file("HalvoraClock");
        fs::copy_file(binDir() + "/HalvoraClock", program);
        chmod(program.c_str(), 0755);
        // It also lists the descriptors a child of it sees: none of the service's may leak.
        writeFile(dir.file("HalvoraRunner"), "#!/bin/sh\nls -l /proc/self/fd > '" + record +
                                                 ".fds'\n"
                                                 "for a in \"$@\"; do printf '[%s]' \"$a\"; done >> '" +
                                                 record + "'\necho >> '" + record + "'\n");
        chmod(dir.file("HalvoraRunner").c_str(), 0755);
    }
    TempDir dir;
    std::string program;
};

TEST(ClockProgram, ReloadsOnHangupStartsANewJobAfterANoticeAndStopsOnTerm)
{
    ScopedDataFolder data;
    const std::string folder = data.dataFolder();
    fs::create_directories(folder + "Schedule");
    const std::string catalog = folder + "catalog.dat";
    const std::string record = folder + "agent-argv.txt";
    const std::string log = folder + "Log/HalvoraClock.log";
    ProgramFolder programs(record);

    // No catalogue yet: the service creates it and finds nothing to schedule.
    pid_t pid = 0;
    char* argv[] = {programs.program.data(), nullptr};
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
    ChildGuard guard{pid};
    ASSERT_TRUE(eventually([&] { return contains(log, "No scheudle defined."); })) << readFile(log);
    ASSERT_TRUE(fileExists(catalog));

    // Nothing is sent when a job is added, but a hangup reloads.
    const TDateTime tomorrow = Now() + 1;
    sql(catalog,
        "insert into tbljob (jobname, schedule, use_schedule) values ('daily', '" + schedule("1", tomorrow) + "', 1)");
    kill(pid, SIGHUP);
    ASSERT_TRUE(eventually([&] { return contains(log, "Data Updated!  Reload Scheduled jobs."); }));
    ASSERT_TRUE(eventually([&] { return contains(log, "Job 'daily' will run on: "); })) << readFile(log);
    EXPECT_TRUE(eventually([&] { return nextRunTime(catalog, 1) == DateTimeText(tomorrow); }));

    // A job added by the manager, due in a few seconds, then the notice.
    const TDateTime due = Now() + 6.0 / 86400;
    sql(catalog,
        "insert into tbljob (jobname, schedule, use_schedule) values ('soon', '" + schedule("0", due) + "', 1)");
    writeFile(folder + "Schedule/schedule.ntf", "Schedule changed on: " + DateTimeText(Now()) + "\n");
    ASSERT_TRUE(eventually([&] { return contains(log, "Job 'soon' will run on: "); })) << readFile(log);
    EXPECT_TRUE(contains(log, "Job 'soon' will run on: " + DateTimeText(due)));
    // Written right after that line; it becomes empty again once the run is behind.
    EXPECT_TRUE(eventually([&] { return nextRunTime(catalog, 2) == DateTimeText(due); }));
    ASSERT_TRUE(eventually([&] { return contains(record, "\n"); })) << readFile(log);
    EXPECT_EQ(readFile(record), "[jobid=2]\n");
    for (const std::string& target : leakedDescriptors(readFile(record + ".fds"))) ADD_FAILURE() << target;
    EXPECT_TRUE(contains(
        log, "************* [soon] OK run command line : " + programs.dir.file("HalvoraRunner") + " \"jobid=2\""));

    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    guard.pid = 0;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string text = readFile(log);
    EXPECT_NE(text.find("service stop manully."), std::string::npos);
    EXPECT_NE(text.find("service stop.\n"), std::string::npos);
    EXPECT_NE(text.find("----------------------------End[ "), std::string::npos);
}

// A moment a few seconds ahead, in whole seconds as the schedule keeps it.
TDateTime secondsAhead(int seconds)
{
    TDateTime when = 0;
    ParseDateTimeText(DateTimeText(Now() + seconds / 86400.0), when);
    return when;
}

void sleepUntil(TDateTime when)
{
    const double ms = (when - Now()) * 86400000.0;
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int64_t>(ms)));
}

// The service over a fresh data folder with a stand-in agent, ended however the test ends.
class RunningClock {
public:
    RunningClock()
        : folder(data.dataFolder()),
          catalog(folder + "catalog.dat"),
          record(folder + "agent-argv.txt"),
          log(folder + "Log/HalvoraClock.log"),
          programs(record)
    {
        fs::create_directories(folder + "Schedule");
    }
    // Starts it on a new catalogue, which it makes.
    void start()
    {
        char* argv[] = {programs.program.data(), nullptr};
        ASSERT_EQ(posix_spawn(&guard.pid, argv[0], nullptr, nullptr, argv, environ), 0);
        ASSERT_TRUE(eventually([&] { return contains(log, "No scheudle defined."); })) << readFile(log);
    }
    // A job, loaded by a hangup.
    int addJob(const std::string& name, const std::string& xml)
    {
        sql(catalog, "insert into tbljob (jobname, schedule, use_schedule) values ('" + name + "', '" + xml + "', 1)");
        kill(guard.pid, SIGHUP);
        EXPECT_TRUE(eventually([&] { return contains(log, "Job '" + name + "' will run on"); })) << readFile(log);
        return ++jobs;
    }
    size_t starts(int id) const { return occurrences(record, "[jobid=" + std::to_string(id) + "]"); }
    // SIGTERM, and how long until the program has ended; -1 when not within `limit_ms`.
    int64_t stop(int64_t limit_ms)
    {
        const auto sent = std::chrono::steady_clock::now();
        kill(guard.pid, SIGTERM);
        for (;;) {
            const int64_t waited =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent).count();
            if (waitpid(guard.pid, nullptr, WNOHANG) == guard.pid) {
                guard.pid = 0;
                return waited;
            }
            if (waited > limit_ms) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    ScopedDataFolder data;
    std::string folder, catalog, record, log;
    ProgramFolder programs;
    ChildGuard guard;
    int jobs = 0;
};

TEST(ClockProgram, AReloadHalfASecondBeforeADueMomentKeepsItsRun)
{
    RunningClock clock;
    clock.start();
    const TDateTime hangup_due = secondsAhead(5);
    const TDateTime notice_due = hangup_due + 4.0 / 86400;
    const int hangup_job = clock.addJob("hangup", schedule("1", hangup_due));
    const int notice_job = clock.addJob("notice", schedule("1", notice_due));

    sleepUntil(hangup_due - 0.5 / 86400);
    kill(clock.guard.pid, SIGHUP);
    // The notice's refresh comes 2 s after it.
    sleepUntil(notice_due - 2.5 / 86400);
    writeFile(clock.folder + "Schedule/schedule.ntf", "Schedule changed on: " + DateTimeText(Now()) + "\n");

    EXPECT_TRUE(eventually([&] { return clock.starts(hangup_job) > 0 && clock.starts(notice_job) > 0; }, 10000))
        << readFile(clock.log);
    EXPECT_TRUE(eventually([&] {
        return nextRunTime(clock.catalog, hangup_job) == DateTimeText(hangup_due + 1) &&
               nextRunTime(clock.catalog, notice_job) == DateTimeText(notice_due + 1);
    }));
    EXPECT_TRUE(contains(clock.log, "schedule changed, refresh data"));
    EXPECT_EQ(clock.starts(hangup_job), 1u);
    EXPECT_EQ(clock.starts(notice_job), 1u);
}

// The manager's save half a second before the moment: the row, then the notice,
// whose reload comes only after the jobs' timers.
TEST(ClockProgram, AJobDeletedOrPausedHalfASecondBeforeItsMomentDoesNotStart)
{
    RunningClock clock;
    clock.start();
    const TDateTime due = secondsAhead(6);
    const int deleted = clock.addJob("deleted", schedule("1", due));
    const int paused = clock.addJob("paused", schedule("1", due));
    const int kept = clock.addJob("kept", schedule("1", due));

    sleepUntil(due - 0.5 / 86400);
    sql(clock.catalog, "delete from tbljob where id=" + std::to_string(deleted));
    std::string held = schedule("1", due);
    held.insert(held.find("</schedule>"), "<pause>1</pause>");
    sql(clock.catalog, "update tbljob set schedule='" + held + "' where id=" + std::to_string(paused));
    writeFile(clock.folder + "Schedule/schedule.ntf", "Schedule changed on: " + DateTimeText(Now()) + "\n");

    EXPECT_TRUE(eventually([&] { return clock.starts(kept) == 1; }, 10000)) << readFile(clock.log);
    EXPECT_TRUE(eventually([&] { return contains(clock.log, "schedule changed, refresh data"); }, 10000));
    EXPECT_EQ(clock.starts(deleted), 0u) << readFile(clock.log);
    EXPECT_EQ(clock.starts(paused), 0u) << readFile(clock.log);
    EXPECT_TRUE(contains(clock.log, "Job 'deleted' was deleted , not started.")) << readFile(clock.log);
    EXPECT_TRUE(contains(clock.log, "Job 'paused' was paused , not started.")) << readFile(clock.log);
    EXPECT_EQ(nextRunTime(clock.catalog, paused), "Paused");
}

// A job added by other means and announced by a hangup half a second before its
// moment starts then; one added while another program holds the agents' lock and
// due during the hold starts late once the lock is free, and says so.
TEST(ClockProgram, AJobAddedRightBeforeOrDuringAHoldOfTheLockStillStarts)
{
    RunningClock clock;
    clock.start();
    const TDateTime due = secondsAhead(4);
    sleepUntil(due - 0.5 / 86400);
    sql(clock.catalog,
        "insert into tbljob (jobname, schedule, use_schedule) values ('late', '" + schedule("1", due) + "', 1)");
    kill(clock.guard.pid, SIGHUP);
    EXPECT_TRUE(eventually([&] { return clock.starts(1) == 1; }, 10000)) << readFile(clock.log);
    EXPECT_TRUE(eventually([&] { return nextRunTime(clock.catalog, 1) == DateTimeText(due + 1); }));

    COptex lock("halvora_agent", 4000, clock.folder);
    ASSERT_TRUE(eventually([&] { return lock.TryEnter(); }, 10000));  // between the service's own holds
    const TDateTime held_due = secondsAhead(3);
    sql(clock.catalog,
        "insert into tbljob (jobname, schedule, use_schedule) values ('held', '" + schedule("0", held_due) + "', 1)");
    writeFile(clock.folder + "Schedule/schedule.ntf", "Schedule changed on: " + DateTimeText(Now()) + "\n");
    EXPECT_TRUE(
        eventually([&] { return contains(clock.log, "Keep 1 scheduled jobs until the catalog can be read."); }, 10000))
        << readFile(clock.log);
    sleepUntil(held_due + 2.0 / 86400);
    EXPECT_EQ(clock.starts(2), 0u);
    lock.Leave();
    EXPECT_TRUE(eventually([&] { return clock.starts(2) == 1; }, 10000)) << readFile(clock.log);
    EXPECT_TRUE(contains(clock.log, "Job 'held' was due on " + DateTimeText(held_due) + " and starts now."))
        << readFile(clock.log);
}

// Twenty jobs whose next run times another program's hold of the catalogue keeps
// out: the stop waits for none of them, nor for more than a short look at the
// catalogue, beyond what a stop with nothing held takes.
TEST(ClockProgram, AStopUnderAHeldCatalogueWaitsNoLongerForTwentyJobs)
{
    const auto twentyJobs = [](RunningClock& clock) {
        for (int i = 0; i < 20; ++i)
            sql(clock.catalog, "insert into tbljob (jobname, schedule, use_schedule) values ('job" + std::to_string(i) +
                                   "', '" + schedule("1", Now() + 1.0 / 24) + "', 1)");
        kill(clock.guard.pid, SIGHUP);
        EXPECT_TRUE(eventually([&] { return occurrences(clock.log, "OK update next run time.") >= 20; }))
            << readFile(clock.log);
    };
    int64_t control_ms = 0;
    {
        RunningClock clock;
        clock.start();
        twentyJobs(clock);
        kill(clock.guard.pid, SIGHUP);
        EXPECT_TRUE(eventually([&] { return occurrences(clock.log, "Data Updated!") == 2; }));
        control_ms = clock.stop(30000);
        ASSERT_GE(control_ms, 0);
    }
    RunningClock clock;
    clock.start();
    twentyJobs(clock);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(clock.catalog.c_str(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 10000);
    ASSERT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    kill(clock.guard.pid, SIGHUP);  // twenty next run times to write, and the catalogue held
    EXPECT_TRUE(eventually([&] { return occurrences(clock.log, "Data Updated!") == 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // into its looks at the held catalogue

    const int64_t held_ms = clock.stop(60000);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_GE(held_ms, 0) << "no stop while held";
    EXPECT_LT(held_ms, 2 * control_ms + 1000) << "with nothing held: " << control_ms;
}

// A lock file that cannot be used at all is no hold that never ends: the service
// reads and writes as it would unlocked.
TEST(ClockProgram, AnUnusableLockFileIsNoHoldThatNeverEnds)
{
    RunningClock clock;
    fs::create_directories(clock.folder + "halvora_agent.lock");  // a folder where the lock file belongs
    clock.start();
    const TDateTime due = secondsAhead(3600);
    clock.addJob("unlocked", schedule("1", due));
    EXPECT_TRUE(eventually([&] { return nextRunTime(clock.catalog, 1) == DateTimeText(due); }));
    EXPECT_FALSE(contains(clock.log, "The lock halvora_agent is held by another program.")) << readFile(clock.log);
    EXPECT_FALSE(contains(clock.log, "Keep ")) << readFile(clock.log);
}

// Anything but its own switches prints how to call it, and no service starts.
TEST(ClockProgram, AnUnknownArgumentPrintsTheUsageAndStartsNothing)
{
    ScopedDataFolder data;
    for (const char* argument : {"--help", "-h", "nonsense"}) {
        SCOPED_TRACE(argument);
        const RunResult r = run({binDir() + "/HalvoraClock", argument});
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(r.err.find("Usage: HalvoraClock [INSTALL | UNINSTALL] [SILENT]"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(std::string("unknown argument '") + argument + "'"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fileExists(data.dataFolder() + "Log/HalvoraClock.log"));
    EXPECT_FALSE(fileExists(data.dataFolder() + "catalog.dat"));
}

enum class Holder { AgentsLock, Catalogue };

// Another program holds the agents' lock or the catalogue over a reload, a due
// moment and the stop: the run starts, and the stop, beyond what one with nothing
// held takes, waits neither for the hold nor for the catalogue's busy timeout.
TEST(ClockProgram, AStopIsHeardAndRunsStartWhileAnotherProgramHoldsTheLockOrTheCatalogue)
{
    int64_t control_ms = 0;
    {
        RunningClock clock;
        clock.start();
        control_ms = clock.stop(30000);
        ASSERT_GE(control_ms, 0);
    }
    for (const Holder holder : {Holder::AgentsLock, Holder::Catalogue}) {
        SCOPED_TRACE(holder == Holder::AgentsLock ? "agents' lock" : "catalogue");
        RunningClock clock;
        clock.start();
        const int id = clock.addJob("held", schedule("1", secondsAhead(6)));

        COptex lock("halvora_agent", 4000, clock.folder);
        sqlite3* db = nullptr;
        if (holder == Holder::AgentsLock) {
            ASSERT_TRUE(eventually([&] { return lock.TryEnter(); }, 10000));  // between the service's own holds
        } else {
            ASSERT_EQ(sqlite3_open(clock.catalog.c_str(), &db), SQLITE_OK);
            sqlite3_busy_timeout(db, 10000);  // the service may be writing
            ASSERT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        kill(clock.guard.pid, SIGHUP);
        EXPECT_TRUE(eventually([&] { return clock.starts(id) == 1; }, 15000)) << readFile(clock.log);
        if (holder == Holder::AgentsLock)
            EXPECT_TRUE(contains(clock.log, "Keep 1 scheduled jobs until the catalog can be read."))
                << readFile(clock.log);

        const int64_t held_ms = clock.stop(control_ms + TSqliteConnection::kBusyTimeoutMs);
        EXPECT_GE(held_ms, 0) << "no stop while held";
        EXPECT_LT(held_ms, control_ms + TSqliteConnection::kBusyTimeoutMs / 2) << "with nothing held: " << control_ms;
        if (db) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        }
        if (holder == Holder::AgentsLock) lock.Leave();
        EXPECT_TRUE(contains(clock.log, "service stop.\n")) << readFile(clock.log);
    }
}

TEST(ClockProgram, ASecondServiceOnTheSameDataFolderLeavesAtOnce)
{
    ScopedDataFolder data;
    const std::string log = data.dataFolder() + "Log/HalvoraClock.log";
    ProgramFolder programs(data.dataFolder() + "agent-argv.txt");
    pid_t pid = 0;
    char* argv[] = {programs.program.data(), nullptr};
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
    ChildGuard guard{pid};
    ASSERT_TRUE(eventually([&] { return contains(log, "No scheudle defined."); })) << readFile(log);

    const RunResult second = run({programs.program});
    EXPECT_NE(second.exitCode, 0);
    EXPECT_NE(second.err.find("Another HalvoraClock is already running on the data folder " + data.dataFolder()),
              std::string::npos)
        << second.err;
    EXPECT_EQ(occurrences(log, "service started."), 1u);
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the first one serves on";

    // Once the first has stopped, a new one may start.
    kill(pid, SIGTERM);
    ASSERT_EQ(waitpid(pid, nullptr, 0), pid);
    guard.pid = 0;
    pid_t next = 0;
    ASSERT_EQ(posix_spawn(&next, argv[0], nullptr, nullptr, argv, environ), 0);
    ChildGuard next_guard{next};
    EXPECT_TRUE(eventually([&] { return occurrences(log, "service started.") == 2; })) << readFile(log);
}

TEST(ClockProgram, InstallWritesTheUnitAndUninstallRemovesIt)
{
    TempDir units;
    setenv("HALVORA_UNIT_FOLDER", units.path().c_str(), 1);
    const std::string program = binDir() + "/HalvoraClock";
    const std::string unit = units.file("HalvoraSchedulerEngine.service");

    const RunResult silent = run({program, "INSTALL", "SILENT"});
    EXPECT_EQ(silent.exitCode, 0);
    EXPECT_EQ(silent.out + silent.err, "");
    const std::string text = readFile(unit);
    EXPECT_NE(text.find("\nDescription=Halvora Scheduler Engine , run schedued backup and restore job.\n"),
              std::string::npos);
    EXPECT_NE(text.find("\nExecStart=\"" + fs::canonical(program).string() + "\"\n"), std::string::npos);
    EXPECT_NE(text.find("\nKillMode=process\n"), std::string::npos);
    // A reload signals the service alone, never the agents it started.
    EXPECT_NE(text.find("\nExecReload=/bin/kill -HUP $MAINPID\n"), std::string::npos) << text;
    // Readable by everyone, as systemd wants a unit, whatever the program's umask.
    EXPECT_EQ(fs::status(unit).permissions(), fs::perms(0644));

    const RunResult loud = run({program, "/uninstall"});
    EXPECT_EQ(loud.exitCode, 0);
    EXPECT_FALSE(loud.out.empty());
    EXPECT_FALSE(fileExists(unit));

    fs::create_directory(unit);  // a folder where the unit file belongs
    const RunResult blocked = run({program, "INSTALL"});
    EXPECT_NE(blocked.exitCode, 0);
    EXPECT_FALSE(blocked.err.empty());
    unsetenv("HALVORA_UNIT_FOLDER");
}

}  // namespace
