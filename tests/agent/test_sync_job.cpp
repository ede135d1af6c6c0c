// The synchronisation engine against the fixture server and the real tools: two
// server rows name the one fixture instance, sources are the read-only fixture
// databases, targets are databases of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "agent/sync_items.h"
#include "agent/sync_job.h"
#include "agent_test_support.h"
#include "locked_stop.h"

using namespace halvora::test;
namespace fs = std::filesystem;

namespace {

// The gzip layer and backup sets arrive with the stream classes.
#if __has_include("backupset/backup_set.h") && __has_include("backupset/gz_stream.h")
constexpr bool kSetStreamsBuilt = true;
#else
// Stays false unless both stream headers are present; the kept-copy test then skips format codes 0
// and 2 and picks a different catalog row for its 7-Zip check.
constexpr bool kSetStreamsBuilt = false;
#endif

// Fixture over SyncJobTest. Its helpers build a job, then read back the job log in `context` and
// the tblbackups catalog, each time taking and releasing the catalog lock around a single query.
class SyncJob : public SyncJobTest {
protected:
    // Fills every field a sync run reads. Tests then override only what they vary, such as
    // backup_format, namerule or backuppath. In these tests a syncmode of 1 logs "Sync on the
    // fly." and leaves no file or catalog row, while 0 keeps a copy and records it.
    void setUpJob(TtblJob& job, const std::string& settings, int syncmode)
    {
        job.id = 91;
        job.jobname = "mirror";
        job.jobtype = TJobType::Sync;
        job.servername = "src";
        // Points at the test's temporary folder, so a test can prove no copy was left by checking
        // that the folder is empty.
        job.backuppath = backups.path();
        job.namerule = "0[server]_[database]_[table]_[datetime]";
        job.resbackups = settings;
        job.syncmode = syncmode;
        job.contenttype = 2;
        job.defcharset = "<Default>";
        job.option_bits = 17412;  // --add-drop-table --quote-names --routines
        job.start_time = Now();
    }

    // Holds the catalog columns that the tests compare, read as integers or text.
    struct Row {
        int64_t jobtype, isok, backuplevel, backup_format;
        std::string dbname, tablename, backupname;
    };
    // Returns every tblbackups row in id order, so back() is the row of the most recent run.
    std::vector<Row> rows()
    {
        std::vector<Row> result;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void. If the lock fails, a null query leaves the loop at once and the result
        // is empty.
        EXPECT_TRUE(lock_and_open_catalog());
        auto q = open_query("select * from tblbackups order by id");
        for (; q && !q->Eof(); q->Next()) {
            auto i = [&](const char* n) { return q->FieldByName(n).AsInt64(); };
            auto t = [&](const char* n) { return q->FieldByName(n).AsString(); };
            result.push_back({i("jobtype"), i("isok"), i("backuplevel"), i("backup_format"), t("dbname"),
                              t("tablename"), t("backupname")});
        }
        // Releases the catalog before returning, so the next run or helper can lock it again.
        close_and_unlock_catalog();
        return result;
    }
    // The figure of "OK , bytes transfered : %s", -1 when absent.
    int64_t bytesTransfered() const
    {
        // Takes the first log line that holds the mark and keeps every digit after it. A tail of
        // "1,234 B" would give 1234. A mark followed by no digit at all makes std::stoll throw.
        const std::string mark = "OK , bytes transfered : ";
        for (const auto& l : context.lines) {
            size_t at = l.find(mark);
            if (at == std::string::npos) continue;
            std::string digits;
            for (char c : l.substr(at + mark.size()))
                if (c >= '0' && c <= '9') digits += c;
            return std::stoll(digits);
        }
        // -1 keeps "no such line" apart from a genuine count of zero.
        return -1;
    }

    int64_t backupRows()
    {
        EXPECT_TRUE(lock_and_open_catalog());
        auto q = open_query("select count(*) as n from tblbackups");
        // -1 when the query could not be opened or returned no row, so a broken catalog never
        // passes as an empty one.
        int64_t n = q && !q->Eof() ? q->FieldByName("n").AsInt64() : -1;
        close_and_unlock_catalog();
        return n;
    }
};

TEST_F(SyncJob, OnTheFlyCopiesTheDatabaseAndWritesNoBackup)
{
    const std::string tdb = target("sync_fly");
    TtblJob job;
    // An item whose first field is 0 is logged as "Level : Database", and one with 1 as "Level :
    // Table". With both server fields empty, the log still shows "src => tgt".
    setUpJob(job, syncSettingsText({{0, "shop", "", tdb, "", ""}}, false), 1);
    ASSERT_EQ(run_sync_job(job, &context), JOB_STATE_SUCCEEDED) << log();
    EXPECT_EQ(checksums(tdb), checksums("shop"));
    // On the fly writes nothing to the backup path and adds no catalog row.
    EXPECT_TRUE(fs::is_empty(backups.path()));
    EXPECT_EQ(backupRows(), 0);
    for (const char* line : {"Sync on the fly.", "Preparing sync command ... ...", "Connecting to target server [tgt]",
                             "Target MySQL Server : ", "Closeing target server connection ... ...",
                             "OK to prepare sync command.", "Synchronizing [shop] ....", "Level : Database ",
                             "Target Server : src => tgt", "Target Database : shop => ", "OK , bytes transfered : "})
        EXPECT_TRUE(logHas(line)) << line << "\n" << log();
    // The target's version line is logged at level 1, while the failure lines checked in later
    // tests are at 2.
    EXPECT_EQ(levelOf("Target MySQL Server : "), 1);
    // The login never reaches the log.
    EXPECT_FALSE(logHas(services().mysqlPassword)) << log();
    EXPECT_FALSE(logHas(services().hostilePassword)) << log();
}

TEST_F(SyncJob, TableItemsAndTheOlderLayoutReachEachItemsOwnTarget)
{
    // A server row the job cannot connect to, used only as the third item's target.
    addServer("unreachable", services().mysqlUser, services().mysqlPassword, 1);
    const std::string t1 = target("sync_old1");
    const std::string t2 = target("sync_old2");
    TtblJob job;
    // The trailing true selects the older settings layout. Each item names its own source and
    // target servers, and the two table items share target t1.
    setUpJob(job,
             syncSettingsText({{1, "shop", "customers", t1, "src", "tgt", 1},
                               {1, "shop", "orders", t1, "src", "tgt", 1},
                               {0, "café", "", t2, "src", "unreachable", 1}},
                              true),
             1);
    // PARTLY because the two table items succeed and the third fails.
    EXPECT_EQ(run_sync_job(job, &context), JOB_STATE_PARTLY) << log();
    EXPECT_EQ(levelOf("Old version of sync job settings."), 1) << log();
    EXPECT_TRUE(logHas("Synchronizing [shop].customers  ....")) << log();
    EXPECT_TRUE(logHas("Level : Table ")) << log();
    EXPECT_TRUE(logHas("Target Table : orders ")) << log();
    // Both table items land in the same target database, matching the source tables column for
    // column.
    EXPECT_EQ(checksums(t1, "customers, orders"), checksums("shop", "customers, orders"));
    // The third item's own target server cannot be reached: it fails alone and is
    // never sent to the first item's server.
    EXPECT_TRUE(logHas("Failed to connect to mysql server [unreachable]")) << log();
    // The third item's target database was never created, so a query against it fails.
    EXPECT_NE(mysqlExec("SELECT 1", t2).exitCode, 0);
}

TEST_F(SyncJob, QuotedExtraOptionsReachTheDumpToolWhole)
{
    const std::string tdb = target("sync_where");
    TtblJob job;
    setUpJob(job, syncSettingsText({{1, "shop", "orders", tdb, "", ""}}, false), 1);
    job.extra_options = " --where=\"id > 1\"";
    ASSERT_EQ(run_sync_job(job, &context), JOB_STATE_SUCCEEDED) << log();
    EXPECT_EQ(mysqlExec("SELECT id FROM orders ORDER BY id", tdb).out, "2\n3\n");
}

TEST_F(SyncJob, SourceLoginFailureShowsTheToolsMessage)
{
    addServer("badsrc", services().mysqlUser, "wrong-password");
    const std::string tdb = target("sync_badsrc");
    TtblJob job;
    // Syncmode 0 with a source login that fails, so the dump tool itself reports the error.
    setUpJob(job, syncSettingsText({{0, "shop", "", tdb, "", ""}}, false, "badsrc"), 0);
    job.servername = "badsrc";
    job.backup_format = TBackupFormat::Plain;
    EXPECT_EQ(run_sync_job(job, &context), JOB_STATE_FAILED) << log();
    // The failing command line is logged at level 2 with USER and PASSWORD placeholders in place
    // of the real login; the tool's "Access denied" text follows it.
    EXPECT_EQ(levelOf("Failed to execute backup command : mysqldump -h"), 2) << log();
    EXPECT_EQ(levelOf("Message : "), 2) << log();
    EXPECT_TRUE(logHas("Access denied")) << log();
    EXPECT_FALSE(logHas("wrong-password")) << log();
    EXPECT_TRUE(logHas("-uUSER -pPASSWORD")) << log();
    // A dump that failed from the start leaves no catalog row.
    EXPECT_EQ(backupRows(), 0);
}

TEST_F(SyncJob, UnreachableTargetStopsBeforeAnyItem)
{
    addServer("deadtgt", services().mysqlUser, services().mysqlPassword, 1);
    const std::string tdb = target("sync_deadtgt");
    TtblJob job;
    // The job's only target is the server that cannot be reached, so preparation fails before the
    // first item.
    setUpJob(job, syncSettingsText({{0, "shop", "", tdb, "", ""}}, false, "src", "deadtgt", 1), 1);
    EXPECT_EQ(run_sync_job(job, &context), JOB_STATE_FAILED) << log();
    for (const char* line :
         {"Failed to connect to mysql server [deadtgt], error=", "Failed to prepare sync job commands."})
        EXPECT_EQ(levelOf(line), 2) << line << "\n" << log();
    // Only the job-wide failure lines appear at level 2; the per-target line is expected at level
    // 0.
    EXPECT_EQ(levelOf("Failed to prepare sync target command."), 0) << log();
    EXPECT_FALSE(logHas("Synchronizing")) << log();
}

TEST_F(SyncJob, ALaterTargetFailureLeavesNoEarlierTargetDroppedWithoutItsData)
{
    const std::string tdb = target("sync_keep");
    // Pre-fills the first target with a table the source lacks, to show that the overwrite
    // replaced it.
    ASSERT_EQ(mysqlExec("CREATE DATABASE " + quoted(tdb) + "; CREATE TABLE " + quoted(tdb) + ".old (id INT)").exitCode,
              0);
    // MariaDB refuses database names over 64 characters: the second item's target
    // cannot be created.
    const std::string too_long(70, 'x');
    TtblJob job;
    // The second item's 70-character target name exceeds MariaDB's 64-character limit, so only
    // that item fails.
    setUpJob(
        job,
        syncSettingsText({{0, "shop", "", tdb, "", ""}, {0, "empty_db", "", too_long, "", ""}}, false, "src", "tgt", 1),
        1);
    EXPECT_EQ(run_sync_job(job, &context), JOB_STATE_PARTLY) << log();
    EXPECT_EQ(levelOf("Failed to create database , error = "), 2) << log();
    EXPECT_EQ(checksums(tdb), checksums("shop"));
    // Table old is gone while the checksums match the source, so the drop was followed by the full
    // copy.
    EXPECT_NE(mysqlExec("SELECT 1 FROM old", tdb).exitCode, 0);  // dropped for the overwrite
}

TEST_F(SyncJob, ADumpThatFailsPartWayFailsItsItemAndItsErrorIsNoData)
{
    const std::string tdb = target("sync_broken");
    TtblJob job;
    // The broken_view fixture makes the dump tool fail partway, with exit code 2 and the name
    // v_gone in its message.
    setUpJob(job, syncSettingsText({{0, "broken_view", "", tdb, "", ""}}, false), 1);
    EXPECT_EQ(run_sync_job(job, &context), JOB_STATE_FAILED) << log();
    EXPECT_EQ(levelOf("Backup command failed , exit code=2"), 2) << log();
    EXPECT_TRUE(logHas("v_gone")) << log();
    // The tool's message went to the log, never into the target as a statement.
    EXPECT_FALSE(logHas("MySQL messages")) << log();
    EXPECT_FALSE(logHas("SQL syntax")) << log();
}

TEST_F(SyncJob, CancelStopsTheItemsButNotThePurges)
{
    const std::string t1 = target("sync_cancel1");
    const std::string t2 = target("sync_cancel2");
    TtblJob job;
    setUpJob(job, syncSettingsText({{0, "shop", "", t1, "", ""}, {0, "café", "", t2, "", ""}}, false), 1);
    // Together with the next two lines, these values produce the log line "Deleting backups older
    // than 1 day(s)".
    job.purebackup = 1;
    job.expiredperiod = 1;
    job.periodunit = 2;
    const std::string old = backups.file("old.sql");
    writeFile(old, "-- old\n");
    ASSERT_TRUE(lock_and_open_catalog());
    // A catalog row with a long-past creation time that points to old.sql, so the purge has
    // something to remove.
    ASSERT_TRUE(exec_sql("insert into tblbackups (jobid, jobtype, isok, backuplevel, outputfiletype, jobname, "
                         "servername, dbname, backupname, backup_format, creationtime) "
                         "values (91, 2, 1, 0, 0, 'mirror', 'src', 'shop', ?, '1', '2000-01-01 00:00:00')",
                         {old}));
    close_and_unlock_catalog();
    // Cancel arrives while the first item is under way.
    context.on_line = [this](const std::string& line) {
        // "Target Database : " is logged while the first item is set up, so the stop lands before
        // any bytes are counted and before the second item starts.
        if (line.find("Target Database : ") != std::string::npos) context.request_stop();
    };
    EXPECT_EQ(run_sync_job(job, &context), JOB_STATE_CANCELED) << log();
    // Cleared so that later helpers writing to the log cannot request a stop.
    context.on_line = nullptr;
    EXPECT_FALSE(logHas("Synchronizing [café]")) << log();
    EXPECT_FALSE(logHas("OK , bytes transfered")) << log();
    EXPECT_TRUE(logHas("Deleting backups older than 1 day(s)")) << log();
    EXPECT_FALSE(fileExists(old));
    // The purge removed the inserted row, and the cancelled on-the-fly item recorded none.
    EXPECT_EQ(backupRows(), 0);
}

TEST_F(SyncJob, CancelEndsBothToolsWhileTheTargetWaitsOnALockedTable)
{
    // More than the pipes hold: the transfer waits on the target tool, the tool on the lock.
    const std::string source = digestDatabase("sync_locked_src", 60000);
    ASSERT_FALSE(source.empty());
    created.push_back(source);
    // Every transfer: on the fly, and a copy in each output form.
    const struct {
        int syncmode;
        TBackupFormat format;
    } cases[] = {{1, TBackupFormat::Gzip}, {0, TBackupFormat::Set},      {0, TBackupFormat::Plain},
                 {0, TBackupFormat::Gzip}, {0, TBackupFormat::SevenZip}, {0, TBackupFormat::Zip}};
    for (const auto& c : cases) {
        const int syncmode = c.syncmode;
        // Labels each failure with its syncmode and format code.
        SCOPED_TRACE(std::to_string(syncmode) + " " + std::to_string(backup_format_code(c.format)));
        const std::string tdb = target("sync_locked");
        ASSERT_EQ(
            mysqlExec("CREATE DATABASE " + quoted(tdb) + "; CREATE TABLE " + quoted(tdb) + ".big (n int)").exitCode, 0);
        // Another session locks the target table, so the target mysql tool blocks on its first
        // write to it.
        TableLock held(quoted(tdb) + ".big");
        // A fresh context per case, so neither log lines nor a stop request carry over to the next
        // case.
        TJobContext run;
        TtblJob job;
        setUpJob(job, syncSettingsText({{0, source, "", tdb, "", ""}}, false), syncmode);
        job.backup_format = c.format;
        int status = -1;
        // The job runs inside the helper with the `run` context, the target and the held lock;
        // CANCELED is the only status accepted afterwards.
        EXPECT_TRUE(endsBeforeTheLockGoes(run, tdb, held, [&] { status = run_sync_job(job, &run); }))
            << JobLines{run}.all();
        EXPECT_EQ(status, JOB_STATE_CANCELED) << JobLines{run}.all();
        // A stop is no failure: no failure line, no messages of the tool it ended.
        for (const char* text : {"Failed", "MySQL messages", "Following possible reasons"})
            EXPECT_FALSE(JobLines{run}.has(text)) << JobLines{run}.all();
        // Even the copy-keeping forms leave no partial file behind after the stop.
        EXPECT_TRUE(fs::is_empty(backups.path()));
    }
}

TEST_F(SyncJob, ATargetThatRefusesTheStatementsFailsTheItem)
{
    // A server row using the reader login, whose statements the target refuses.
    addServer("readonly", services().readerUser, services().readerPassword);
    const std::string tdb = target("sync_refused");
    ASSERT_EQ(mysqlExec("CREATE DATABASE " + quoted(tdb)).exitCode, 0);
    TtblJob job;
    setUpJob(job, syncSettingsText({{0, "shop", "", tdb, "", ""}}, false, "src", "readonly"), 1);
    EXPECT_EQ(run_sync_job(job, &context), JOB_STATE_FAILED) << log();
    // The write failure and the tool's message section are both logged at level 2, followed by the
    // server's "denied" text.
    EXPECT_EQ(levelOf("sync_without_backup : Failed to write backup to database , error="), 2) << log();
    EXPECT_EQ(levelOf("------------------------------- MySQL messages ------------------------------"), 2) << log();
    EXPECT_TRUE(logHas("denied to user 'reader'")) << log();
    EXPECT_FALSE(logHas("OK , bytes transfered")) << log();
}

TEST_F(SyncJob, ARelativeCopyFolderFailsTheJobBeforeAnyItem)
{
    // Switches into an empty temporary working folder, so anything written relative to it would
    // show up there.
    ScopedWorkingFolder cwd;
    const std::string tdb = target("sync_rel");
    TtblJob job;
    setUpJob(job, syncSettingsText({{0, "shop", "", tdb, "", ""}}, false), 0);
    job.backuppath = "rel/dir";
    EXPECT_EQ(run_sync_job(job, &context), JOB_STATE_FAILED) << log();
    EXPECT_TRUE(logHas("Backup path is not a full path : rel/dir , it must start with \"/\".")) << log();
    EXPECT_EQ(levelOf("Backup path is not a full path"), 2);
    EXPECT_FALSE(logHas("Synchronizing [shop]")) << log();
    // The relative path was rejected before any folder was created under the working folder.
    EXPECT_TRUE(fs::is_empty(cwd.path())) << "nothing written relative to the working folder";
    EXPECT_EQ(backupRows(), 0);
}

TEST_F(SyncJob, KeptCopiesHoldWhatTheTargetReceivedInEveryForm)
{
    // Each case gives a format code, the compress and encrypt switches, and the extension the kept
    // copy must end with.
    struct Case {
        int format;
        bool compress;
        bool encrypt;
        const char* extension;
    } cases[] = {
        {1, false, false, ".sql"},     {2, false, false, ".sql.gz"}, {0, true, false, ".bak"},
        {0, false, true, ".bak"},      {0, true, true, ".bak"},      {3, false, true, ".sql.7z"},
        {4, false, false, ".sql.zip"},
    };
    // Stored on every job; it is passed to dumpOf only in the encrypted cases.
    const std::string key = "s3cret-key-16byt";
    const std::string source = checksums("shop");
    int runs = 0;
    for (const auto& c : cases) {
        // Codes 0 and 2 need the set and gzip stream classes.
        if (!kSetStreamsBuilt && (c.format == 0 || c.format == 2)) continue;
        // Encodes the case as one number: format 0 with compress and encrypt traces as 11, format
        // 3 with encrypt as 301.
        SCOPED_TRACE(c.format * 100 + c.compress * 10 + c.encrypt);
        // Cleared so that bytesTransfered and logHas see only this run's lines.
        context.lines.clear();
        const std::string tdb = target("sync_keep");
        TtblJob job;
        setUpJob(job, syncSettingsText({{0, "shop", "", tdb, "", ""}}, false), 0);
        // Folder levels of the name rule are created below the backup path; a
        // copy's name takes every value in brackets.
        job.namerule = "1[server]/[database]_[table]/[datetime]";
        job.backup_format = backup_format_from_code(c.format);
        job.iscompress = c.compress;
        job.compresslevel = 6;
        job.encryptbackup = c.encrypt;
        // A stored key with the switch off is not used.
        job.encrytionkey = key;
        ASSERT_EQ(run_sync_job(job, &context), JOB_STATE_SUCCEEDED) << log();
        ++runs;
        EXPECT_EQ(checksums(tdb), source);
        std::vector<Row> recorded = rows();
        // Each successful run adds exactly one row, so the count equals the runs so far.
        ASSERT_EQ(recorded.size(), static_cast<size_t>(runs));
        const Row& row = recorded.back();
        EXPECT_EQ(row.jobtype, job_type_code(TJobType::Sync));
        EXPECT_EQ(row.isok, 1);
        EXPECT_EQ(row.dbname, "shop");
        EXPECT_EQ(row.backup_format, c.format);
        // The bracketed values of the rule keep their brackets in the folder names.
        EXPECT_EQ(row.backupname.rfind(backups.path() + "/[src]/[shop]/[", 0), 0u) << row.backupname;
        EXPECT_EQ(row.backupname.substr(row.backupname.size() - strlen(c.extension)), c.extension);
        EXPECT_TRUE(logHas("Name of backup : ")) << log();
        const bool keyed = c.encrypt && c.format != 4;
        std::string dump = dumpOf(row.backupname, c.format, c.compress, keyed ? key : "");
        // The copy holds every byte taken from the dump tool, the three-blank prefix
        // included, and nothing else: the bytes the target received.
        EXPECT_EQ(static_cast<int64_t>(dump.size()), bytesTransfered()) << log();
        // Three blanks precede the dump tool's own first bytes.
        EXPECT_EQ(dump.substr(0, 12), "   /*M!99999");
        // "compressed." is logged only for code 2, and for code 0 with compress on.
        EXPECT_EQ(logHas("compressed."), c.format == 2 || (c.format == 0 && c.compress)) << log();
        const std::string reloaded = target("sync_reload");
        ASSERT_EQ(mysqlExec("CREATE DATABASE " + quoted(reloaded)).exitCode, 0);
        // Loading the kept copy into a fresh database must reproduce the source checksums.
        RunResult load = mysqlExec(dump, reloaded);
        EXPECT_EQ(load.exitCode, 0) << load.err;
        EXPECT_EQ(checksums(reloaded), source);
    }
    // A 7-Zip copy made with the switch on needs the key.
    if (!rows().empty()) {
        // With the streams built, row 5 follows the six earlier cases and is the encrypted 7-Zip
        // copy. Without them, only codes 1, 3 and 4 run, so the 7-Zip copy is row 1.
        RunResult wrong = run({"7z", "t", "-pnot-the-key", rows()[kSetStreamsBuilt ? 5 : 1].backupname});
        EXPECT_NE(wrong.exitCode, 0);
    }
}

TEST_F(SyncJob, ACancelledCopyIsRecordedAsFailed)
{
    const std::string tdb = target("sync_keepcancel");
    TtblJob job;
    setUpJob(job, syncSettingsText({{0, "shop", "", tdb, "", ""}}, false), 0);
    job.backup_format = TBackupFormat::Plain;
    context.on_line = [this](const std::string& line) {
        // The stop comes just after the copy is named, while its data is still being written.
        if (line.find("Name of backup : ") != std::string::npos) context.request_stop();
    };
    EXPECT_EQ(run_sync_job(job, &context), JOB_STATE_CANCELED) << log();
    context.on_line = nullptr;
    std::vector<Row> recorded = rows();
    ASSERT_EQ(recorded.size(), 1u);
    // The cancelled copy still gets a row, recorded with isok 0.
    EXPECT_EQ(recorded[0].isok, 0);
    // The part copied before the cancel never takes the name of a whole backup.
    EXPECT_FALSE(fileExists(recorded[0].backupname));
    EXPECT_TRUE(fs::is_empty(backups.path())) << log();
}

// A rule with a folder per run: a cancelled copy takes back the levels it made, as a
// cancelled backup does, and leaves one that was there.
TEST_F(SyncJob, ACancelledCopyTakesBackTheFoldersItMade)
{
    // A folder that existed before the run, which must survive it.
    fs::create_directories(backups.path() + "/kept");
    const std::string tdb = target("sync_keepfolders");
    TtblJob job;
    setUpJob(job, syncSettingsText({{0, "shop", "", tdb, "", ""}}, false), 0);
    job.backup_format = TBackupFormat::Plain;
    // The run creates a datetime folder and a database level below kept.
    job.namerule = "1kept/[datetime]/[database]";
    context.on_line = [this](const std::string& line) {
        if (line.find("Name of backup : ") != std::string::npos) context.request_stop();
    };
    EXPECT_EQ(run_sync_job(job, &context), JOB_STATE_CANCELED) << log();
    context.on_line = nullptr;
    ASSERT_EQ(rows().size(), 1u);
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(backups.path())) left.push_back(entry.path());
    // After the cancel, only the folder that existed beforehand is left.
    EXPECT_EQ(left, std::vector<std::string>{backups.path() + "/kept"});
}

}  // namespace
