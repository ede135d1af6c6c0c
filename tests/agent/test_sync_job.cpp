// The synchronisation engine against the fixture server and the real tools: two
// server rows name the one fixture instance, sources are the read-only fixture
// databases, targets are databases of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "agent/job_context.h"
#include "agent/sync_items.h"
#include "agent/sync_job.h"
#include "agent/tool_runner.h"
#include "catalog/catalog_error_sink.h"
#include "catalog/fdm.h"
#include "catalog/records.h"
#include "catalog/settings_xml.h"
#include "mysqlclient/lgmysql.h"
#include "support/test_support.h"

using namespace halvora::test;
namespace fs = std::filesystem;

namespace {

// The gzip layer and backup sets arrive with the stream classes.
#if __has_include("backupset/backup_set.h") && __has_include("backupset/gz_stream.h")
constexpr bool kSetStreamsBuilt = true;
#else
constexpr bool kSetStreamsBuilt = false;
#endif

const char* const kShopTables = "customers, orders, blobs, Sales, sales, audit";

std::string checksums(const std::string& database, const std::string& tables = kShopTables)
{
    RunResult r = mysqlExec("CHECKSUM TABLE " + tables, database);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::string values;
    size_t at = 0;
    while (at < r.out.size()) {
        size_t end = r.out.find('\n', at);
        std::string line = r.out.substr(at, end - at);
        values += line.substr(line.find('\t') + 1) + ";";
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return values;
}

std::string quoted(const std::string& name)
{
    return "`" + name + "`";
}

std::string hex(const std::string& key)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : key.substr(0, 16)) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The dump inside a kept copy, read back only with independent tools.
std::string dumpOf(const std::string& file, int format, bool compress, const std::string& key)
{
    RunResult r;
    switch (format) {
    case 1: return readFile(file);
    case 2: r = run({"gzip", "-dc", file}); break;
    case 3: r = run({"7z", "x", "-so", "-p" + key, file}); break;
    case 4: r = run({"unzip", "-p", file}); break;
    case 0: {
        RunResult list = run({"tar", "tf", file});
        EXPECT_EQ(list.exitCode, 0) << list.err;
        EXPECT_EQ(list.out.substr(0, 12), "backup.conf\n");
        std::string member = list.out.substr(12, list.out.find('\n', 12) - 12);
        r = run({"tar", "xOf", file, member});
        if (r.exitCode == 0 && !key.empty())
            r = run({"openssl", "enc", "-d", "-aes-128-ecb", "-nopad", "-K", hex(key)}, r.out);
        if (r.exitCode == 0 && compress) r = run({"gzip", "-dc"}, r.out);
        // An enciphered member carries up to 15 zero bytes of padding.
        while (!r.out.empty() && r.out.back() == '\0') r.out.pop_back();
        break;
    }
    }
    EXPECT_EQ(r.exitCode, 0) << file << ": " << r.err;
    return r.out;
}

struct Item {
    int level;
    std::string db, table, target_db, source_server, target_server;
    int overwrite = 0;
};

// Settings as the editor saves them: the current layout, or the older one that
// carries servers and overwrite per item.
std::string settingsText(const std::vector<Item>& items, bool old_layout, const std::string& source = "src",
                         const std::string& target = "tgt", int overwrite = 0)
{
    TSyncSettings settings;
    settings.source_server = source;
    settings.target_server = target;
    settings.overwrite = overwrite;
    for (const auto& i : items) {
        TSyncXmlItem x;
        x.caption = i.db;
        x.backuplevel = i.level;
        x.dbname = i.db;
        x.tablename = i.table;
        x.target_dbname = i.target_db;
        settings.items.push_back(x);
    }
    std::string text = sync_xml_text(settings);
    if (!old_layout) return text;
    std::string old = "<?xml version=\"1.0\"?><sync><selection>";
    for (const auto& i : items) {
        old += "<sync_x><backuplevel>" + std::to_string(i.level) + "</backuplevel><servername>" + i.source_server +
               "</servername><dbname>" + i.db + "</dbname><tablename>" + i.table + "</tablename><target_server>" +
               i.target_server + "</target_server><target_dbname>" + i.target_db +
               "</target_dbname><overwrite>" + std::to_string(i.overwrite) + "</overwrite></sync_x>";
    }
    return old + "</selection></sync>";
}

class SyncJob : public ::testing::Test {
protected:
    ScopedDataFolder data;
    Tfdm module;
    TempDir backups;
    TJobContext context;
    std::vector<std::string> created;

    void SetUp() override
    {
        fdm = &module;
        set_catalog_error_sink([](const std::string& text) { ADD_FAILURE() << "catalogue: " << text; });
        set_tool_base_folder(binDir());
        addServer("src", services().mysqlUser, services().mysqlPassword);
        addServer("tgt", services().hostileUser, services().hostilePassword);
    }
    void TearDown() override
    {
        for (const auto& name : created) mysqlExec("DROP DATABASE IF EXISTS " + quoted(name));
        set_catalog_error_sink(nullptr);
        fdm = nullptr;
    }

    std::string target(const std::string& prefix)
    {
        created.push_back(uniqueName(prefix));
        return created.back();
    }

    void addServer(const std::string& name, const std::string& user, const std::string& password, int port = 0)
    {
        ASSERT_TRUE(lock_and_open_catalog());
        EXPECT_TRUE(exec_sql("insert into tblserver (servername, dbhost, port, dbuser, dbpwd, sslconn) "
                             "values (?, ?, ?, ?, ?, 0)",
                             {name, services().mysqlHost, port ? port : services().mysqlPort, user, password}));
        close_and_unlock_catalog();
    }

    void setUpJob(TtblJob& job, const std::string& settings, int syncmode)
    {
        job.id = 91;
        job.jobname = "mirror";
        job.jobtype = JOB_TYPE_SYNC;
        job.servername = "src";
        job.backuppath = backups.path();
        job.namerule = "0[server]_[database]_[table]_[datetime]";
        job.resbackups = settings;
        job.syncmode = syncmode;
        job.contenttype = 2;
        job.defcharset = "<Default>";
        job.option_bits = 17412;   // --add-drop-table --quote-names --routines
        job.start_time = Now();
    }

    struct Row {
        int64_t jobtype, isok, backuplevel, backup_format;
        std::string dbname, tablename, backupname;
    };
    std::vector<Row> rows()
    {
        std::vector<Row> result;
        EXPECT_TRUE(lock_and_open_catalog());
        auto q = open_query("select * from tblbackups order by id");
        for (; q && !q->Eof(); q->Next()) {
            auto i = [&](const char* n) { return q->FieldByName(n).AsInt64(); };
            auto t = [&](const char* n) { return q->FieldByName(n).AsString(); };
            result.push_back({i("jobtype"), i("isok"), i("backuplevel"), i("backup_format"), t("dbname"),
                              t("tablename"), t("backupname")});
        }
        close_and_unlock_catalog();
        return result;
    }
    // The figure of "OK , bytes transfered : %s", -1 when absent.
    int64_t bytesTransfered() const
    {
        const std::string mark = "OK , bytes transfered : ";
        for (const auto& l : context.lines) {
            size_t at = l.find(mark);
            if (at == std::string::npos) continue;
            std::string digits;
            for (char c : l.substr(at + mark.size()))
                if (c >= '0' && c <= '9') digits += c;
            return std::stoll(digits);
        }
        return -1;
    }

    int64_t backupRows()
    {
        EXPECT_TRUE(lock_and_open_catalog());
        auto q = open_query("select count(*) as n from tblbackups");
        int64_t n = q && !q->Eof() ? q->FieldByName("n").AsInt64() : -1;
        close_and_unlock_catalog();
        return n;
    }

    bool logHas(const std::string& text) const
    {
        return std::any_of(context.lines.begin(), context.lines.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
    // The level digit of the first line holding `text`, -1 when none does.
    int levelOf(const std::string& text) const
    {
        for (const auto& l : context.lines)
            if (l.find(text) != std::string::npos) return l[0] - '0';
        return -1;
    }
    std::string log() const
    {
        std::string all;
        for (const auto& l : context.lines) all += l + "\n";
        return all;
    }
};

TEST_F(SyncJob, OnTheFlyCopiesTheDatabaseAndWritesNoBackup)
{
    const std::string tdb = target("sync_fly");
    TtblJob job;
    setUpJob(job, settingsText({{0, "shop", "", tdb, "", ""}}, false), 1);
    ASSERT_EQ(run_sync_job(job, &context), JOB_STATE_SUCCEEDED) << log();
    EXPECT_EQ(checksums(tdb), checksums("shop"));
    EXPECT_TRUE(fs::is_empty(backups.path()));
    EXPECT_EQ(backupRows(), 0);
    for (const char* line : {"Sync on the fly.", "Preparing sync command ... ...", "Connecting to target server [tgt]",
                             "Target MySQL Server : ", "Closeing target server connection ... ...",
                             "OK to prepare sync command.", "Synchronizing [shop] ....", "Level : Database ",
                             "Target Server : src => tgt", "Target Database : shop => ", "OK , bytes transfered : "})
        EXPECT_TRUE(logHas(line)) << line << "\n" << log();
    EXPECT_EQ(levelOf("Target MySQL Server : "), 1);
    // The login never reaches the log.
    EXPECT_FALSE(logHas(services().mysqlPassword)) << log();
    EXPECT_FALSE(logHas(services().hostilePassword)) << log();
}

TEST_F(SyncJob, TableItemsAndTheOlderLayoutReachEachItemsOwnTarget)
{
    addServer("unreachable", services().mysqlUser, services().mysqlPassword, 1);
    const std::string t1 = target("sync_old1");
    const std::string t2 = target("sync_old2");
    TtblJob job;
    setUpJob(job,
             settingsText({{1, "shop", "customers", t1, "src", "tgt", 1},
                           {1, "shop", "orders", t1, "src", "tgt", 1},
                           {0, "café", "", t2, "src", "unreachable", 1}},
                          true),
             1);
    EXPECT_EQ(run_sync_job(job, &context), JOB_STATE_PARTLY) << log();
    EXPECT_EQ(levelOf("Old version of sync job settings."), 1) << log();
    EXPECT_TRUE(logHas("Synchronizing [shop].customers  ....")) << log();
    EXPECT_TRUE(logHas("Level : Table ")) << log();
    EXPECT_TRUE(logHas("Target Table : orders ")) << log();
    EXPECT_EQ(checksums(t1, "customers, orders"), checksums("shop", "customers, orders"));
    // The third item's own target server cannot be reached: it fails alone and is
    // never sent to the first item's server.
    EXPECT_TRUE(logHas("Failed to connect to mysql server [unreachable]")) << log();
    EXPECT_NE(mysqlExec("SELECT 1", t2).exitCode, 0);
}

TEST_F(SyncJob, SourceLoginFailureShowsTheToolsMessage)
{
    addServer("badsrc", services().mysqlUser, "wrong-password");
    const std::string tdb = target("sync_badsrc");
    TtblJob job;
    setUpJob(job, settingsText({{0, "shop", "", tdb, "", ""}}, false, "badsrc"), 0);
    job.servername = "badsrc";
    job.backup_format = BACKUP_FORMAT_PLAIN;
    EXPECT_EQ(run_sync_job(job, &context), JOB_STATE_FAILED) << log();
    EXPECT_EQ(levelOf("Failed to execute backup command : mysqldump -h"), 2) << log();
    EXPECT_EQ(levelOf("Message : "), 2) << log();
    EXPECT_TRUE(logHas("Access denied")) << log();
    EXPECT_FALSE(logHas("wrong-password")) << log();
    EXPECT_TRUE(logHas("-uUSER -pPASSWORD")) << log();
    EXPECT_EQ(backupRows(), 0);
}

TEST_F(SyncJob, UnreachableTargetStopsBeforeAnyItem)
{
    addServer("deadtgt", services().mysqlUser, services().mysqlPassword, 1);
    const std::string tdb = target("sync_deadtgt");
    TtblJob job;
    setUpJob(job, settingsText({{0, "shop", "", tdb, "", ""}}, false, "src", "deadtgt", 1), 1);
    EXPECT_EQ(run_sync_job(job, &context), JOB_STATE_FAILED) << log();
    for (const char* line : {"Failed to connect to mysql server [deadtgt], error=",
                             "Failed to prepare sync job commands."})
        EXPECT_EQ(levelOf(line), 2) << line << "\n" << log();
    EXPECT_EQ(levelOf("Failed to prepare sync target command."), 0) << log();
    EXPECT_FALSE(logHas("Synchronizing")) << log();
}

TEST_F(SyncJob, ALaterTargetFailureLeavesNoEarlierTargetDroppedWithoutItsData)
{
    const std::string tdb = target("sync_keep");
    ASSERT_EQ(mysqlExec("CREATE DATABASE " + quoted(tdb) + "; CREATE TABLE " + quoted(tdb) + ".old (id INT)").exitCode,
              0);
    // MariaDB refuses database names over 64 characters: the second item's target
    // cannot be created.
    const std::string too_long(70, 'x');
    TtblJob job;
    setUpJob(job, settingsText({{0, "shop", "", tdb, "", ""}, {0, "empty_db", "", too_long, "", ""}}, false, "src",
                               "tgt", 1),
             1);
    EXPECT_EQ(run_sync_job(job, &context), JOB_STATE_PARTLY) << log();
    EXPECT_EQ(levelOf("Failed to create database , error = "), 2) << log();
    EXPECT_EQ(checksums(tdb), checksums("shop"));
    EXPECT_NE(mysqlExec("SELECT 1 FROM old", tdb).exitCode, 0);   // dropped for the overwrite
}

TEST_F(SyncJob, ADumpThatFailsPartWayFailsItsItemAndItsErrorIsNoData)
{
    const std::string tdb = target("sync_broken");
    TtblJob job;
    setUpJob(job, settingsText({{0, "broken_view", "", tdb, "", ""}}, false), 1);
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
    setUpJob(job, settingsText({{0, "shop", "", t1, "", ""}, {0, "café", "", t2, "", ""}}, false), 1);
    job.purebackup = 1;
    job.expiredperiod = 1;
    job.periodunit = 2;
    const std::string old = backups.file("old.sql");
    writeFile(old, "-- old\n");
    ASSERT_TRUE(lock_and_open_catalog());
    ASSERT_TRUE(exec_sql("insert into tblbackups (jobid, jobtype, isok, backuplevel, outputfiletype, jobname, "
                         "servername, dbname, backupname, backup_format, creationtime) "
                         "values (91, 2, 1, 0, 0, 'mirror', 'src', 'shop', ?, '1', '2000-01-01 00:00:00')",
                         {old}));
    close_and_unlock_catalog();
    // Cancel arrives while the first item is under way.
    context.on_line = [this](const std::string& line) {
        if (line.find("Target Database : ") != std::string::npos) context.request_stop();
    };
    EXPECT_EQ(run_sync_job(job, &context), JOB_STATE_CANCELED) << log();
    context.on_line = nullptr;
    EXPECT_FALSE(logHas("Synchronizing [café]")) << log();
    EXPECT_FALSE(logHas("OK , bytes transfered")) << log();
    EXPECT_TRUE(logHas("Deleting backups older than 1 day(s)")) << log();
    EXPECT_FALSE(fileExists(old));
    EXPECT_EQ(backupRows(), 0);
}

TEST_F(SyncJob, ATargetThatRefusesTheStatementsFailsTheItem)
{
    addServer("readonly", services().readerUser, services().readerPassword);
    const std::string tdb = target("sync_refused");
    ASSERT_EQ(mysqlExec("CREATE DATABASE " + quoted(tdb)).exitCode, 0);
    TtblJob job;
    setUpJob(job, settingsText({{0, "shop", "", tdb, "", ""}}, false, "src", "readonly"), 1);
    EXPECT_EQ(run_sync_job(job, &context), JOB_STATE_FAILED) << log();
    EXPECT_EQ(levelOf("sync_without_backup : Failed to write backup to database , error="), 2) << log();
    EXPECT_EQ(levelOf("------------------------------- MySQL messages ------------------------------"), 2) << log();
    EXPECT_TRUE(logHas("denied to user 'reader'")) << log();
    EXPECT_FALSE(logHas("OK , bytes transfered")) << log();
}

TEST_F(SyncJob, KeptCopiesHoldWhatTheTargetReceivedInEveryForm)
{
    struct Case { int format; bool compress; bool encrypt; const char* extension; } cases[] = {
        {1, false, false, ".sql"},    {2, false, false, ".sql.gz"}, {0, true, false, ".bak"},
        {0, false, true, ".bak"},     {0, true, true, ".bak"},      {3, false, true, ".sql.7z"},
        {4, false, false, ".sql.zip"},
    };
    const std::string key = "s3cret-key-16byt";
    const std::string source = checksums("shop");
    int runs = 0;
    for (const auto& c : cases) {
        if (!kSetStreamsBuilt && (c.format == 0 || c.format == 2)) continue;
        SCOPED_TRACE(c.format * 100 + c.compress * 10 + c.encrypt);
        context.lines.clear();
        const std::string tdb = target("sync_keep");
        TtblJob job;
        setUpJob(job, settingsText({{0, "shop", "", tdb, "", ""}}, false), 0);
        // Folder levels of the name rule are created below the backup path; a
        // copy's name takes every value in brackets.
        job.namerule = "1[server]/[database]_[table]/[datetime]";
        job.backup_format = c.format;
        job.iscompress = c.compress;
        job.compresslevel = 6;
        job.encryptbackup = c.encrypt;
        // A stored key with the switch off is not used.
        job.encrytionkey = key;
        ASSERT_EQ(run_sync_job(job, &context), JOB_STATE_SUCCEEDED) << log();
        ++runs;
        EXPECT_EQ(checksums(tdb), source);
        std::vector<Row> recorded = rows();
        ASSERT_EQ(recorded.size(), static_cast<size_t>(runs));
        const Row& row = recorded.back();
        EXPECT_EQ(row.jobtype, JOB_TYPE_SYNC);
        EXPECT_EQ(row.isok, 1);
        EXPECT_EQ(row.dbname, "shop");
        EXPECT_EQ(row.backup_format, c.format);
        EXPECT_EQ(row.backupname.rfind(backups.path() + "/[src]/[shop]/[", 0), 0u) << row.backupname;
        EXPECT_EQ(row.backupname.substr(row.backupname.size() - strlen(c.extension)), c.extension);
        EXPECT_TRUE(logHas("Name of backup : ")) << log();
        const bool keyed = c.encrypt && c.format != 4;
        std::string dump = dumpOf(row.backupname, c.format, c.compress, keyed ? key : "");
        // The copy holds every byte taken from the dump tool, the three-blank prefix
        // included, and nothing else: the bytes the target received.
        EXPECT_EQ(static_cast<int64_t>(dump.size()), bytesTransfered()) << log();
        EXPECT_EQ(dump.substr(0, 12), "   /*M!99999");
        EXPECT_EQ(logHas("compressed."), c.format == 2 || (c.format == 0 && c.compress)) << log();
        const std::string reloaded = target("sync_reload");
        ASSERT_EQ(mysqlExec("CREATE DATABASE " + quoted(reloaded)).exitCode, 0);
        RunResult load = mysqlExec(dump, reloaded);
        EXPECT_EQ(load.exitCode, 0) << load.err;
        EXPECT_EQ(checksums(reloaded), source);
    }
    // A 7-Zip copy made with the switch on needs the key.
    if (!rows().empty()) {
        RunResult wrong = run({"7z", "t", "-pnot-the-key", rows()[kSetStreamsBuilt ? 5 : 1].backupname});
        EXPECT_NE(wrong.exitCode, 0);
    }
}

TEST_F(SyncJob, ACancelledCopyIsRecordedAsFailed)
{
    const std::string tdb = target("sync_keepcancel");
    TtblJob job;
    setUpJob(job, settingsText({{0, "shop", "", tdb, "", ""}}, false), 0);
    job.backup_format = BACKUP_FORMAT_PLAIN;
    context.on_line = [this](const std::string& line) {
        if (line.find("Name of backup : ") != std::string::npos) context.request_stop();
    };
    EXPECT_EQ(run_sync_job(job, &context), JOB_STATE_CANCELED) << log();
    context.on_line = nullptr;
    std::vector<Row> recorded = rows();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].isok, 0);
    EXPECT_TRUE(fileExists(recorded[0].backupname));
}

}  // namespace
