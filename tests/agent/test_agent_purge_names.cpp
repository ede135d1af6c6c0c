// The real agent on jobs whose name rule has no date and time, so that runs meet on
// one name: a name that a row of the catalogue still holds is not taken by a later
// backup, and the purge of that row never deletes another run's or job's backup.
#include <gtest/gtest.h>

#include <signal.h>

#include <vector>

#include "agent_end.h"
#include "agent_test_support.h"
#include "scheduler/clock_program_support.h"
#include "support/program_fixture.h"
#include "support/table_lock.h"

namespace {

using namespace halvora::test;

struct BackupRow {
    int64_t id;
    std::string name;
    int isok;
};

class PurgeNames : public ProgramCatalogTest {
protected:
    void SetUp() override
    {
        ProgramCatalogTest::SetUp();
        database_ = dropAtEnd(uniqueName("names"));
        const std::string db = halvora::test::quoted(database_);
        // `a` fills the dump's first blocks, so the run has picked its backup's name
        // by the time the dump waits for `orders`.
        RunResult made = mysqlExec("CREATE DATABASE " + db + "; CREATE TABLE " + db +
                                   ".a (id int primary key, note varchar(100)); INSERT INTO " + db +
                                   ".a WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
                                   "SELECT i, repeat('x', 100) FROM n; CREATE TABLE " +
                                   db + ".orders (id int primary key); INSERT INTO " + db + ".orders VALUES (1)");
        ASSERT_EQ(made.exitCode, 0) << made.err;
    }

    // A plain backup job of the test's database named "[db01]_[database].sql" on every
    // run, purging its backups older than a day.
    int addJob()
    {
        const int id = addBackupJob(
            {.name = uniqueName("names"), .format = 1, .databases = database_, .nameRule = "1[server]_[database]"});
        EXPECT_TRUE(lock_and_open_catalog());
        EXPECT_TRUE(exec_sql("update tbljob set purebackup=1, expiredperiod=1, periodunit=2 where id=?", {id}));
        close_and_unlock_catalog();
        return id;
    }

    void runJob(int id) { EXPECT_EQ(run({runner(), "jobid=" + std::to_string(id)}).exitCode, 0); }

    // A run stopped while its backup is written and its dump waits for a table lock:
    // it leaves a row of a failed backup under the name it picked, and no file.
    void runStopped(int id)
    {
        ChildGuard agent;
        TableLock table(halvora::test::quoted(database_) + ".orders");
        agent.pid = startRunner(id);
        ASSERT_GT(agent.pid, 0);
        const std::string part = "." + std::to_string(id) + ".part";
        ASSERT_TRUE(eventually(
            [&] {
                for (const auto& name : filesStartingWith(backups.path(), ""))
                    if (name.ends_with(part)) return true;
                return false;
            },
            60000));
        ASSERT_EQ(kill(agent.pid, SIGTERM), 0);
        ASSERT_TRUE(waitAgentEnd(agent, 60000).ended);
    }

    std::vector<BackupRow> rowsOf(int id)
    {
        std::vector<BackupRow> rows;
        EXPECT_TRUE(lock_and_open_catalog());
        auto q = open_query("select id, backupname, isok from tblbackups where jobid=? order by id", {id});
        for (; q && !q->Eof(); q->Next())
            rows.push_back({q->Field(0).AsInt64(), q->Field(1).AsString(), q->Field(2).AsInteger()});
        q.reset();
        close_and_unlock_catalog();
        return rows;
    }

    // The row past the job's retention, as it is a few days later.
    void expire(int64_t row)
    {
        EXPECT_TRUE(lock_and_open_catalog());
        EXPECT_TRUE(exec_sql("update tblbackups set creationtime='2020-01-01 00:00:00' where id=?", {row}));
        close_and_unlock_catalog();
    }

    std::string database_;
};

// Run 1 writes the name, run 2 is stopped and its row holds "(2)" without a file,
// run 3 writes a name of its own, and once run 2's row expires, run 4's purge takes
// that row alone: run 3's backup and its row stay.
TEST_F(PurgeNames, AStoppedRunsNameIsNotTakenAgainAndItsPurgeKeepsTheLaterBackup)
{
    const int id = addJob();
    runJob(id);
    runStopped(id);
    auto rows = rowsOf(id);
    ASSERT_EQ(rows.size(), 2u);
    const BackupRow stopped = rows[1];
    EXPECT_EQ(stopped.isok, 0);
    EXPECT_FALSE(fileExists(stopped.name)) << stopped.name;

    runJob(id);
    rows = rowsOf(id);
    ASSERT_EQ(rows.size(), 3u);
    const BackupRow later = rows[2];
    EXPECT_EQ(later.isok, 1);
    EXPECT_NE(later.name, stopped.name);
    EXPECT_TRUE(fileExists(later.name)) << later.name;

    expire(stopped.id);
    runJob(id);
    EXPECT_TRUE(fileExists(later.name)) << later.name;
    rows = rowsOf(id);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].id, later.id);
    EXPECT_TRUE(fileExists(rows[0].name));
    EXPECT_TRUE(fileExists(rows[2].name));
}

// Two jobs whose rules give one name in one folder: the first's stopped run holds the
// name by its row, the second's backup takes another, and the first job's purge of
// that row leaves the second's backup and row as they were.
TEST_F(PurgeNames, TwoJobsOfOneNameKeepTheirBackupsApart)
{
    const int first = addJob(), second = addJob();
    runStopped(first);
    const auto held = rowsOf(first);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_FALSE(fileExists(held[0].name)) << held[0].name;

    runJob(second);
    const auto other = rowsOf(second);
    ASSERT_EQ(other.size(), 1u);
    EXPECT_NE(other[0].name, held[0].name);
    EXPECT_TRUE(fileExists(other[0].name));

    expire(held[0].id);
    runJob(first);
    EXPECT_TRUE(fileExists(other[0].name)) << other[0].name;
    ASSERT_EQ(rowsOf(second).size(), 1u);
    EXPECT_EQ(rowsOf(second)[0].name, other[0].name);
    for (const auto& row : rowsOf(first)) EXPECT_NE(row.id, held[0].id);
}

}  // namespace
