// The agent program while a server keeps it waiting: a restore or synchronisation
// whose drop of its target waits on another session's lock, and a server that takes
// the connection and never says a word. A stop ends the run at once and what it
// stopped never happens later; a silent server fails the run by itself.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "agent_test_support.h"
#include "catalog/settings_texts.h"
#include "mysqlclient/client_timeouts.h"
#include "platform/sqlite_db.h"
#include "scheduler/clock_program_support.h"
#include "support/catalog_lock.h"
#include "support/program_fixture.h"
#include "support/table_lock.h"

extern char** environ;

namespace {

using namespace halvora::test;
using Clock = std::chrono::steady_clock;

class AgentServerWaits : public ProgramCatalogTest {
protected:
    // A database of the test's own whose table `orders` holds three rows.
    std::string ordersDatabase(const std::string& prefix)
    {
        const std::string name = dropAtEnd(uniqueName(prefix));
        const std::string db = halvora::test::quoted(name);
        RunResult made = mysqlExec("CREATE DATABASE " + db + "; CREATE TABLE " + db +
                                   ".orders (id int primary key, item varchar(20)); INSERT INTO " + db +
                                   ".orders VALUES (1, 'tea'), (2, 'cup'), (3, 'pot')");
        EXPECT_EQ(made.exitCode, 0) << made.err;
        return name;
    }

    int addJob(const std::string& sql, const SqlValues& values)
    {
        EXPECT_TRUE(lock_and_open_catalog());
        EXPECT_TRUE(exec_sql(sql, values));
        const int id = static_cast<int>(fdm->conn.LastInsertId());
        close_and_unlock_catalog();
        return id;
    }

    // A restore of a plain backup of `source` into `target` on `server`, database
    // level, with overwrite.
    int addRestoreJob(const std::string& source, const std::string& target, const std::string& server)
    {
        const std::string path = backups.file(source + ".sql");
        writeFile(path, "CREATE TABLE orders (id int primary key, item varchar(20));\n"
                        "INSERT INTO orders VALUES (7, 'new');\n");
        const int backup = addJob("insert into tblbackups (jobid, jobname, backuplevel, jobtype, servername, dbname, "
                                  "backupname, creationtime, tablename, backup_format, isok, outputfiletype) "
                                  "values (1, 'b', 0, 0, 'db01', ?, ?, '2024-01-01 00:00:00', '', 1, 1, 0)",
                                  {source, path});
        TRestoreXmlItem item;
        item.servername = "db01";
        item.dbname = source;
        item.target_server = server;
        item.target_dbname = target;
        item.overwrite = 1;
        item.backup_selection = 1;
        item.backup_id = backup;
        return addJob("insert into tbljob (jobname, jobtype, resbackups, use_schedule) values ('restore', 1, ?, 0)",
                      {restore_xml_text({item})});
    }

    // A synchronisation on the fly of `source` into `target`, with overwrite.
    int addSyncJob(const std::string& source, const std::string& target)
    {
        const std::string settings = syncSettingsText({{0, source, "", target, "", ""}}, false, "db01", "db01", 1);
        return addJob("insert into tbljob (jobname, jobtype, servername, resbackups, syncmode, contenttype, "
                      "defcharset, namerule, backupoptions, backuppath, use_schedule) "
                      "values ('mirror', 2, 'db01', ?, 1, 2, '<Default>', ?, ?, ?, 0)",
                      {settings, kDefaultNameRule, dump_options_text(17412, 8, 200), backups.path()});
    }

    // A backup of `server` and a restore into it.
    struct ServerJob {
        const char* what;
        int id;
    };
    std::vector<ServerJob> serverJobs(const std::string& server, int port)
    {
        addServer(server, port);
        const std::string source = ordersDatabase(server + "_src");
        return {{"backup", addBackupJob({.name = "nightly", .databases = "shop", .server = server})},
                {"restore", addRestoreJob(source, server + "_target", server)}};
    }

    // Seconds until the agent ended with exit code 0, or -1 when it ran on past
    // `limit_s` (it is killed then) or ended otherwise.
    static double secondsToEnd(ChildGuard& guard, double limit_s)
    {
        const auto start = Clock::now();
        int status = 0;
        const bool ended = eventually([&] { return waitpid(guard.pid, &status, WNOHANG) == guard.pid; },
                                      static_cast<int>(limit_s * 1000));
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (!ended) return -1;
        guard.pid = 0;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
    }

    // The job's one report row's state and its report file's text.
    std::pair<std::string, std::string> report(int id)
    {
        const std::string files = jobColumn("filename", "tbljobreport", id);
        EXPECT_EQ(files.find(','), std::string::npos) << files;
        const std::string path = data.dataFolder() + "Reports/" + files;
        return {jobColumn("jobstate", "tbljobreport", id), fileExists(path) ? readFile(path) : std::string()};
    }
};

TEST_F(AgentServerWaits, AStopEndsARestoreOrSyncWhoseDropWaitsAndTheTargetKeepsItsRows)
{
    const std::string source = ordersDatabase("waits_src");
    const struct {
        bool sync;
        int sig;
    } cases[] = {{false, SIGTERM}, {false, SIGINT}, {false, SIGHUP}, {true, SIGTERM}, {true, SIGINT}, {true, SIGHUP}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sync ? "sync, " : "restore, ") + strsignal(c.sig));
        const std::string target = ordersDatabase("waits_tgt");
        const std::string drop = "drop database " + halvora::test::quoted(target);
        const int id = c.sync ? addSyncJob(source, target) : addRestoreJob(source, target, "db01");
        TableLock held(halvora::test::quoted(target) + ".orders");
        ChildGuard guard{startRunner(id)};
        ASSERT_TRUE(eventually([&] { return sessionsRunning(drop) > 0; }, 30000)) << "the drop never waited";
        ASSERT_EQ(kill(guard.pid, c.sig), 0);
        // The drop has no timeout and the lock is held until the run has ended: only
        // the stop can end it, and the limit only guards against a hang.
        ASSERT_GE(secondsToEnd(guard, 60), 0) << "the run waits for the lock";

        const auto [state, text] = report(id);
        EXPECT_EQ(state, "3");
        EXPECT_EQ(lastRunState(id), "3");
        EXPECT_NE(text.find("] : Job Status : [Canceled]"), std::string::npos) << text;
        EXPECT_NE(text.find("Stopped : the server ended \"drop database " + target + "\" before it took effect."),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find("Failed to"), std::string::npos) << text;

        // The stopped drop must not run once the lock goes, nor anything after it.
        held.release();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        EXPECT_EQ(sessionsRunning(drop), 0);
        EXPECT_EQ(mysqlExec("SELECT group_concat(item ORDER BY id) FROM orders", target).out, "tea,cup,pot\n");
    }
}

// A restore or synchronisation that ends while another program holds the catalogue's
// write lock purges beside the hold (it has nothing to delete), then waits to record
// itself; a stop then ends the agent at once. Its job log is still saved with the
// status its work earned, saying in the catalogue's words what it could not record.
TEST_F(AgentServerWaits, AStopWhileARestoreOrSyncWaitsToRecordItselfKeepsItsStatusAndLeavesItsLog)
{
    const std::string source = ordersDatabase("record_src");
    for (const bool sync : {false, true}) {
        SCOPED_TRACE(sync ? "sync" : "restore");
        const std::string target = ordersDatabase("record_tgt");
        EXPECT_EQ(mysqlExec("INSERT INTO orders VALUES (9, 'old')", target).exitCode, 0);
        const std::string drop = "drop database " + halvora::test::quoted(target);
        const int id = sync ? addSyncJob(source, target) : addRestoreJob(source, target, "db01");
        // The synchronisation purges its old backups too.
        addJob("update tbljob set purebackup=1, expiredperiod=30, periodunit=2 where id=?", {id});
        const std::string stateBefore = lastRunState(id);
        ChildGuard guard;
        int status = 0;
        Clock::time_point unrestored, ended;
        {
            TableLock held(halvora::test::quoted(target) + ".orders");
            guard.pid = startRunner(id);
            ASSERT_TRUE(eventually([&] { return sessionsRunning(drop) > 0; }, 30000)) << "the drop never waited";
            CatalogWriteLock catalogue(data.dataFolder() + "catalog.dat");
            held.release();
            // The run reaches the catalogue once its data is in: not before `unrestored`.
            const std::string restored = sync ? "tea,cup,pot\n" : "new\n";
            unrestored = Clock::now();
            ASSERT_TRUE(eventually(
                [&] { return mysqlExec("SELECT group_concat(item ORDER BY id) FROM orders", target).out == restored; },
                unrestored, 30000))
                << "the run never ended";
            std::this_thread::sleep_for(std::chrono::seconds(2));
            ASSERT_EQ(waitpid(guard.pid, nullptr, WNOHANG), 0) << "the run waits for the catalogue";
            ASSERT_EQ(kill(guard.pid, SIGTERM), 0);
            ASSERT_TRUE(eventually([&] { return waitpid(guard.pid, &status, WNOHANG) == guard.pid; }, 60000));
            guard.pid = 0;
            ended = Clock::now();
        }
        // The stop, not the end of a busy wait, ended the waits for the catalogue.
        EXPECT_LT(ended - unrestored, std::chrono::milliseconds(TSqliteConnection::kBusyTimeoutMs));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
        const auto files = filesStartingWith(data.dataFolder() + "Reports", sync ? "mirror_[" : "restore_[");
        ASSERT_EQ(files.size(), 1u);
        const std::string text = readFile(data.dataFolder() + "Reports/" + files[0]);
        EXPECT_NE(text.find("] : Job Status : [Succeeded]"), std::string::npos) << text;
        EXPECT_EQ(text.find("[Canceled]"), std::string::npos) << text;
        EXPECT_EQ(text.find("Failed to open the catalog"), std::string::npos) << text;
        EXPECT_EQ(text.find("] : OK , 0 expired backup(s) are deleted.") != std::string::npos, sync) << text;
        EXPECT_NE(text.find("] : Failed to record the job's run state , error=database is locked"), std::string::npos)
            << text;
        EXPECT_EQ(jobColumn("count(*)", "tbljobreport", id), "0");
        EXPECT_EQ(lastRunState(id), stateBefore);
    }
}

// A silent server holds a run for one connect timeout, which then fails it. The same
// job against a server that refuses at once shows what the run takes besides that
// wait: the run must end well before the read timeout, the next longer one, could
// have ended its wait.
TEST_F(AgentServerWaits, ASilentServerFailsABackupOrARestoreByItself)
{
    const auto refused = serverJobs("refusing", closedPort());
    SilentListener silent;
    const auto jobs = serverJobs("silent", silent.port());
    for (size_t i = 0; i < jobs.size(); ++i) {
        const ServerJob& c = jobs[i];
        SCOPED_TRACE(c.what);
        ChildGuard control{startRunner(refused[i].id)};
        const double besides = secondsToEnd(control, kAgentReadTimeout);
        ASSERT_GE(besides, 0) << "the run against a refusing server";
        const int before = silent.waitingPeers();
        ChildGuard guard{startRunner(c.id)};
        const double seconds = secondsToEnd(guard, besides + kAgentConnectTimeout + kAgentReadTimeout);
        ASSERT_GE(seconds, 0) << "the run hangs on the silent server";
        EXPECT_EQ(silent.waitingPeers() - before, 1) << "the run waits on the silent server more than once";
        EXPECT_GE(seconds, kAgentConnectTimeout);
        EXPECT_LT(seconds, besides + (kAgentConnectTimeout + kAgentReadTimeout) / 2.0) << "besides: " << besides;

        const auto [state, text] = report(c.id);
        EXPECT_EQ(state, "2");
        EXPECT_EQ(lastRunState(c.id), "2");
        EXPECT_NE(text.find("] : Failed to connect to mysql server , error=MySQL error: Lost connection to server, "
                            "no answer within " +
                            std::to_string(kAgentConnectTimeout) + " s"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("] : Job Status : [Failed]"), std::string::npos) << text;
    }
}

TEST_F(AgentServerWaits, AStopEndsARunThatWaitsOnASilentServerAtOnce)
{
    SilentListener silent;
    for (const auto& c : serverJobs("silent", silent.port())) {
        SCOPED_TRACE(c.what);
        const int before = silent.waitingPeers();
        Clock::time_point connected = Clock::now();  // not later than the connection
        ChildGuard guard{startRunner(c.id)};
        ASSERT_TRUE(eventually([&] { return silent.waitingPeers() > before; }, connected, 30000))
            << "the run never connected";
        ASSERT_EQ(kill(guard.pid, SIGTERM), 0);
        const double seconds = secondsToEnd(guard, kAgentConnectTimeout + kAgentReadTimeout);
        ASSERT_GE(seconds, 0) << "the run ignores the stop";
        // Ended by the stop, before the connect timeout could have ended the wait.
        EXPECT_LT(std::chrono::duration<double>(Clock::now() - connected).count(), kAgentConnectTimeout);

        const auto [state, text] = report(c.id);
        EXPECT_EQ(state, "3");
        EXPECT_EQ(lastRunState(c.id), "3");
        EXPECT_NE(text.find("] : Job Status : [Canceled]"), std::string::npos) << text;
        EXPECT_EQ(text.find("Failed to"), std::string::npos) << text;
    }
}

}  // namespace
