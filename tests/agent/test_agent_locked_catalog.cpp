// The agent program on a catalogue that another program holds write-locked past the
// busy wait, as a scheduled run meets it: the run must stay visible.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/wait.h>

#include <chrono>
#include <regex>
#include <thread>

#include "../mail/mail_spool.h"
#include "platform/sqlite_db.h"
#include "scheduler/clock_program_support.h"
#include "support/catalog_lock.h"
#include "support/program_fixture.h"

namespace {

using namespace halvora::test;

class LockedCatalog : public ProgramCatalogTest {
protected:
    std::string catalog() const { return data.dataFolder() + "catalog.dat"; }
    std::string reports() const { return data.dataFolder() + "Reports"; }

    // One column of one row, read while the test holds no lock.
    std::string value(const std::string& sql, const SqlValues& values)
    {
        EXPECT_TRUE(lock_and_open_catalog());
        auto q = open_query(sql, values);
        std::string text = q && !q->Eof() ? q->Field(0).AsString() : "<none>";
        q.reset();
        close_and_unlock_catalog();
        return text;
    }
};

TEST_F(LockedCatalog, ARunThatCannotLoadItsJobIsFiledUnderItMailedAndMarkedFailed)
{
    const std::string name = uniqueName("locked");
    const std::string to = name + "@example.test";
    const int id = addBackupJob({.name = name, .format = 1, .databases = "shop"});
    ASSERT_TRUE(lock_and_open_catalog());
    EXPECT_TRUE(exec_sql("insert into mailsettings (id, setting_alias, mailserver, mailport, mailauth, mailaccount, "
                         "mailpassword, postrider, usessl) values (7, 'fixture', ?, ?, 0, '', '', "
                         "'agent@halvora.test', 0)",
                         {services().smtpHost, services().smtpPort}));
    EXPECT_TRUE(exec_sql("update tbljob set useemail=2, mailserverid=7, mailto=?, mailsubject='<default>' where id=?",
                         {to, id}));
    close_and_unlock_catalog();
    ASSERT_EQ(lastRunState(id), "0") << "a job that never ran reads as succeeded";

    const std::string trace = data.dataFolder() + "Log/HalvoraRunner.log";
    const std::string before = DateTimeText(Now());
    ChildGuard agent;
    {
        // Held even against readers: a write lock alone lets the load read on.
        CatalogWriteLock held(catalog(), true);
        agent.pid = startRunner(id);
        ASSERT_GT(agent.pid, 0);
        // The load gives up after the busy wait ...
        ASSERT_TRUE(eventually([&] { return contains(trace, "Failed to load job settings"); }, 90000));
        // ... and the run waits for the catalogue to record itself.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        EXPECT_EQ(waitpid(agent.pid, nullptr, WNOHANG), 0) << "the agent waits for the catalogue";
    }
    int status = 0;
    ASSERT_TRUE(eventually([&] { return waitpid(agent.pid, &status, WNOHANG) == agent.pid; }, 60000));
    agent.pid = 0;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // Filed under the job's name, dated by the run's own start.
    const std::string start = value("select creation_time from tbljobreport where jobid=?", {id});
    EXPECT_GE(start, before);
    TDateTime start_time = 0;
    ASSERT_TRUE(ParseDateTimeText(start, start_time)) << start;
    const std::string file = name + "_[" + FormatDateTime("yyyy_mm_dd_hh_nn_ss", start_time) + "].log";
    EXPECT_EQ(filesStartingWith(reports(), ""), std::vector<std::string>{file});
    EXPECT_EQ(value("select filename from tbljobreport where jobid=?", {id}), file);
    EXPECT_EQ(value("select jobname from tbljobreport where jobid=?", {id}), name);
    EXPECT_EQ(value("select jobstate from tbljobreport where jobid=?", {id}), "2");
    EXPECT_EQ(lastRunState(id), "2");
    EXPECT_EQ(value("select lastruntime from tbljob where id=?", {id}), start);

    // The log says why: the catalogue's own words.
    const std::string report = readFile(reports() + "/" + file);
    EXPECT_NE(report.find("Failed to load job settings, param : jobid=" + std::to_string(id) +
                          " ,error=Failed to connect to catalog , error=database is locked\r\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("Job Status : [Failed]"), std::string::npos);

    // Mailed as any failed run of the job.
    const auto mails = mailsTo(to);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_TRUE(std::regex_match(mails[0].headers.at("Subject"), std::regex(name + " Job Report \\(.* , Failed\\)")))
        << mails[0].headers.at("Subject");
    EXPECT_NE(report.find("Sending email ... ...\r\n"), std::string::npos);

    // The next run that purges old reports keeps it.
    const int next = addBackupJob({.name = uniqueName("next"), .format = 1, .databases = "shop"});
    EXPECT_EQ(run({runner(), "jobid=" + std::to_string(next)}).exitCode, 0);
    EXPECT_EQ(lastRunState(next), "0");
    EXPECT_TRUE(fileExists(reports() + "/" + file));
    EXPECT_EQ(value("select count(*) from tbljobreport where jobid=?", {id}), "1");
}

// A catalogue switched to another journal mode while nothing was connected, then held
// by another program's write transaction: the run reads its job beside the hold, as
// in WAL mode, and backs up; only recording the run waits for the hold, after which
// the file is in WAL mode again.
TEST_F(LockedCatalog, ARunReadsItsJobBesideAWriterInAnotherJournalMode)
{
    const int id = addBackupJob({.name = uniqueName("journal"), .format = 1, .databases = "shop"});
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(catalog().c_str(), &other), SQLITE_OK);
    for (const char* sql : {"PRAGMA journal_mode=DELETE", "BEGIN IMMEDIATE"})
        ASSERT_EQ(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    const auto backedUp = [&] {
        for (const auto& name : filesStartingWith(backups.path(), "[db01]_[shop]"))
            if (name.ends_with(".sql")) return true;
        return false;
    };
    ChildGuard agent;
    agent.pid = startRunner(id);
    ASSERT_GT(agent.pid, 0);
    // Well within the busy wait that a load waiting for the hold would end in.
    EXPECT_TRUE(eventually(backedUp, TSqliteConnection::kBusyTimeoutMs / 2)) << "the run waited for the hold";
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(waitpid(agent.pid, nullptr, WNOHANG), 0) << "the run waits to record itself";
    sqlite3_close(other);

    int status = 0;
    ASSERT_TRUE(eventually([&] { return waitpid(agent.pid, &status, WNOHANG) == agent.pid; }, 120000));
    agent.pid = 0;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(lastRunState(id), "0");
    EXPECT_EQ(value("select count(*) from tblbackups where jobid=? and isok=1", {id}), "1");
    EXPECT_EQ(value("PRAGMA journal_mode", {}), "wal");
}

}  // namespace
