// The real agent purging a job's old backups by the thousand, and restoring, while
// another program holds the catalogue and while a stop comes: a stop ends the purge
// between two backups and cancels the run, a row the catalogue keeps ends the purge
// there, and whatever ends it, every old backup left on the disk keeps its row and
// no row is left for a file that is gone. Reading the catalogue never waits for
// another program's write lock.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <thread>

#include "agent_end.h"
#include "agent_test_support.h"
#include "catalog/settings_texts.h"
#include "platform/sqlite_db.h"
#include "scheduler/clock_program_support.h"
#include "support/catalog_lock.h"
#include "support/program_fixture.h"

namespace {

using namespace halvora::test;
using Clock = std::chrono::steady_clock;

constexpr int kOld = 4000;

class AgentPurges : public ProgramCatalogTest {
protected:
    std::string catalog() const { return data.dataFolder() + "catalog.dat"; }
    std::string reports() const { return data.dataFolder() + "Reports/"; }

    // A backup job of "shop" that purges its backups older than a day, with kOld of
    // them from 2020, each with its file.
    int addPurgingJob()
    {
        const int id = addBackupJob({.name = uniqueName("purge"), .format = 1, .databases = "shop"});
        EXPECT_TRUE(lock_and_open_catalog());
        EXPECT_TRUE(exec_sql("update tbljob set purebackup=1, expiredperiod=1, periodunit=2 where id=?", {id}));
        EXPECT_TRUE(exec_sql("BEGIN"));
        for (int i = 0; i < kOld; ++i) {
            const std::string file = backups.file("old_" + std::to_string(i) + ".sql");
            writeFile(file, "-- old backup\n");
            EXPECT_TRUE(exec_sql("insert into tblbackups (jobid, jobname, backuplevel, jobtype, servername, dbname, "
                                 "backupname, creationtime, tablename, backup_format, isok, outputfiletype) "
                                 "values (?, 'purge', 0, 0, 'db01', 'shop', ?, '2020-01-01 00:00:00', '', 1, 1, 0)",
                                 {id, file}));
        }
        EXPECT_TRUE(exec_sql("COMMIT"));
        close_and_unlock_catalog();
        return id;
    }

    std::set<std::string> oldFiles() const
    {
        std::set<std::string> files;
        for (const auto& name : filesStartingWith(backups.path(), "old_")) files.insert(backups.file(name));
        return files;
    }

    std::set<std::string> oldRows(int id)
    {
        std::set<std::string> rows;
        EXPECT_TRUE(lock_and_open_catalog());
        auto q = open_query("select backupname from tblbackups where jobid=? and creationtime < '2021-01-01'", {id});
        for (; q && !q->Eof(); q->Next()) rows.insert(q->Field(0).AsString());
        q.reset();
        close_and_unlock_catalog();
        return rows;
    }

    // Polled finely: the time it took is the test's measure.
    bool waitFor(const std::function<bool()>& condition) const
    {
        const auto limit = Clock::now() + std::chrono::minutes(2);
        while (!condition()) {
            if (Clock::now() > limit) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // The text of the one report in Reports, "" when there is none.
    std::string reportText() const
    {
        const auto files = filesStartingWith(reports(), "");
        EXPECT_EQ(files.size(), 1u);
        return files.size() == 1 ? readFile(reports() + files[0]) : std::string();
    }
};

// A stop in the middle of the purge, with the catalogue free or held by another
// program: the purge ends at once between two backups, the run is canceled, and the
// backups left keep their rows. How soon is counted in the backups the stop left, or,
// held, bounded by the busy wait the stop cut short.
TEST_F(AgentPurges, AStopEndsALongPurgeBetweenTwoBackupsAndCancelsTheRun)
{
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "catalogue held from the stop on" : "catalogue free");
        for (const auto& name : filesStartingWith(reports(), "")) std::filesystem::remove(reports() + name);
        const int id = addPurgingJob();
        ChildGuard agent;
        agent.pid = startRunner(id);
        ASSERT_GT(agent.pid, 0);
        ASSERT_TRUE(waitFor([&] { return oldFiles().size() < kOld; })) << "the purge never began";
        ASSERT_TRUE(waitFor([&] { return oldFiles().size() <= kOld - 400; }));
        std::unique_ptr<CatalogWriteLock> hold;
        if (held) {
            // The purge waits at the row in hand.
            hold = std::make_unique<CatalogWriteLock>(catalog());
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        const size_t left = oldFiles().size();
        const auto signalled = Clock::now();
        ASSERT_EQ(kill(agent.pid, SIGTERM), 0);
        const AgentEnd end = waitAgentEnd(agent, 120000);
        hold.reset();
        ASSERT_TRUE(end.ended);
        const double stopping = std::chrono::duration<double>(end.at - signalled).count();
        if (held) {
            // The stop, not the end of the busy wait, ended the wait at the row in hand.
            EXPECT_LT(stopping, TSqliteConnection::kBusyTimeoutMs / 1000.0);
        }

        const std::set<std::string> files = oldFiles();
        // Counted in backups, not seconds: the purge's pace and the agent's exit both
        // slow down on a loaded machine, but a stop heard between two backups leaves
        // nearly all that were left at the signal.
        EXPECT_GT(files.size(), left / 2) << left << " were left at the stop";
        EXPECT_EQ(oldRows(id), files);
        const std::string report = reportText();
        EXPECT_NE(report.find("] : Job Status : [Canceled]"), std::string::npos) << report;
        EXPECT_NE(report.find("] : Purge canceled , "), std::string::npos) << report;
        EXPECT_EQ(report.find("expired backup(s) are deleted."), std::string::npos) << report;
        if (held) {
            // Neither the row in hand nor the run's state could be written.
            EXPECT_NE(report.find("] : Failed to delete the catalog row of "), std::string::npos) << report;
            EXPECT_NE(report.find(" , error=database is locked"), std::string::npos) << report;
            EXPECT_EQ(end.exitCode, 1);
        } else {
            EXPECT_EQ(end.exitCode, 0);
            EXPECT_EQ(lastRunState(id), "3");
        }
    }
}

// Another program holds the catalogue past the busy wait from the middle of the
// purge: the purge ends at the row it could not delete, whose file stays, says so in
// the catalogue's words, and the run keeps the status its backup earned. The next
// run purges the rest.
TEST_F(AgentPurges, APurgeThatMeetsAHeldCatalogueEndsThereAndTheNextRunGoesOn)
{
    const int id = addPurgingJob();
    ChildGuard agent;
    agent.pid = startRunner(id);
    ASSERT_GT(agent.pid, 0);
    ASSERT_TRUE(waitFor([&] { return oldFiles().size() <= kOld - 300; })) << "the purge never began";
    {
        CatalogWriteLock hold(catalog());
        std::this_thread::sleep_for(std::chrono::milliseconds(TSqliteConnection::kBusyTimeoutMs + 3000));
    }
    const AgentEnd end = waitAgentEnd(agent, 120000);
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.exitCode, 0);
    const std::set<std::string> files = oldFiles();
    EXPECT_GT(files.size(), 0u) << "the purge ran to its end";
    EXPECT_EQ(oldRows(id), files);
    const std::string report = reportText();
    EXPECT_NE(report.find("] : Failed to delete the catalog row of " + backups.path()), std::string::npos) << report;
    EXPECT_NE(report.find(" , error=database is locked\r\n"), std::string::npos) << report;
    EXPECT_NE(report.find("] : Purge ended , "), std::string::npos) << report;
    EXPECT_EQ(report.find("expired backup(s) are deleted."), std::string::npos) << report;
    EXPECT_NE(report.find("] : Job Status : [Succeeded]"), std::string::npos) << report;
    EXPECT_EQ(lastRunState(id), "0");

    EXPECT_EQ(run({runner(), "jobid=" + std::to_string(id)}).exitCode, 0);
    EXPECT_TRUE(oldFiles().empty());
    EXPECT_TRUE(oldRows(id).empty());
}

// The catalogue emptied half-way through a purge, while the purge waits on another
// program's hold: the run writes nothing more to it, so it stays empty instead of
// becoming a corrupt one, the report says so, and the closing count is that of the
// backups deleted. The next run works on the empty file as on a new one.
TEST_F(AgentPurges, ACatalogueEmptiedDuringAPurgeStaysEmpty)
{
    const int id = addPurgingJob();
    ChildGuard agent;
    agent.pid = startRunner(id);
    ASSERT_GT(agent.pid, 0);
    ASSERT_TRUE(waitFor([&] { return oldFiles().size() <= kOld - 300; })) << "the purge never began";
    {
        CatalogWriteLock hold(catalog());
        std::this_thread::sleep_for(std::chrono::seconds(1));
        // The test's own module must not open it again either.
        set_catalog_error_sink(nullptr);
        fdm = nullptr;
        std::filesystem::resize_file(catalog(), 0);
    }
    const AgentEnd end = waitAgentEnd(agent, 120000);
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.exitCode, 1);
    EXPECT_EQ(std::filesystem::file_size(catalog()), 0u);

    const std::string report = reportText();
    EXPECT_NE(report.find(" , error=the catalog " + catalog() +
                          " was emptied while this program used it; nothing more is written to it\r\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("was emptied or removed while this program used it"), std::string::npos) << report;
    EXPECT_EQ(report.find("expired backup(s) are deleted."), std::string::npos) << report;
    const size_t ended = report.find("] : Purge ended , ");
    ASSERT_NE(ended, std::string::npos) << report;
    EXPECT_EQ(std::stoul(report.substr(ended + 18)), kOld - oldFiles().size()) << report;

    EXPECT_EQ(run({runner(), "jobid=" + std::to_string(id)}).exitCode, 0);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(catalog().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    char** table = nullptr;
    int rows = 0, columns = 0;
    EXPECT_EQ(sqlite3_get_table(db, "PRAGMA integrity_check", &table, &rows, &columns, nullptr), SQLITE_OK);
    EXPECT_STREQ(rows == 1 ? table[1] : "", "ok");
    sqlite3_free_table(table);
    sqlite3_close(db);
}

// A restore while another program holds the catalogue's write lock from before the
// start: it reads its job, server and backup beside the hold and restores; only
// recording the run waits for the hold to end.
TEST_F(AgentPurges, ARestoreReadsTheCatalogueWhileAnotherProgramHoldsItsWriteLock)
{
    const std::string target = dropAtEnd(uniqueName("held_tgt"));
    const std::string path = backups.file("held_restore.sql");
    writeFile(path, "CREATE TABLE orders (id int primary key, item varchar(20));\n"
                    "INSERT INTO orders VALUES (7, 'new');\n");
    ASSERT_TRUE(lock_and_open_catalog());
    EXPECT_TRUE(exec_sql("insert into tblbackups (jobid, jobname, backuplevel, jobtype, servername, dbname, "
                         "backupname, creationtime, tablename, backup_format, isok, outputfiletype) "
                         "values (1, 'b', 0, 0, 'db01', 'held_src', ?, '2024-01-01 00:00:00', '', 1, 1, 0)",
                         {path}));
    TRestoreXmlItem item;
    item.servername = "db01";
    item.dbname = "held_src";
    item.target_server = "db01";
    item.target_dbname = target;
    item.overwrite = 1;
    item.backup_selection = 1;
    item.backup_id = static_cast<int>(fdm->conn.LastInsertId());
    EXPECT_TRUE(exec_sql("insert into tbljob (jobname, jobtype, resbackups, use_schedule) values ('held', 1, ?, 0)",
                         {restore_xml_text({item})}));
    const int id = static_cast<int>(fdm->conn.LastInsertId());
    close_and_unlock_catalog();

    ChildGuard agent;
    {
        CatalogWriteLock hold(catalog());
        agent.pid = startRunner(id);
        ASSERT_GT(agent.pid, 0);
        EXPECT_TRUE(eventually([&] { return mysqlExec("SELECT item FROM orders", target).out == "new\n"; }, 20000))
            << "the restore waited for the hold";
        std::this_thread::sleep_for(std::chrono::seconds(1));
        EXPECT_EQ(waitpid(agent.pid, nullptr, WNOHANG), 0) << "the run waits to record itself";
    }
    const AgentEnd end = waitAgentEnd(agent, 120000);
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.exitCode, 0);
    EXPECT_EQ(lastRunState(id), "0");
    const std::string report = reportText();
    EXPECT_NE(report.find("] : Job Status : [Succeeded]"), std::string::npos) << report;
    EXPECT_EQ(report.find("renamed or deleted"), std::string::npos) << report;
}

}  // namespace
