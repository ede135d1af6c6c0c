#include "catalog/catalog_schema.h"

#include "platform/stop_event.h"
#include "support/catalog_lock.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <map>

using halvora::test::TempDir;

namespace {

// Every table with its columns in order, as the current schema defines them.
const std::map<std::string, std::vector<std::string>> kSchema = {
    {"dbver", {"vernum"}},
    {"tblserver",
     {"id", "servername", "dbhost", "port", "dbuser", "dbpwd", "sslconn", "key_path", "cert_path", "ca_path",
      "pem_path", "cipher"}},
    {"tbljob",
     {"id",
      "jobname",
      "description",
      "jobtype",
      "lastruntime",
      "lastrunstate",
      "outputfiletype",
      "backup_format",
      "defcharset",
      "contenttype",
      "namerule",
      "iscompress",
      "compresslevel",
      "encryptbackup",
      "encrytionkey",
      "purebackup",
      "expiredperiod",
      "periodunit",
      "backuppath",
      "servername",
      "keepsyncbackup",
      "communicationbuffer",
      "maxrows",
      "backupoptions",
      "databases",
      "descryptpwdlist",
      "resbackups",
      "syncmode",
      "use_schedule",
      "nextruntime",
      "schedule",
      "extra_options",
      "useemail",
      "mailto",
      "mailcc",
      "mailsubject",
      "mailattachlog",
      "mailserverid",
      "isexclude",
      "usefilter",
      "filters",
      "tablelevel"}},
    {"tblbackups",
     {"id", "jobid", "jobname", "backuplevel", "jobtype", "servername", "dbname", "backupname", "creationtime",
      "tablename", "backup_format", "isok", "outputfiletype"}},
    {"tbljobreport", {"id", "jobid", "jobname", "filename", "jobtype", "creation_time", "jobstate"}},
    {"mailsettings",
     {"id", "setting_alias", "mailserver", "mailport", "mailauth", "mailaccount", "mailpassword", "postrider",
      "usessl"}},
};

// Lists the user tables, skipping SQLite's own sqlite_ tables, and for each table lists its
// columns in cid (declaration) order, so a column in the wrong position also fails the comparison
// with kSchema.
std::map<std::string, std::vector<std::string>> schema_of(TSqliteConnection& conn)
{
    std::map<std::string, std::vector<std::string>> result;
    auto tables = conn.Query("select name from sqlite_master where type='table' and name not like 'sqlite_%'");
    for (; !tables->Eof(); tables->Next()) {
        const std::string table = tables->Field(0).AsString();
        auto cols = conn.Query("select name from pragma_table_info(?) order by cid", {table});
        for (; !cols->Eof(); cols->Next()) result[table].push_back(cols->Field(0).AsString());
    }
    return result;
}

// Reads only the first dbver row, so tests that need exactly one row count the rows separately.
int vernum(TSqliteConnection& conn) { return conn.Query("select vernum from dbver")->Field(0).AsInteger(); }

// Builds a file as the first release left it: the version-1 steps only.
void make_version(TSqliteConnection& conn, const std::string& path, int version)
{
    conn.Open(path, true);
    int count = 0;
    const DB_VER_ITEM* steps = catalog_upgrade_steps(count);
    // Steps run in array order and stop at the first step above the target version, so this relies
    // on the steps being sorted by version; make_version(conn, path, 4) runs every step up to
    // version 4.
    for (int i = 0; i < count && steps[i].version <= version; ++i) conn.Execute(steps[i].statement);
}

}  // namespace

// A new file gets every step, the full kSchema layout and a single dbver row holding 5.
TEST(CatalogSchema, NewFileRunsEveryStepToVersionFive)
{
    TempDir dir;
    TSqliteConnection conn;
    CatalogOpenError error;
    ASSERT_TRUE(open_catalog_file(conn, dir.file("catalog.dat"), error)) << error.text();
    EXPECT_EQ(schema_of(conn), kSchema);
    EXPECT_EQ(conn.Query("select count(*) from dbver")->Field(0).AsInteger(), 1);
    EXPECT_EQ(vernum(conn), 5);

    // Opening again runs nothing and leaves one version row.
    conn.Close();
    ASSERT_TRUE(open_catalog_file(conn, dir.file("catalog.dat"), error)) << error.text();
    EXPECT_EQ(conn.Query("select count(*) from dbver")->Field(0).AsInteger(), 1);
    EXPECT_EQ(vernum(conn), 5);
}

TEST(CatalogSchema, TypesKeysAndCollations)
{
    TempDir dir;
    TSqliteConnection conn;
    CatalogOpenError error;
    ASSERT_TRUE(open_catalog_file(conn, dir.file("catalog.dat"), error)) << error.text();
    // Names of the system compare without case; MySQL names compare exactly.
    conn.Execute("insert into tbljob (jobname, servername) values ('Nightly', 'Db01')");
    // 'Nightly' is found as 'NIGHTLY' and 'Db01' as 'db01'.
    EXPECT_EQ(
        conn.Query("select count(*) from tbljob where jobname='NIGHTLY' and servername='db01'")->Field(0).AsInteger(),
        1);
    conn.Execute("insert into tblbackups (dbname, tablename) values ('Sales', 'T')");
    // 'Sales' is not found as 'sales', because dbname compares exactly.
    EXPECT_EQ(conn.Query("select count(*) from tblbackups where dbname='sales'")->Field(0).AsInteger(), 0);
    // An output form's code that older agents wrote as a quoted text is kept as its integer.
    conn.Execute("insert into tblbackups (dbname, backup_format) values ('old', '3')");
    // typeof reports integer, so the quoted '3' was stored as the number 3.
    EXPECT_EQ(conn.Query("select typeof(backup_format) || backup_format from tblbackups where dbname='old'")
                  ->Field(0)
                  .AsString(),
              "integer3");
    conn.Execute("insert into mailsettings (id, setting_alias) values (3, 'Office')");
    // usessl, left unset, reads 0, and the alias is found regardless of case.
    EXPECT_EQ(conn.Query("select usessl from mailsettings where setting_alias='office'")->Field(0).AsInteger(), 0);
    // text(n) keeps its width; memo does not have one.
    EXPECT_THROW(conn.Execute("insert into tbljob (jobname) values (?)", {std::string(201, 'x')}), TSqliteError);
    // A jobname of 200 characters is accepted where 201 is rejected, while the memo column
    // backuppath takes 100000 characters.
    conn.Execute("insert into tbljob (jobname) values (?)", {std::string(200, 'x')});
    conn.Execute("insert into tbljob (backuppath) values (?)", {std::string(100000, 'x')});
    // The update touches every row, and the 251-character subject is rejected.
    EXPECT_THROW(conn.Execute("update tbljob set mailsubject=?", {std::string(251, 'x')}), TSqliteError);
    // Keys are never reused, even after the last row is deleted.
    conn.Execute("delete from tbljob");
    conn.Execute("insert into tbljob (jobname) values ('again')");
    // Three rows were inserted into tbljob above and then all deleted, yet the next id is 4, not
    // 1.
    EXPECT_EQ(conn.LastInsertId(), 4);
}

TEST(CatalogSchema, VersionOneFileUpgradesKeepingItsRows)
{
    TempDir dir;
    const std::string path = dir.file("catalog.dat");
    {
        TSqliteConnection conn;
        make_version(conn, path, 1);
        struct Row {
            const char* name;
        } rows[] = {
            {"/b/[db]_[x].sql"}, {"/b/[db]_[x].xml"}, {"/b/[db]_[x].xml.gz"},
            {"/b/db.XML.bak"},   {"/b/xml/[db].sql"}, {"/b/notxml.sql"},
        };
        // These names show how the upgrade sets outputfiletype: 1 where the name contains ".xml"
        // in any case, including .xml.gz and .XML.bak, and 0 where xml appears only as a folder
        // name or inside "notxml".
        for (const auto& r : rows)
            conn.Execute(
                "insert into tblbackups (jobid, jobname, dbname, backupname, isok) values (1, 'j', 'db', ?, 1)",
                {r.name});
        // The CR LF separators and brackets must come through the upgrade unchanged.
        conn.Execute("insert into tbljob (jobname, databases) values ('old job', ?)", {"db1\r\ndb2[a,b]\r\n"});
        conn.Execute("insert into tblserver (servername, port) values ('db01', 3306)");
    }
    TSqliteConnection conn;
    CatalogOpenError error;
    ASSERT_TRUE(open_catalog_file(conn, path, error)) << error.text();
    EXPECT_EQ(vernum(conn), 5);
    EXPECT_EQ(schema_of(conn), kSchema);
    auto q = conn.Query("select backupname, outputfiletype from tblbackups order by id");
    std::map<std::string, int> types;
    for (; !q->Eof(); q->Next()) types[q->Field(0).AsString()] = q->Field(1).AsInteger();
    const std::map<std::string, int> expected = {
        {"/b/[db]_[x].sql", 0}, {"/b/[db]_[x].xml", 1}, {"/b/[db]_[x].xml.gz", 1},
        {"/b/db.XML.bak", 1},   {"/b/xml/[db].sql", 0}, {"/b/notxml.sql", 0},
    };
    EXPECT_EQ(types, expected);
    auto job = conn.Query("select * from tbljob");
    EXPECT_EQ(job->FieldByName("jobname").AsString(), "old job");
    EXPECT_EQ(job->FieldByName("databases").AsString(), "db1\r\ndb2[a,b]\r\n");
    // Columns added by later steps read as their default: useemail is 0 and extra_options is null.
    EXPECT_EQ(job->FieldByName("useemail").AsInteger(), 0);
    EXPECT_TRUE(job->FieldByName("extra_options").IsNull());
    EXPECT_EQ(conn.Query("select port from tblserver")->Field(0).AsInteger(), 3306);
}

TEST(CatalogSchema, FailingStepLeavesThePreviousVersion)
{
    TempDir dir;
    const std::string path = dir.file("catalog.dat");
    {
        TSqliteConnection conn;
        make_version(conn, path, 4);
        // A column that a version-5 step adds is already there: that step fails.
        conn.Execute("alter table tbljob add column usefilter INTEGER");
        conn.Execute("insert into tbljob (jobname) values ('kept')");
    }
    // Two attempts show that a failed open leaves a file that fails again in the same way, with
    // nothing partly applied.
    for (int attempt = 0; attempt < 2; ++attempt) {
        TSqliteConnection conn;
        CatalogOpenError error;
        EXPECT_FALSE(open_catalog_file(conn, path, error));
        // Failure is reported at the Upgrade stage with SQLite's own message, and conn is left
        // closed.
        EXPECT_EQ(error.stage, CatalogOpenStage::Upgrade);
        EXPECT_NE(error.message.find("duplicate column name: usefilter"), std::string::npos) << error.message;
        EXPECT_FALSE(conn.Connected());
        TSqliteConnection check;
        check.Open(path);
        EXPECT_EQ(vernum(check), 4);
        // isexclude, which comes before usefilter in kSchema's column order, is absent, so the
        // version-5 steps that ran before the failing one were undone too.
        EXPECT_EQ(check.Query("select count(*) from pragma_table_info('tbljob') where name='isexclude'")
                      ->Field(0)
                      .AsInteger(),
                  0);
        EXPECT_EQ(check.Query("select jobname from tbljob")->Field(0).AsString(), "kept");
    }
}

TEST(CatalogSchema, WhatCountsAsWhichVersion)
{
    TempDir dir;
    struct Case {
        const char* name;
        std::string setup;  // run on a fresh database first
        bool opens;
        const char* message;  // part of the error text when it does not
    } cases[] = {
        {"empty file", "", true, ""},
        {"empty dbver table", "create table dbver (vernum INTEGER)", false, "table dbver already exists"},
        {"foreign database", "create table other (x)", false,
         "Failed to get db version number. error=no such table: dbver"},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file(std::string(c.name) + ".dat");
        // Each case starts as an empty file, which the setup statement then adds to.
        halvora::test::writeFile(path, "");
        if (!c.setup.empty()) {
            TSqliteConnection setup;
            setup.Open(path);
            setup.Execute(c.setup);
        }
        TSqliteConnection conn;
        CatalogOpenError error;
        EXPECT_EQ(open_catalog_file(conn, path, error), c.opens) << c.name;
        // The empty message of the first case is found in any text, so only the result is checked
        // there.
        EXPECT_NE(error.text().find(c.message), std::string::npos) << c.name << ": " << error.text();
    }
}

TEST(CatalogSchema, FileThatIsNotADatabaseIsAConnectFailureAndStaysUntouched)
{
    TempDir dir;
    const std::string path = dir.file("catalog.dat");
    // The content is not a SQLite database, which opening must report without changing the file.
    const std::string content = "Standard Jet DB\n" + std::string(2048, '\x01');
    halvora::test::writeFile(path, content);
    TSqliteConnection conn;
    CatalogOpenError error;
    EXPECT_FALSE(open_catalog_file(conn, path, error));
    EXPECT_EQ(error.stage, CatalogOpenStage::Connect);
    EXPECT_EQ(error.text(), "Failed to connect to catalog , error=file is not a database");
    // Opening neither rewrote nor emptied the file.
    EXPECT_EQ(halvora::test::readFile(path), content);

    // A folder that cannot hold the file is a creation failure.
    EXPECT_FALSE(open_catalog_file(conn, dir.file("no/such/folder/catalog.dat"), error));
    EXPECT_EQ(error.stage, CatalogOpenStage::Create);
    // rfind from position 0 returns 0 only when the text begins with this prefix.
    EXPECT_EQ(error.text().rfind("Failed to create database, error=", 0), 0u) << error.text();
}

// Another program holds the write lock (as "BEGIN EXCLUSIVE" in the sqlite3 shell
// does), and the opening's stop is set, so that a wait for the lock ends at once: a
// current file is only read and opens; one that needs a step waits for the lock, and
// fails as locked with its old version kept.
TEST(CatalogSchema, ACurrentFileOpensUnderAnotherProgramsWriteLock)
{
    TempDir dir;
    const std::string current = dir.file("current.dat");
    const std::string old = dir.file("old.dat");
    {
        TSqliteConnection conn;
        CatalogOpenError error;
        ASSERT_TRUE(open_catalog_file(conn, current, error)) << error.text();
        conn.Execute("insert into tbljob (jobname) values ('kept')");
        // current is at version 5 with one row, and old is built to stop at version 4.
        make_version(conn, old, 4);
    }
    TStopEvent stop;
    // The stop is set in advance, so any wait for the lock ends at once.
    stop.set();
    for (const std::string& path : {current, old}) {
        SCOPED_TRACE(path);
        // The lock is held only for this loop pass and is released before the next path.
        halvora::test::CatalogWriteLock held(path);
        TSqliteConnection conn;
        conn.SetStop(&stop);
        CatalogOpenError error;
        const bool opened = open_catalog_file(conn, path, error);
        if (path == current) {
            ASSERT_TRUE(opened) << error.text();
            EXPECT_EQ(conn.Query("select jobname from tbljob")->Field(0).AsString(), "kept");
        } else {
            EXPECT_FALSE(opened);
            // A lock failure is marked busy, and its text is SQLite's locked message alone.
            EXPECT_TRUE(error.busy);
            EXPECT_EQ(error.text(), "database is locked");
        }
    }
    TSqliteConnection check;
    check.Open(old);
    // The failed open left old at version 4.
    EXPECT_EQ(vernum(check), 4);
}
