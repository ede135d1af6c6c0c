/*
 * Tests the agent's catalogue: the SQLite file that lock_and_open_catalog creates or opens in the
 * data folder, the statements run through exec_sql and open_query, and the record loaders built on
 * them. AgentCatalog points the global fdm at a fresh module and keeps every text sent to the
 * catalogue error sink, so each test starts from an empty data folder and can check what was
 * reported. Tests that open the catalogue close it with close_and_unlock_catalog, and lock_is_free
 * then checks from a second thread that the named COptex lock was let go. Other tests spawn the
 * probe program as separate processes, both to open a missing catalogue at the same moment and to
 * move an old catalogue out of the program folder.
 */
#include "backupset/optex.h"
#include "catalog/catalog_error_sink.h"
#include "catalog/catalog_location.h"
#include "catalog/catalog_schema.h"
#include "catalog/fdm.h"
#include "catalog/records.h"
#include "catalog/sqlmaker.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

// posix_spawn takes the environment to hand to each child; passing environ gives every probe this
// process's environment.
extern char** environ;

using halvora::test::ScopedDataFolder;

namespace {

// The agent's module over a private data folder, with the errors it reports.
struct AgentCatalog {
    // Declared before module, so the folder is set up before the module is built and, since
    // members are destroyed in reverse order, is still there when the module goes.
    ScopedDataFolder data;
    // Code under test reaches this module only through the global fdm, which the constructor
    // points here.
    Tfdm module;
    // Each text passed to the error sink, in the order it was reported; tests compare entries with
    // last_catalog_error.
    std::vector<std::string> reported;

    AgentCatalog()
    {
        fdm = &module;
        // The lambda captures this, so the sink has to be removed before the fixture dies, which
        // the destructor does first.
        set_catalog_error_sink([this](const std::string& text) { reported.push_back(text); });
    }
    ~AgentCatalog()
    {
        // Removing the sink before clearing fdm means nothing is pushed into reported while the
        // members are being destroyed.
        set_catalog_error_sink(nullptr);
        fdm = nullptr;
    }
};

// Whether another thread of this process could take the agent's lock now.
bool lock_is_free()
{
    // The attempt runs on a new thread, so the answer shows the lock as another thread sees it
    // rather than this thread's own holding of it.
    bool free = false;
    std::thread other([&] {
        COptex optex("halvora_agent");
        // TryEnter does not wait; when it succeeds the lock is left at once, so the check itself
        // never keeps it held.
        free = optex.TryEnter();
        if (free) optex.Leave();
    });
    // Joining before reading free makes the thread's write complete and visible here.
    other.join();
    return free;
}

// Inserts a job row with the name bound as a value and returns its row id. When extra is given it
// is pasted as SQL into a second statement, so "jobtype=2" runs update tbljob set jobtype=2 where
// id=?; only the name and the id are bound.
int64_t insert_job(const std::string& name, const std::string& extra = "")
{
    TSqlMaker maker("tbljob");
    maker.AddValue("jobname", name);
    EXPECT_TRUE(exec_sql(maker.GetSql(), maker.Values())) << last_catalog_error();
    // Read straight after the insert and before the update, so it names the row just added.
    const int64_t id = fdm->conn.LastInsertId();
    if (!extra.empty()) {
        EXPECT_TRUE(exec_sql("update tbljob set " + extra + " where id=?", {id})) << last_catalog_error();
    }
    return id;
}

}  // namespace

// The data folder starts without catalog.dat; the first open creates it with one dbver row at
// version 5 and the six tables listed below, and closing both releases the lock and disconnects.
TEST(Fdm, FirstOpeningCreatesTheCatalogueAtVersionFive)
{
    AgentCatalog c;
    EXPECT_FALSE(halvora::test::fileExists(c.data.dataFolder() + "catalog.dat"));
    ASSERT_TRUE(lock_and_open_catalog()) << last_catalog_error();
    EXPECT_EQ(catalog_path(), c.data.dataFolder() + "catalog.dat");
    auto q = open_query("select * from dbver");
    ASSERT_TRUE(q);
    EXPECT_EQ(q->RecordCount(), 1);
    EXPECT_EQ(q->FieldByName("VERNUM").AsInteger(), 5);
    // Names starting with sqlite are left out so that SQLite's own internal tables do not enter
    // the list.
    auto tables = open_query(
        "select name from sqlite_master where type='table' and name not like 'sqlite%' order by name");
    std::vector<std::string> names;
    for (; !tables->Eof(); tables->Next()) names.push_back(tables->Field(0).AsString());
    EXPECT_EQ(names,
              (std::vector<std::string>{"dbver", "mailsettings", "tblbackups", "tbljob", "tbljobreport", "tblserver"}));
    close_and_unlock_catalog();
    EXPECT_TRUE(lock_is_free());
    EXPECT_FALSE(fdm->conn.Connected());
    // A clean first open sends nothing to the sink.
    EXPECT_TRUE(c.reported.empty());
}

// Eight probes, four in agent mode and four in plain mode, are all spawned before the go file is
// written and before any catalogue exists. Each must exit normally with 0, and the file they share
// must hold a single dbver row at version 5 and eight tbljobreport rows.
TEST(Fdm, ProcessesOpeningAMissingCatalogueAtOnceAllSucceed)
{
    ScopedDataFolder data;
    halvora::test::TempDir gate;
    const std::string go = gate.file("go");
    std::vector<pid_t> children;
    for (int i = 0; i < 8; ++i) {
        // Odd i gives agent and even gives plain: i=0 plain, i=1 agent, and so on, four of each.
        const char* mode = i % 2 ? "agent" : "plain";
        std::vector<std::string> args = {CATALOG_PROBE, mode, go};
        std::vector<char*> argv;
        // argv points into the strings of args, so args must outlive the posix_spawn call; the
        // list ends with nullptr as exec-style argument lists require.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, CATALOG_PROBE, nullptr, nullptr, argv.data(), environ), 0);
        children.push_back(pid);
    }
    // The gate file appears only once all eight children have been spawned.
    halvora::test::writeFile(go, "");
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // Both a normal exit and a zero code are required; a probe ended by a signal fails
        // WIFEXITED.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "probe " << pid << " status " << status;
    }
    // Opened directly, outside the module and its lock, since every probe has already exited.
    TSqliteConnection conn;
    conn.Open(data.dataFolder() + "catalog.dat");
    EXPECT_EQ(conn.Query("select count(*) from dbver")->Field(0).AsInteger(), 1);
    EXPECT_EQ(conn.Query("select vernum from dbver")->Field(0).AsInteger(), 5);
    EXPECT_EQ(conn.Query("select count(*) from tbljobreport")->Field(0).AsInteger(), 8);
}

namespace {

// Runs a copy of the probe from `folder`, so that folder is its program folder.
int run_probe_from(const std::string& folder, const std::string& go)
{
    // Returns -1 when the copy fails, otherwise the exit code of the copied probe, which runs in
    // agent mode.
    const std::string probe = folder + "/catalog_probe";
    const auto copy = halvora::test::run({"cp", CATALOG_PROBE, probe});
    if (copy.exitCode != 0) return -1;
    return halvora::test::run({probe, "agent", go}).exitCode;
}

}  // namespace

// A catalogue beside the program moves only when the data folder has none. The first run moves it,
// so the original is gone and its job shows up in the data folder; the second run finds a
// catalogue already there and leaves the file beside the program as it was.
TEST(Fdm, OldCatalogueBesideTheProgramMovesOnlyIntoAnEmptyDataFolder)
{
    ScopedDataFolder data;
    halvora::test::TempDir program;
    const std::string beside = program.file("catalog.dat");
    {
        // The braces close this connection before the probe runs, so the file is not held open
        // while it is moved.
        TSqliteConnection conn;
        CatalogOpenError error;
        ASSERT_TRUE(open_catalog_file(conn, beside, error));
        conn.Execute("insert into tbljob (jobname) values ('from beside')");
    }
    const std::string go = program.file("go");
    halvora::test::writeFile(go, "");
    ASSERT_EQ(run_probe_from(program.path(), go), 0);
    EXPECT_FALSE(halvora::test::fileExists(beside));
    TSqliteConnection moved;
    moved.Open(data.dataFolder() + "catalog.dat");
    EXPECT_EQ(moved.Query("select jobname from tbljob")->Field(0).AsString(), "from beside");

    // With a catalogue in the data folder, the one beside the program stays.
    halvora::test::writeFile(beside, "old file");
    ASSERT_EQ(run_probe_from(program.path(), go), 0);
    EXPECT_EQ(halvora::test::readFile(beside), "old file");
    // The data folder still holds just the one moved job, so the second run did not replace that
    // catalogue.
    EXPECT_EQ(moved.Query("select count(*) from tbljob")->Field(0).AsInteger(), 1);
}

// Names holding quotes, colons, question marks, percent signs and a SQL fragment are bound as
// values on insert and on load by name, so each one round-trips unchanged and none breaks a
// statement.
TEST(Fdm, NamesWithQuotesColonsAndPercentRunUnchanged)
{
    AgentCatalog c;
    ASSERT_TRUE(lock_and_open_catalog()) << last_catalog_error();
    const std::vector<std::string> names = {"O'Neil", "a:b :id ?", "100%d %s%n", "'; drop table tbljob; --"};
    for (const auto& name : names) {
        // jobtype=2 is the value LoadFromJobName has to map back to type code 2.
        insert_job(name, "jobtype=2");
        ASSERT_TRUE(exec_sql("insert into tblserver (servername, port) values (?, 3306)", {name}));
    }
    for (const auto& name : names) {
        TtblJob job;
        std::string error;
        ASSERT_TRUE(LoadFromJobName(job, name, error)) << name << ": " << error << last_catalog_error();
        EXPECT_EQ(job.jobname, name);
        EXPECT_EQ(job_type_code(job.jobtype), 2);
    }
    close_and_unlock_catalog();
    // These loads run after the catalogue is closed and still find every row, and the lock is free
    // once they finish.
    for (const auto& name : names) {
        TtblServer server;
        ASSERT_TRUE(LoadFromServerName(server, name)) << name;
        EXPECT_EQ(server.servername, name);
        EXPECT_EQ(server.port, 3306);
    }
    TtblServer missing;
    // A name with no row makes the loader return false.
    EXPECT_FALSE(LoadFromServerName(missing, "nobody"));
    EXPECT_TRUE(lock_is_free());
    EXPECT_TRUE(c.reported.empty());
}

// A failed statement sends one message to the sink and leaves the same text as the last error.
// Empty statements fail without a report and clear the last error. A catalogue file that is not a
// database fails to open, is reported, and keeps its bytes, with the lock free after each case.
TEST(Fdm, FaultsReachTheSinkAndTheLastErrorAndFreeTheLock)
{
    AgentCatalog c;
    ASSERT_TRUE(lock_and_open_catalog());
    EXPECT_FALSE(exec_sql("insert into nosuch (x) values (?)", {1}));
    EXPECT_NE(last_catalog_error().find("no such table: nosuch"), std::string::npos) << last_catalog_error();
    // Exactly one report for one failed statement.
    ASSERT_EQ(c.reported.size(), 1u);
    EXPECT_EQ(c.reported[0], last_catalog_error());
    // The failed query is the second report; the count still being 2 after the empty statements
    // shows they added none.
    EXPECT_FALSE(open_query("select nonsense from tbljob"));
    EXPECT_NE(last_catalog_error().find("no such column: nonsense"), std::string::npos);
    // An empty statement fails quietly and clears the last error.
    EXPECT_FALSE(exec_sql(""));
    EXPECT_FALSE(open_query(""));
    EXPECT_EQ(last_catalog_error(), "");
    EXPECT_EQ(c.reported.size(), 2u);
    close_and_unlock_catalog();
    EXPECT_TRUE(lock_is_free());

    // A catalogue that is not a database: connect failure, file untouched, lock free.
    const std::string content = "Standard Jet DB" + std::string(4096, '\x07');
    halvora::test::writeFile(catalog_path(), content);
    EXPECT_FALSE(lock_and_open_catalog());
    EXPECT_EQ(last_catalog_error(), "Failed to connect to catalog , error=file is not a database");
    EXPECT_EQ(c.reported.back(), last_catalog_error());
    EXPECT_TRUE(lock_is_free());
    EXPECT_EQ(halvora::test::readFile(catalog_path()), content);
}

// With g_catalog_lock pointing at an invalid COptex, or at null, lock_and_open_catalog refuses:
// nothing is connected, the failure is reported, and no catalogue file appears.
TEST(Fdm, AnUnusableLockRefusesToOpen)
{
    AgentCatalog c;
    halvora::test::TempDir dir;
    halvora::test::writeFile(dir.file("file"), "");
    // Saved so it can be put back at the end; broken lives only as long as this test, so the
    // global must not keep pointing at it.
    COptex* saved = g_catalog_lock;
    COptex broken("halvora_agent", 4000, dir.file("file"));  // a file where its folder should be
    // Guards the premise: with a valid lock the refusals below would prove nothing.
    ASSERT_FALSE(broken.IsValid());
    g_catalog_lock = &broken;
    EXPECT_FALSE(lock_and_open_catalog());
    EXPECT_FALSE(fdm->conn.Connected());
    EXPECT_FALSE(c.reported.empty());
    g_catalog_lock = nullptr;
    // A null lock is refused as well.
    EXPECT_FALSE(lock_and_open_catalog());
    g_catalog_lock = saved;
    // Neither refused attempt created catalog.dat.
    EXPECT_FALSE(halvora::test::fileExists(catalog_path()));
}

// Each case inserts a job with the given column assignments and loads it by id, checking the
// result and the error text. For the named cases it also checks the parsed fields: the three
// numbers of backupoptions, with 8 and 200 when missing, the extra options as switches, the
// format, the flags, the doubled quote in the key, and the linked mail settings row.
TEST(Records, JobLoaderReadsEveryColumnAndItsTexts)
{
    AgentCatalog c;
    ASSERT_TRUE(lock_and_open_catalog());
    // Row id 9 is the one the full case links through mailserverid=9.
    ASSERT_TRUE(exec_sql("insert into mailsettings (id, setting_alias, mailserver, mailport, mailauth, mailaccount, "
                         "mailpassword, postrider, usessl) values (9, 'office', 'smtp.x', 587, 2, 'acc', '1,2', "
                         "'me@x', 5)"));
    struct Case {
        const char* name;
        std::string columns;
        bool ok;
        const char* error;
    } cases[] = {
        {"full",
         "jobtype=0, lastruntime='2020-04-04 10:20:30', backup_format=3, backupoptions='17412 16 4096', "
         "extra_options=' --a\r\n\r\n  --b  \r\n', useemail=1, mailserverid=9, mailattachlog=1, isexclude=1, "
         "usefilter=1, filters='*x', tablelevel=1, namerule='0abc', encrytionkey='k''ey'",
         true, ""},
        {"defaults", "backupoptions='5', isexclude=2, mailattachlog=2, useemail=1, mailserverid=0", true, ""},
        {"empty", "", true, ""},
        {"form of no code", "backup_format=9", true, ""},
        {"mail row gone", "useemail=1, mailserverid=4", false, "EMail server settings id=4 has been deleted!"},
    };
    // Every case adds a new job, and the load goes by the returned id.
    for (const auto& cs : cases) {
        const int64_t id = insert_job(cs.name, cs.columns);
        TtblJob job;
        std::string error;
        EXPECT_EQ(LoadFromJobId(job, static_cast<int32_t>(id), error), cs.ok) << cs.name;
        EXPECT_EQ(error, cs.error) << cs.name;
        // Fields are checked only for the named cases; the mail row case checks just the result
        // and the error.
        if (std::string(cs.name) == "full") {
            EXPECT_EQ(DateTimeText(job.lastruntime), "2020-04-04 10:20:30");
            EXPECT_EQ(job.backup_format, TBackupFormat::SevenZip);
            // backupoptions '17412 16 4096' gives the three numbers in order.
            EXPECT_EQ(job.option_bits, 17412);
            EXPECT_EQ(job.packet_size, 16);
            EXPECT_EQ(job.net_buffer_length, 4096);
            EXPECT_EQ(job.extra_options, " --a  --b");
            EXPECT_TRUE(job.mailattachlog && job.isexclude && job.usefilter);
            EXPECT_EQ(job.filters, "*x");
            EXPECT_EQ(job.encrytionkey, "k'ey");
            EXPECT_EQ(job.keylength, 256);
            ASSERT_TRUE(job.mail_settings);
            EXPECT_EQ(job.mail_settings->mailport, 587);
            EXPECT_EQ(job.mail_settings->postrider, "me@x");
            EXPECT_FALSE(job.mail_settings->mailauth);  // only 1 logs in
            EXPECT_TRUE(job.mail_settings->usessl);     // anything but 0
        } else if (std::string(cs.name) == "defaults") {
            EXPECT_EQ(job.option_bits, 5);
            // With only the first number stored, the packet size and buffer length take 8 and 200.
            EXPECT_EQ(job.packet_size, 8);
            EXPECT_EQ(job.net_buffer_length, 200);
            // A stored 2 reads as false for both flags, where the full case's 1 reads as true.
            EXPECT_FALSE(job.isexclude);
            EXPECT_FALSE(job.mailattachlog);
            // useemail=1 with mailserverid=0 loads without error and without mail settings, unlike
            // the missing row id 4 in the last case.
            EXPECT_FALSE(job.mail_settings);
        } else if (std::string(cs.name) == "empty") {
            EXPECT_EQ(job.option_bits, 0);
            EXPECT_EQ(job.packet_size, 8);
            EXPECT_EQ(job.net_buffer_length, 200);
            EXPECT_EQ(job.extra_options, "");
            // An unset lastruntime reads as 0 and an unset backup_format as Set.
            EXPECT_EQ(job.lastruntime, 0);
            EXPECT_EQ(job.backup_format, TBackupFormat::Set);
        } else if (std::string(cs.name) == "form of no code") {
            // Stored code 9 names no form and is read as SevenZip.
            EXPECT_EQ(job.backup_format, TBackupFormat::SevenZip);
        }
    }
    TtblJob job;
    std::string error;
    // No job with id 12345 was inserted.
    EXPECT_FALSE(LoadFromJobId(job, 12345, error));
    EXPECT_EQ(error, "Job has been deleted.");
    EXPECT_FALSE(LoadFromJobName(job, "gone'job", error));
    EXPECT_EQ(error, "Job gone'job dose not exist , it may be deleted or renamed.");
    // Finds the job inserted under the name full.
    EXPECT_TRUE(LoadFromJobName(job, "FULL", error)) << error;  // job names compare without case
    close_and_unlock_catalog();
    EXPECT_TRUE(c.reported.empty());
}

// Restore and sync items built from the same fields render the same lines, and each job type and
// backup format code maps to its text or form.
TEST(Records, ItemTextsAndCodes)
{
    TtblJob job;
    // Each call adds one restore item and one sync item with matching fields, so both lists hold
    // the same four entries in the same order.
    auto add = [&](const char* s, const char* d, const char* ts, const char* td, const char* t, int level) {
        auto r = std::make_unique<DB_RESTORE_DATA>();
        r->servername = s, r->dbname = d, r->target_server = ts, r->target_dbname = td, r->tablename = t;
        r->backuplevel = level;
        job.restore_items.push_back(std::move(r));
        auto y = std::make_unique<DB_SYNC_DATA>();
        y->source_server = s, y->dbname = d, y->target_server = ts, y->target_dbname = td, y->tablename = t;
        y->level = level;
        job.sync_items.push_back(std::move(y));
    };
    add("A", "db1", "a", "DB1", "", 0);
    add("A", "db1", "a", "DB1", "t", 1);
    add("A", "db1", "B", "db1", "", 0);
    add("A", "db1", "A", "db2", "t", 1);
    // The target is left out when it equals the source apart from case (a.DB1 against A.db1) and
    // is written after => otherwise; the level 1 items add their table in brackets; each line ends
    // with CR LF.
    const char* expected = "A.db1\r\nA.db1 [t]\r\nA.db1=>B.db1\r\nA.db1=>A.db2 [t]\r\n";
    EXPECT_EQ(restore_items_text(job), expected);
    EXPECT_EQ(sync_items_text(job), expected);

    struct Code {
        int code;
        const char* text;
    } codes[] = {{0, "Backup"}, {1, "Restore"}, {2, "Database Synchronization"}, {7, "Backup"}, {-1, "Backup"}};
    // Codes 0 to 2 have their own texts; 7 and -1 fall back to Backup.
    for (const auto& c : codes) EXPECT_EQ(job_type_text(job_type_from_code(c.code)), c.text) << c.code;
    // Every form keeps its stored code; a code of no form is taken as 7-Zip.
    const struct {
        int32_t code;
        TBackupFormat format;
    } forms[] = {{0, TBackupFormat::Set},        {1, TBackupFormat::Plain},
                 {2, TBackupFormat::Gzip},       {3, TBackupFormat::SevenZip},
                 {4, TBackupFormat::Zip},        {5, TBackupFormat::SevenZip},
                 {-1, TBackupFormat::SevenZip},  {INT32_MAX, TBackupFormat::SevenZip},
                 {256, TBackupFormat::SevenZip}, {260, TBackupFormat::SevenZip},
                 {-252, TBackupFormat::SevenZip}};
    for (const auto& f : forms) {
        EXPECT_EQ(backup_format_from_code(f.code), f.format) << f.code;
        // Only codes 0 to 4 round-trip; 5 and the out-of-range codes map to SevenZip, whose own
        // code is 3.
        if (f.code >= 0 && f.code <= 4) {
            EXPECT_EQ(backup_format_code(f.format), f.code);
        }
    }
    TBL_MAIL_SERVER_SETTINGS mail;
    EXPECT_EQ(mail.mailport, 25);
    EXPECT_TRUE(mail.mailauth);
    EXPECT_FALSE(mail.usessl);
    TtblServer server;
    EXPECT_EQ(server.version_text, "5.5.00");
    EXPECT_EQ(server.version, 5500);
}
