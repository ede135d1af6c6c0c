// The agent program running backup jobs of the fixture server when the world is
// hostile: killed in the middle of a dump, under a file-size limit, with its data
// folder full. Each run either leaves a trace of what happened or says why not.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "agent_test_support.h"
#include "catalog/settings_texts.h"
#include "scheduler/clock_program_support.h"
#include "support/program_fixture.h"
#include "support/small_disk.h"
#include "support/table_lock.h"

// The environment handed to programs started with posix_spawn.
extern char** environ;

namespace {

using namespace halvora::test;
namespace fs = std::filesystem;

// Sorted, so tests can rely on the order of names; only the folder's own entries are listed.
std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class AgentBackups : public ProgramCatalogTest {
protected:
    // A database of the fixture server, dropped when the test ends.
    void makeDatabase(const std::string& tables)
    {
        // Registered to be dropped when the test ends.
        database = dropAtEnd(uniqueName("agent_backup"));
        // The variable is raised for the session first; USE makes the table statements run in the
        // new database.
        RunResult made = mysqlExec("SET max_recursive_iterations = 100000; CREATE DATABASE " +
                                   halvora::test::quoted(database) + "; USE " + halvora::test::quoted(database) + "; " +
                                   tables);
        ASSERT_EQ(made.exitCode, 0) << made.err;
    }

    // A backup job of the database; returns its id.
    int addJob(int format, const std::string& rule = kDefaultNameRule)
    {
        return addBackupJob({.name = "hostile", .format = format, .databases = database, .nameRule = rule});
    }

    // `column` of the job's only row in `table` (by jobid), or "<none>".
    std::string only(const std::string& column, const std::string& table, int id)
    {
        EXPECT_TRUE(lock_and_open_catalog());
        // Column and table are spliced into the text; only the id is bound.
        auto q = open_query("select " + column + " from " + table + " where jobid=?", {id});
        std::string value = "<none>";
        if (q && !q->Eof()) {
            value = q->Field(0).AsString();
            q->Next();
            // A second row turns the answer into "<several>", so callers can tell "one row" from
            // "many".
            if (!q->Eof()) value = "<several>";
        }
        // The query is released before the catalogue is closed and unlocked.
        q.reset();
        close_and_unlock_catalog();
        return value;
    }

    // The job's temporary files in the backup folder.
    // The backups' temporary files; with `spills` the archive writers' spill files.
    std::vector<std::string> parts(int id, bool spills = false)
    {
        // For job 12 the suffix is ".12.part"; names with ".spill." count only when `spills` is
        // set, and only those without it count otherwise.
        const std::string suffix = "." + std::to_string(id) + ".part";
        std::vector<std::string> found;
        for (const std::string& name : filesIn(backups.path()))
            if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
                (name.find(".spill.") != std::string::npos) == spills)
                found.push_back(backups.path() + "/" + name);
        return found;
    }

    // The job's `runs`-th run was recorded as cancelled and left no file; its report.
    std::string expectCanceledRun(int id, int runs)
    {
        // `jobColumn` gives the job's values over all runs, joined with commas.
        const std::string states = jobColumn("jobstate", "tbljobreport", id);
        const std::string isok = jobColumn("isok", "tblbackups", id);
        if (states.empty() || isok.empty()) {
            ADD_FAILURE() << "no report or backup row";
            return "";
        }
        // "3,3" has one comma, so it stands for 2 runs.
        EXPECT_EQ(std::count(states.begin(), states.end(), ',') + 1, runs) << states;
        // 3 is the cancelled state.
        EXPECT_EQ(states.substr(states.size() - 1), "3");
        EXPECT_EQ(lastRunState(id), "3");
        const std::string reports = jobColumn("filename", "tbljobreport", id);
        // With one run there is no comma, rfind gives npos, and npos + 1 is 0, so the whole value
        // is the name.
        const std::string report = data.dataFolder() + "Reports/" + reports.substr(reports.rfind(',') + 1);
        EXPECT_TRUE(contains(report, "] : Job Status : [Canceled]")) << readFile(report);
        EXPECT_TRUE(fs::is_empty(backups.path())) << ::testing::PrintToString(filesIn(backups.path()));
        // The last character belongs to the last run.
        EXPECT_EQ(isok.back(), '0');
        return report;
    }

    std::string database;
};

TEST_F(AgentBackups, AKilledAgentLeavesNoFileUnderABackupsNameAndTheNextRunClearsItsPart)
{
    // The first table streams out; the dump then waits at the locked second one.
    makeDatabase(digestRows("a_flows", 4000) + " CREATE TABLE z_waits (n int); INSERT INTO z_waits VALUES (1);");
    const int id = addJob(1);
    // The dump writes the first table, then stalls at this one, so the part is caught while it
    // grows.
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
            // More than 100000 bytes shows the first table is being written.
            if (name.size() > part_suffix.size() &&
                name.compare(name.size() - part_suffix.size(), part_suffix.size(), part_suffix) == 0 &&
                fs::file_size(entry.path(), ec) > 100000)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(eventually(part_grown, 30000)) << ::testing::PrintToString(filesIn(backups.path()));
    // SIGKILL gives the agent no chance to tidy up.
    kill(pid, SIGKILL);
    ASSERT_EQ(waitpid(pid, nullptr, 0), pid);
    // Cleared once reaped, so the guard no longer holds the process.
    guard.pid = 0;

    // The part, and the empty claim that held its name for it.
    const std::vector<std::string> left = filesIn(backups.path());
    // Digits sort before letters, so the ".<id>.part" file comes before the ".claim.part" one.
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].substr(left[0].size() - part_suffix.size()), part_suffix) << left[0];
    EXPECT_EQ(left[1], left[0].substr(0, left[0].size() - part_suffix.size()) + ".claim.part");
    EXPECT_EQ(fs::file_size(backups.path() + "/" + left[1]), 0u);
    // The killed run recorded no backup row.
    EXPECT_EQ(only("isok", "tblbackups", id), "<none>");

    // The next run of the job removes both and writes a whole backup.
    held.release();
    RunResult again = run({runner(), argument});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    const std::vector<std::string> now = filesIn(backups.path());
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0].substr(now[0].size() - 4), ".sql") << now[0];
    EXPECT_EQ(only("isok", "tblbackups", id), "1");
    const std::string report = data.dataFolder() + "Reports/" + only("filename", "tbljobreport", id);
    // The report of the next run names the part it removed.
    EXPECT_TRUE(contains(report, "Removed unfinished backup : " + backups.path() + "/" + left[0])) << readFile(report);
}

TEST_F(AgentBackups, AStopSignalCancelsTheRunAndTheRunIsStillClosed)
{
    makeDatabase(digestRows("a_flows", 4000) + " CREATE TABLE z_waits (n int); INSERT INTO z_waits VALUES (1);");
    const int id = addJob(1);
    const std::string trace = data.dataFolder() + "Log/HalvoraRunner.log";
    int runs = 0;
    // The three signals run the same job one after another, so the run count grows each time.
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
        // Stops once the trace shows the signal or the agent has already exited; the reaped flag
        // tells which.
        eventually(
            [&] {
                if (contains(trace, heard)) return true;
                reaped = waitpid(pid, &status, WNOHANG) == pid;
                return reaped;
            },
            30000);
        // Released only after the signal is heard: the dump may then finish, yet the run must
        // still end as cancelled.
        held.release();
        // A process already reaped through WNOHANG must not be waited for again.
        if (!reaped) {
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
        }
        guard.pid = 0;
        ++runs;
        // The agent must end on its own with 0, not be ended by the signal.
        ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);

        const std::string report = expectCanceledRun(id, runs);
        EXPECT_TRUE(contains(report, "] : Backup canceled , the backup file holds only part of the data."));
        EXPECT_TRUE(contains(trace, "Job Status : [Canceled]"));
    }
}

TEST_F(AgentBackups, AStopEndsTheRunAtOnceWhileTheDumpWaitsOnALockedTable)
{
    makeDatabase(digestRows("a_flows", 4000) + " CREATE TABLE z_waits (n int); INSERT INTO z_waits VALUES (1);");
    const int id = addJob(1);
    // Held to the end: nothing but the stop may end the runs.
    TableLock held(halvora::test::quoted(database) + ".z_waits");
    struct Case {
        int sig;
        int format;
    } cases[] = {{SIGTERM, 1}, {SIGINT, 3}, {SIGHUP, 4}};
    int runs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.sig)) + ", form " + std::to_string(c.format));
        ASSERT_TRUE(lock_and_open_catalog());
        // The job's format is changed in the catalogue before each run.
        EXPECT_TRUE(exec_sql("update tbljob set backup_format=? where id=?", {c.format, id}));
        close_and_unlock_catalog();
        // A baseline, so the wait below sees the session of this run and not one left from the
        // last.
        const int waiting = newestSessionWaitingOnLock(database);
        pid_t pid = startRunner(id);
        ChildGuard guard{pid};
        ASSERT_TRUE(eventually([&] { return newestSessionWaitingOnLock(database) > waiting; }, 30000));
        ASSERT_EQ(kill(pid, c.sig), 0);
        int status = 0;
        // Within 15 s; since the lock is never released, only the stop can end the run.
        ASSERT_TRUE(eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 15000))
            << "the run waits for the lock";
        guard.pid = 0;
        ++runs;
        ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);

        const std::string report = expectCanceledRun(id, runs);
        // A cancelled run must not also report a failure.
        EXPECT_FALSE(contains(report, "Failed to")) << readFile(report);
    }
}

// An X server of the test's own on the first free display, killed when the test ends.
struct OwnDisplay {
    pid_t pid = 0;
    std::string name;

    OwnDisplay()
    {
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        std::string program = "Xvfb", displayfd = "-displayfd", fd = "3", nolisten = "-nolisten", tcp = "tcp";
        char* argv[] = {program.data(), displayfd.data(), fd.data(), nolisten.data(), tcp.data(), nullptr};
        if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv, environ) != 0) pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        // The parent's write end is closed, so the read returns if Xvfb exits without writing.
        close(fds[1]);
        char number[16] = {};
        // Written once the server listens.
        if (pid > 0 && read(fds[0], number, sizeof number - 1) > 0) name = ":" + std::to_string(std::atoi(number));
        close(fds[0]);
    }
    ~OwnDisplay() { end(); }
    // Can be called more than once; the pid is cleared after the kill and reap.
    void end()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        pid = 0;
    }
};

TEST_F(AgentBackups, AShownAgentThatLosesItsDisplayStillClosesTheRun)
{
    makeDatabase(digestRows("a_flows", 4000) + " CREATE TABLE z_waits (n int); INSERT INTO z_waits VALUES (1);");
    const int id = addJob(1);
    TableLock held(halvora::test::quoted(database) + ".z_waits");
    OwnDisplay display;
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    // Set only around the spawn, since the child gets the environment as it is when started.
    setenv("DISPLAY", display.name.c_str(), 1);
    std::string program = runner(), argument = "jobid=" + std::to_string(id), show = "show";
    char* argv[] = {program.data(), argument.data(), show.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
    unsetenv("DISPLAY");
    ChildGuard guard{pid};
    // Waits until the dump has a part and a session waits on the lock.
    ASSERT_TRUE(eventually([&] { return !parts(id).empty() && newestSessionWaitingOnLock(database) > 0; }, 30000));

    // The display goes away while the dump waits on the lock.
    display.end();
    int status = 0;
    ASSERT_TRUE(eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 15000));
    guard.pid = 0;
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    expectCanceledRun(id, 1);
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
    // The inode tells the first run's part apart from any later part, whatever its name.
    const ino_t firstPart = st.st_ino;

    // The second run is past its clean-up once it has a temporary file of its own.
    pid_t second = startRunner(id);
    ChildGuard secondGuard{second};
    // A part with another inode shows the second run has started writing without removing the
    // first one's.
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

    // Both runs succeeded.
    EXPECT_EQ(jobColumn("jobstate", "tbljobreport", id), "0,0");
    EXPECT_EQ(jobColumn("isok", "tblbackups", id), "1,1");
    const std::string names = jobColumn("backupname", "tblbackups", id);
    // Split at the first comma into the two runs' backup names.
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
    // Only the two whole backups are left.
    EXPECT_EQ(filesIn(backups.path()).size(), 2u);
}

TEST_F(AgentBackups, RunsOfJobsThatNameTheirBackupsAlikeEachKeepABackupOfTheirOwn)
{
    makeDatabase(digestRows("a_flows", 4000) + " CREATE TABLE z_waits (n int); INSERT INTO z_waits VALUES (5);");
    // Jobs of one server and database whose names carry no time: every run of them
    // names its backup as runs of one second do.
    struct Form {
        int format;
        const char* extension;
    } forms[] = {{0, ".bak"}, {1, ".sql"}, {2, ".sql.gz"}, {3, ".sql.7z"}, {4, ".sql.zip"}};
    for (const Form& form : forms) {
        SCOPED_TRACE(form.extension);
        std::vector<int> ids;
        // Three jobs of the format, all with one name rule.
        for (int i = 0; i < 3; ++i)
            ids.push_back(addBackupJob({.name = "alike" + std::to_string(form.format) + "_" + std::to_string(i),
                                        .format = form.format,
                                        .databases = database,
                                        .nameRule = "0[server]_[database]"}));
        // Every run has picked its name and is filling its file before any ends.
        TableLock held(halvora::test::quoted(database) + ".z_waits");
        std::deque<ChildGuard> runs;
        // A deque keeps the guards in place as more are added.
        for (int id : ids) runs.emplace_back().pid = startRunner(id);
        ASSERT_TRUE(eventually(
            [&] { return std::all_of(ids.begin(), ids.end(), [&](int id) { return !parts(id).empty(); }); }, 30000))
            << ::testing::PrintToString(filesIn(backups.path()));
        // Released only once every run has a part, so all of them picked a name while the others
        // held theirs.
        held.release();
        for (ChildGuard& run : runs) {
            EXPECT_TRUE(exitsWithZero(run.pid));
            run.pid = 0;
        }

        std::set<std::string> names;
        for (int id : ids) {
            const std::string report = data.dataFolder() + "Reports/" + only("filename", "tbljobreport", id);
            EXPECT_EQ(only("jobstate", "tbljobreport", id), "0") << readFile(report);
            EXPECT_EQ(only("isok", "tblbackups", id), "1");
            const std::string file = only("backupname", "tblbackups", id);
            names.insert(fs::path(file).filename().string());
            const std::string dump = dumpOf(file, form.format, false, "");
            EXPECT_NE(dump.find("INSERT INTO `z_waits` VALUES\n(5);"), std::string::npos) << file;
            EXPECT_NE(dump.find("\n-- Dump completed on "), std::string::npos) << file;
        }
        const std::string stem = "[db01]_[" + database + "]";
        // The rule gives every run the same stem, so the second and third runs add " (2)" and "
        // (3)".
        EXPECT_EQ(names, (std::set<std::string>{stem + form.extension, stem + " (2)" + form.extension,
                                                stem + " (3)" + form.extension}));
        for (const std::string& name : filesIn(backups.path()))
            EXPECT_FALSE(name.ends_with(".part")) << "left behind: " << name;
    }
}

// "a,b" gives two items; an empty text gives none.
std::vector<std::string> splitList(const std::string& text)
{
    std::vector<std::string> items;
    std::stringstream list(text);
    for (std::string item; std::getline(list, item, ',');) items.push_back(item);
    return items;
}

// The text after `label` up to the end of its line in a report, empty when none.
std::string reportValue(const std::string& report, const std::string& label)
{
    const std::string text = readFile(report);
    const size_t at = text.find(label);
    if (at == std::string::npos) return "";
    // When no '\r' follows, the length wraps to a huge value and substr keeps the rest of the
    // text.
    return text.substr(at + label.size(), text.find('\r', at) - at - label.size());
}

TEST_F(AgentBackups, TwoRunsThatBeginInOneSecondKeepAReportEach)
{
    makeDatabase("CREATE TABLE t (n int); INSERT INTO t VALUES (1);");
    const int id = addJob(1);
    // Up to five tries, until the two runs of a try share a start second.
    for (int attempt = 1; attempt <= 5; ++attempt) {
        // Started together just after a second begins, both runs take it as their start.
        const auto now = std::chrono::system_clock::now();
        // Waits until 20 ms past the next whole second; at 10.7 s it sleeps until 11.02 s.
        std::this_thread::sleep_until(std::chrono::ceil<std::chrono::seconds>(now) + std::chrono::milliseconds(20));
        ChildGuard one{startRunner(id)}, other{startRunner(id)};
        for (ChildGuard* guard : {&one, &other}) {
            int status = 0;
            ASSERT_EQ(waitpid(guard->pid, &status, 0), guard->pid);
            guard->pid = 0;
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        const std::vector<std::string> times = splitList(jobColumn("creation_time", "tbljobreport", id));
        const std::vector<std::string> files = splitList(jobColumn("filename", "tbljobreport", id));
        // Each try adds two runs, so after try 3 there are 6 values.
        ASSERT_EQ(times.size(), 2u * attempt);
        // Different seconds: the case under test did not happen, so try again.
        if (times[times.size() - 1] != times[times.size() - 2]) continue;

        SCOPED_TRACE("attempt " + std::to_string(attempt));
        const std::string first = files[files.size() - 2], second = files.back();
        EXPECT_NE(first, second);
        const std::string reports = data.dataFolder() + "Reports/";
        const std::string backupOfFirst = reportValue(reports + first, "] : Name of backup : ");
        const std::string backupOfSecond = reportValue(reports + second, "] : Name of backup : ");
        EXPECT_FALSE(backupOfFirst.empty()) << readFile(reports + first);
        EXPECT_FALSE(backupOfSecond.empty()) << readFile(reports + second);
        EXPECT_NE(backupOfFirst, backupOfSecond) << "each report holds its own run";
        EXPECT_TRUE(contains(reports + first, "] : Job Status : [Succeeded]"));
        EXPECT_TRUE(contains(reports + second, "] : Job Status : [Succeeded]"));
        return;
    }
    FAIL() << "no two runs began in one second";
}

// Every file below the backup folder, relative to it.
std::vector<std::string> treeOf(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(entry.path().string().substr(folder.size() + 1));
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(AgentBackups, AStoppedOrKilledRunLeavesNoFolderOfItsOwn)
{
    makeDatabase(digestRows("a_flows", 4000) + " CREATE TABLE z_waits (n int); INSERT INTO z_waits VALUES (1);");
    // The rule gives each backup a folder of its own, as the check at the end shows.
    const int id = addJob(1, "1[datetime]\\[database]");
    auto partGrown = [&] {
        std::error_code ec;
        // The error code stops a folder that vanishes during the walk from throwing.
        for (const auto& entry : fs::recursive_directory_iterator(backups.path(), ec))
            if (entry.path().extension() == ".part" && fs::file_size(entry.path(), ec) > 100000) return true;
        return false;
    };
    for (int sig : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(strsignal(sig));
        TableLock held(halvora::test::quoted(database) + ".z_waits");
        ChildGuard guard{startRunner(id)};
        ASSERT_TRUE(eventually(partGrown, 30000)) << ::testing::PrintToString(treeOf(backups.path()));
        ASSERT_EQ(kill(guard.pid, sig), 0);
        if (sig == SIGTERM) {
            // Once the agent heard the stop, the dump may go on to its end.
            const std::string heard = "Signal " + std::to_string(sig) + " received";
            eventually([&] { return contains(data.dataFolder() + "Log/HalvoraRunner.log", heard); }, 30000);
            held.release();
        }
        // In the SIGTERM case the dump may finish before the exit; the run must still leave
        // nothing.
        ASSERT_EQ(waitpid(guard.pid, nullptr, 0), guard.pid);
        guard.pid = 0;
        // The stopped run leaves the backup folder empty; the killed run is checked after the
        // loop.
        if (sig == SIGTERM)
            EXPECT_TRUE(fs::is_empty(backups.path())) << ::testing::PrintToString(treeOf(backups.path()));
    }
    // The killed run's part, and the claim of its name, keep their folder until the
    // next run clears them all.
    ASSERT_EQ(treeOf(backups.path()).size(), 3u) << ::testing::PrintToString(treeOf(backups.path()));
    // Over a second, so the next run's datetime differs from the killed run's folder name.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // the next run gets a folder of its own
    RunResult next = run({runner(), "jobid=" + std::to_string(id)});
    EXPECT_EQ(next.exitCode, 0) << next.err;
    const std::vector<std::string> left = treeOf(backups.path());
    // The new folder and the database file in it.
    ASSERT_EQ(left.size(), 2u) << ::testing::PrintToString(left);
    EXPECT_EQ(left[1], left[0] + "/[" + database + "].sql");
}

TEST_F(AgentBackups, AFileSizeLimitFailsTheItemAndTheRunIsReported)
{
    makeDatabase(digestRows("big", 12000));  // a dump of about 1.7 MB
    const int id = addJob(1);
    // A limit of 1048576 bytes (1 MiB) on the agent's files, below the dump's size.
    RunResult limited = run({"prlimit", "--fsize=1048576", runner(), "jobid=" + std::to_string(id)});
    EXPECT_EQ(limited.exitCode, 0) << "the agent lives to report: " << limited.err;
    // 2 is the failed state.
    EXPECT_EQ(only("jobstate", "tbljobreport", id), "2");
    EXPECT_EQ(only("isok", "tblbackups", id), "0");
    EXPECT_TRUE(fs::is_empty(backups.path())) << "no cut file under any name";
    const std::string report = data.dataFolder() + "Reports/" + only("filename", "tbljobreport", id);
    EXPECT_TRUE(contains(report, "Failed to save backup data , error=File too large")) << readFile(report);
}

TEST_F(AgentBackups, AFullDataFolderEndsNonZeroWithTheReasonOnStandardError)
{
    // A 2 MB tmpfs over the data folder; the test is skipped where none can be mounted.
    SmallDisk disk(data.dataFolder(), "2m");
    if (!disk.mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here: " << disk.error();
    makeDatabase(digestRows("small", 100));
    const int id = addJob(1);
    {  // Fill what is left of the data folder.
        std::ofstream filler(data.dataFolder() + "filler", std::ios::binary);
        const std::string block(65536, 'x');
        // Writes 64 KiB blocks until a write fails and the stream goes bad.
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
        }
    }
    RunResult full = run({runner(), "jobid=" + std::to_string(id)});
    // The run cannot be recorded in a full folder, so the agent ends non-zero and says why on
    // standard error.
    EXPECT_NE(full.exitCode, 0);
    EXPECT_NE(full.err.find("HalvoraRunner: the run of jobid=" + std::to_string(id) + " could not be recorded: "),
              std::string::npos)
        << full.err;
}

}  // namespace
