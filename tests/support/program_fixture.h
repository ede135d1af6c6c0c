#pragma once
// What the tests that run the real agent and scheduler programs share: no display,
// a data folder of the test's own, and a catalogue whose "db01" is the fixture
// server, with backup jobs as the job editor saves them.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "catalog/catalog_error_sink.h"
#include "catalog/fdm.h"
#include "catalog/settings_texts.h"
#include "platform/datetime.h"
#include "support/test_support.h"

extern char** environ;

namespace halvora::test {

// The programs run as the service starts them: without a display, even where the
// test runs on one.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("QT_QPA_PLATFORM");
    }

    static std::string runner() { return binDir() + "/HalvoraRunner"; }

    // The agent started on the job, left running; 0 when it could not start.
    static pid_t startRunner(int id)
    {
        std::string program = runner(), argument = "jobid=" + std::to_string(id);
        char* argv[] = {program.data(), argument.data(), nullptr};
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
        return pid;
    }

    // Waits for the started program to end; a success when it exited with code 0.
    static ::testing::AssertionResult exitsWithZero(pid_t pid)
    {
        int status = 0;
        if (waitpid(pid, &status, 0) != pid) return ::testing::AssertionFailure() << "no child " << pid;
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "wait status " << status;
    }

    ScopedDataFolder data;
};

// A backup job row with the fields the tests vary; the rest as the editor saves a
// new job. A job with a schedule text is scheduled, due at `nextRun`.
struct BackupJobRow {
    std::string name{};
    int format = 1;           // the stored backup_format code
    std::string databases{};  // one item of the editor's list
    std::string key{};        // enciphered when not empty
    std::string nameRule = kDefaultNameRule;
    std::string server = "db01";
    bool tableLevel = false;
    std::string schedule{};
    TDateTime nextRun = 0;
};

// The agent's catalogue module open in the test's data folder, failing the test on
// any catalogue error; the fixture server as "db01"; a backup folder; and the
// databases the test names dropped when it ends, whatever happened.
class ProgramCatalogTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        fdm = &module;
        set_catalog_error_sink([](const std::string& error) { ADD_FAILURE() << "catalogue: " << error; });
        addServer("db01", services().mysqlPort);
    }
    void TearDown() override
    {
        set_catalog_error_sink(nullptr);
        fdm = nullptr;
        for (const auto& name : databases_) mysqlExec("DROP DATABASE IF EXISTS " + quoted(name));
    }

    // A server row for the fixture instance's admin at `port`.
    void addServer(const std::string& name, int port)
    {
        ASSERT_TRUE(lock_and_open_catalog());
        EXPECT_TRUE(exec_sql("insert into tblserver (servername, dbhost, port, dbuser, dbpwd, sslconn) "
                             "values (?, ?, ?, ?, ?, 0)",
                             {name, services().mysqlHost, port, services().mysqlUser, services().mysqlPassword}));
        close_and_unlock_catalog();
    }

    // Returns `name`, a database the test drops when it ends.
    std::string dropAtEnd(const std::string& name)
    {
        databases_.push_back(name);
        return name;
    }

    // The job in the backup folder; returns its id.
    int addBackupJob(const BackupJobRow& job)
    {
        const bool scheduled = !job.schedule.empty();
        EXPECT_TRUE(lock_and_open_catalog());
        EXPECT_TRUE(
            exec_sql("insert into tbljob (jobname, jobtype, lastrunstate, outputfiletype, backup_format, defcharset, "
                     "contenttype, namerule, iscompress, compresslevel, encryptbackup, encrytionkey, purebackup, "
                     "expiredperiod, periodunit, backuppath, servername, backupoptions, databases, use_schedule, "
                     "nextruntime, schedule, useemail, isexclude, usefilter, tablelevel) "
                     "values (?, 0, 0, 0, ?, '<Default>', 2, ?, 0, 6, ?, ?, 0, 1, 2, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, ?)",
                     {job.name, job.format, job.nameRule, !job.key.empty(), job.key, backups.path(), job.server,
                      dump_options_text(17412, 8, 200), job.databases + "\r\n", scheduled,
                      scheduled ? SqlValue(DateTimeText(job.nextRun)) : SqlValue(),
                      scheduled ? SqlValue(job.schedule) : SqlValue(), job.tableLevel}));
        const int id = static_cast<int>(fdm->conn.LastInsertId());
        close_and_unlock_catalog();
        return id;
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

    Tfdm module;
    TempDir backups;

private:
    std::vector<std::string> databases_;
};

}  // namespace halvora::test
