// The manager's catalogue module over a real catalog.dat in a temporary data
// folder, beside the agent's module in the same program, with the real sqlite3
// tool and the real HalvoraClock as the other users of the file.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <regex>

#include "catalog/catalog_error_sink.h"
#include "catalog/catalog_schema.h"
#include "catalog/fdm.h"
#include "manager/base/tdm.h"
#include "platform/datetime.h"
#include "scheduler/clock_program_support.h"
#include "support/test_support.h"

// posix_spawn takes the environment explicitly, so passing environ lets the spawned HalvoraClock
// inherit this process's environment.
extern char** environ;

namespace {

using namespace halvora::test;

// Each test gets its own data folder through ScopedDataFolder. It also collects every catalogue
// error message in errors, so a test can count the messages exactly, for example one per failed
// statement.
class TdmTest : public ::testing::Test {
protected:
    TdmTest()
    {
        // The sink is installed before the test body builds any Tdm, so messages raised by the
        // module's constructor, such as a failed connect, are captured too.
        set_catalog_error_sink([this](const std::string& text) { errors.push_back(text); });
    }
    // Cleared in the destructor body while errors still exists, so no later message reaches a
    // lambda that captures a fixture being destroyed.
    ~TdmTest() override { set_catalog_error_sink({}); }

    std::string catalog() const { return data.dataFolder() + "catalog.dat"; }

    // Runs statements through SQLite directly, as another program would.
    void raw(const std::string& sql)
    {
        // A fresh connection per call, closed at the end, so raw holds no lock between calls.
        // ASSERT_EQ returns from raw at once when the file cannot be opened.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(catalog().c_str(), &db), SQLITE_OK);
        // Waits up to ten seconds for a lock held by the module under test instead of failing at
        // once with SQLITE_BUSY.
        sqlite3_busy_timeout(db, 10000);
        char* error = nullptr;
        // sqlite3_exec runs every statement of the text in turn. On failure, the SQLite message
        // and the statement are printed with the expectation.
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "") << sql;
        sqlite3_free(error);
        sqlite3_close(db);
    }

    // A catalogue built by the ladder up to `version` only, as an older release left it.
    void make_catalog_of_version(int version)
    {
        // No Tdm has run yet, so the folder may not exist, and sqlite3_open cannot create the file
        // in a missing folder.
        std::filesystem::create_directories(data.dataFolder());
        int count = 0;
        // count comes back through the out parameter. Steps run in array order, and every step of
        // a higher version is skipped. With version 2, the steps tagged 1 and 2 run, and the rest
        // are left for the module's own upgrade.
        const DB_VER_ITEM* steps = catalog_upgrade_steps(count);
        for (int i = 0; i < count; ++i)
            if (steps[i].version <= version) raw(steps[i].statement);
    }

    ScopedDataFolder data;
    // Every message passed to the catalogue error sink, in order of arrival. Tests clear it to
    // count the messages of one call.
    std::vector<std::string> errors;
};

bool has_column(Tdm& module, const std::string& table, const std::string& column)
{
    auto q = module.open_query("select count(*) as n from pragma_table_info(?) where name=?", {table, column});
    return q && Tdm::field_as_int(*q, "n") == 1;
}

TEST_F(TdmTest, ANewFileRunsTheWholeLadder)
{
    Tdm module;
    // Constructing the module registers it as the global dm.
    EXPECT_EQ(dm, &module);
    ASSERT_TRUE(module.Connected());
    EXPECT_TRUE(errors.empty());
    auto q = module.open_query("select * from dbver");
    ASSERT_TRUE(q);
    // A new file ends at the newest version, with every table and column the ladder creates.
    EXPECT_EQ(Tdm::field_as_int(*q, "vernum"), kCatalogVersion);
    for (const char* table : {"tblserver", "tbljob", "tblbackups", "tbljobreport", "mailsettings"})
        EXPECT_TRUE(has_column(module, table, "id")) << table;
    EXPECT_TRUE(has_column(module, "tbljob", "tablelevel"));
    EXPECT_TRUE(has_column(module, "tblbackups", "outputfiletype"));
}

TEST_F(TdmTest, AnOldFileRunsOnlyTheNewerSteps)
{
    // The file is left at version 2, so opening it should run only the steps above 2.
    make_catalog_of_version(2);
    // A step of version 2 marks .xml backups; run again it would turn this row to 1.
    raw("insert into tblbackups (backupname, outputfiletype) values ('kept.xml.gz', 0)");
    raw("insert into tbljob (jobname) values ('old job')");

    Tdm module;
    ASSERT_TRUE(module.Connected());
    EXPECT_TRUE(errors.empty()) << errors.front();
    auto q = module.open_query("select * from dbver");
    ASSERT_TRUE(q);
    // The upgrade leaves exactly one version row rather than one per step.
    EXPECT_EQ(q->RecordCount(), 1);
    EXPECT_EQ(Tdm::field_as_int(*q, "vernum"), kCatalogVersion);
    q = module.open_query("select outputfiletype from tblbackups");
    // Still 0, so the version-2 step named above did not run a second time.
    EXPECT_EQ(Tdm::field_as_int(*q, "outputfiletype"), 0);
    EXPECT_TRUE(has_column(module, "tbljob", "mailto"));
    q = module.open_query("select jobname, useemail from tbljob");
    // The row written at version 2 survives the upgrade with its name and reads 0 in useemail.
    EXPECT_EQ(Tdm::field_as_string(*q, "jobname"), "old job");
    EXPECT_EQ(Tdm::field_as_int(*q, "useemail"), 0);
}

TEST_F(TdmTest, ReopenRunsTheUpgradeCheckAgain)
{
    Tdm module;
    // No pause before reopening, so the test does not wait.
    module.reopen_delay_ms = 0;
    module.close_catalog();
    EXPECT_FALSE(module.Connected());
    // Another program put the file back to version 4 meanwhile.
    for (const char* column : {"isexclude", "usefilter", "filters", "tablelevel"})
        raw(std::string("alter table tbljob drop column ") + column);
    // The version row now claims 4, so the reopen below must run the steps above 4 again, which
    // bring back the dropped tablelevel column.
    raw("update dbver set vernum=4");
    EXPECT_FALSE(has_column(module, "tbljob", "tablelevel"));  // closed: one error, no result
    EXPECT_EQ(errors.size(), 1u);
    // reopen_catalog runs the same upgrade check as the constructor. The error count stays at the
    // one from the closed query, so the upgrade itself reports nothing.
    ASSERT_TRUE(module.reopen_catalog());
    EXPECT_TRUE(has_column(module, "tbljob", "tablelevel"));
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(TdmTest, AFileThatIsNoCatalogueIsReportedAndLeftAlone)
{
    std::filesystem::create_directories(data.dataFolder());
    // 4096 bytes of 'x' are no SQLite database, so the connect fails.
    writeFile(catalog(), std::string(4096, 'x'));
    Tdm module;
    EXPECT_FALSE(module.Connected());
    ASSERT_EQ(errors.size(), 1u);
    // rfind from position 0 is a prefix test: it returns 0 only for a match at the start.
    EXPECT_EQ(errors[0].rfind("Failed to connect to catalog , error=", 0), 0u) << errors[0];
    // The module neither rebuilds nor truncates a file it cannot read.
    EXPECT_EQ(readFile(catalog()), std::string(4096, 'x'));
    // Every later statement fails with its own single message.
    EXPECT_EQ(module.open_query("select count(*) from tblserver"), nullptr);
    EXPECT_EQ(errors.size(), 2u);
}

TEST_F(TdmTest, EveryFailureGivesExactlyOneErrorAndNoResult)
{
    Tdm module;
    struct Case {
        const char* sql;
        SqlValues values;
        size_t errors;
    };
    // Each case gives the statement, its bound values and the number of messages expected. Every
    // one must return null.
    const Case queries[] = {
        {"select * from nosuchtable", {}, 1},
        {"select nosuchcolumn from tbljob", {}, 1},
        {"selec * from tbljob", {}, 1},
        {"select * from tbljob where id=?", {}, 1},           // a value missing
        {"select * from tbljob; delete from tbljob", {}, 1},  // never two statements
        {"", {}, 0},                                          // empty: null without a word
    };
    for (const Case& c : queries) {
        // Cleared per case, so each count covers one call only.
        errors.clear();
        EXPECT_EQ(module.open_query(c.sql, c.values), nullptr) << c.sql;
        EXPECT_EQ(errors.size(), c.errors) << c.sql;
    }
    // The same rules hold for exec_sql, which reports failure as false.
    const Case statements[] = {
        {"insert into nosuchtable values (1)", {}, 1},
        {"insert into tbljob (jobname) values (?)", {std::string(201, 'j')}, 1},  // over text(200)
        {"update tbljob set jobname=? where id=?", {"x"}, 1},
        {"", {}, 0},
    };
    for (const Case& c : statements) {
        errors.clear();
        EXPECT_FALSE(module.exec_sql(c.sql, c.values)) << c.sql;
        EXPECT_EQ(errors.size(), c.errors) << c.sql;
    }
}

TEST_F(TdmTest, BoundValuesAndTheQuoteStandIn)
{
    Tdm module;
    const std::string hostile = "it's \"quoted\" -- ; drop table tbljob";
    // The description literal is split after each \x01 because a hex escape takes every hex digit
    // that follows it, so "\x01B" in one literal would swallow the B. Read back through
    // field_as_string, those bytes come out as apostrophes, as the check below expects.
    ASSERT_TRUE(
        module.exec_sql("insert into tbljob (jobname, description) values (?, ?)", {hostile, std::string("O\x01"
                                                                                                         "Brien\x01"
                                                                                                         "s")}));
    // Changes counts the rows of the last statement. LastInsertId gives the new row's id, which
    // the select below must return.
    EXPECT_EQ(module.Changes(), 1);
    const int64_t id = module.LastInsertId();
    auto q = module.open_query("select * from tbljob where jobname=?", {hostile});
    ASSERT_TRUE(q);
    ASSERT_EQ(q->RecordCount(), 1);
    EXPECT_EQ(Tdm::field_as_int(*q, "id"), id);
    // The quotes, the comment marker and the semicolon come back as plain text because they were
    // bound, not spliced into the statement.
    EXPECT_EQ(Tdm::field_as_string(*q, "jobname"), hostile);
    EXPECT_EQ(Tdm::field_as_string(*q, "description"), "O'Brien's");
    // An unknown field name throws TSqliteError instead of yielding a default.
    EXPECT_THROW(Tdm::field_as_int(*q, "nosuchfield"), TSqliteError);
    EXPECT_TRUE(module.exec_sql("update tbljob set description='' where id=?", {id + 100}));
    EXPECT_EQ(module.Changes(), 0);  // callers tell "no row changed" from success
}

TEST_F(TdmTest, AnotherProgramWritesWhileAQueryObjectLives)
{
    Tdm module;
    ASSERT_TRUE(module.exec_sql("insert into tbljob (jobname) values ('first')"));
    // open_query has already read its rows into q, so the outside write succeeds while q still
    // shows only the first row.
    auto q = module.open_query("select * from tbljob");
    ASSERT_TRUE(q);
    // The sqlite3 tool waits for no lock (no busy timeout): any open read would stop it.
    const RunResult written = run({"sqlite3", catalog(), "insert into tbljob (jobname) values ('from outside');"});
    EXPECT_EQ(written.exitCode, 0) << written.err;
    EXPECT_EQ(q->RecordCount(), 1);
    EXPECT_EQ(Tdm::field_as_string(*q, "jobname"), "first");
    // A new query sees both rows.
    auto again = module.open_query("select count(*) as n from tbljob");
    EXPECT_EQ(Tdm::field_as_int(*again, "n"), 2);
}

TEST_F(TdmTest, TheAgentsModuleSharesTheFileInOneProgram)
{
    Tdm module;
    ASSERT_TRUE(module.exec_sql("insert into tblserver (servername, port) values (?, ?)", {"shared", 3306}));
    // The agent's module in the same process. The free functions below reach it through the global
    // fdm.
    Tfdm agent;
    fdm = &agent;
    ASSERT_TRUE(lock_and_open_catalog());
    auto q = open_query("select port from tblserver where servername=?", {"SHARED"});  // names without case
    ASSERT_TRUE(q);
    EXPECT_EQ(q->FieldByName("port").AsInteger(), 3306);
    EXPECT_TRUE(exec_sql("update tblserver set port=3307"));
    // fdm is global while agent is a local, so fdm is reset once the agent's catalogue is closed.
    close_and_unlock_catalog();
    fdm = nullptr;
    auto seen = module.open_query("select port from tblserver");
    // The manager's module sees the agent's write.
    EXPECT_EQ(Tdm::field_as_int(*seen, "port"), 3307);
}

TEST_F(TdmTest, TheNoticeIsRewrittenInPlace)
{
    Tdm module;
    module.reopen_delay_ms = 0;
    const std::string notice = data.dataFolder() + "Schedule/schedule.ntf";
    // job_saved writes the notice and leaves the catalogue connected afterwards.
    ASSERT_TRUE(module.job_saved());
    EXPECT_TRUE(module.Connected());
    // regex_match needs the whole file to match, so the notice must be a single line of this form
    // ending in CRLF.
    const std::regex line("Schedule changed on: \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\r\n");
    EXPECT_TRUE(std::regex_match(readFile(notice), line)) << readFile(notice);
    struct stat first {};
    struct stat second {};
    // Comparing the inode before and after a second notice shows the file is rewritten in place,
    // not replaced by a new file under the same name.
    ASSERT_EQ(stat(notice.c_str(), &first), 0);
    ASSERT_TRUE(module.notify_schedule_changed());
    ASSERT_EQ(stat(notice.c_str(), &second), 0);
    EXPECT_EQ(first.st_ino, second.st_ino);
    EXPECT_TRUE(std::regex_match(readFile(notice), line));

    // A folder where the notice belongs: reported once, and the catalogue is reopened all the same.
    std::filesystem::remove(notice);
    // A folder at the notice's path makes writing it fail.
    std::filesystem::create_directory(notice);
    errors.clear();
    EXPECT_FALSE(module.job_saved());
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_TRUE(module.Connected());
}

TEST_F(TdmTest, TheNoticeMakesTheRealServiceReload)
{
    Tdm module;
    const std::string log = data.dataFolder() + "Log/HalvoraClock.log";
    std::string program = binDir() + "/HalvoraClock";
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    // HalvoraClock is started from the build's bin folder with this process's environment, and
    // ChildGuard holds its pid for the rest of the test.
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
    ChildGuard guard{pid};
    // This log line shows the clock has started and read the empty schedule. Its text is matched
    // as the program writes it.
    ASSERT_TRUE(eventually([&] { return contains(log, "No scheudle defined."); })) << readFile(log);

    // The schedule built from this time is the run time the clock must log once it reloads.
    const TDateTime tomorrow = Now() + 1;
    ASSERT_TRUE(module.exec_sql("insert into tbljob (jobname, schedule, use_schedule) values (?, ?, 1)",
                                {"nightly", schedule("1", tomorrow)}));
    // job_saved writes the notice. The clock's reload is seen only through the log line with the
    // job's next run.
    ASSERT_TRUE(module.job_saved());
    EXPECT_TRUE(eventually([&] { return contains(log, "Job 'nightly' will run on: " + DateTimeText(tomorrow)); }))
        << readFile(log);

    // After SIGTERM, the child is reaped here, and guard.pid is set to 0 so the guard does not act
    // on a pid already reaped.
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    guard.pid = 0;
}

}  // namespace
