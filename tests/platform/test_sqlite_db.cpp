#include "platform/sqlite_db.h"

#include "support/test_support.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <thread>

using halvora::test::TempDir;

TEST(SqliteDb, BoundValuesRunUnchangedAndFieldsReadByAnyCase)
{
    TempDir dir;
    TSqliteConnection conn;
    conn.Open(dir.file("t.db"), true);
    conn.Execute("create table t (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, n INTEGER, at DATETIME)");
    const TDateTime at = EncodeDate(2020, 4, 4) + EncodeTime(8, 5, 9);
    const std::string hostile = "it's 100% :name ?; drop table t; --";
    conn.Execute("insert into t (name, n, at) values (?, ?, ?)", {hostile, 7, SqlValue::DateTime(at)});
    conn.Execute("insert into t (name) values (?)", {nullptr});

    auto q = conn.Query("select * from t where name = ?", {hostile});
    ASSERT_EQ(q->RecordCount(), 1);
    EXPECT_EQ(q->FieldByName("NAME").AsString(), hostile);
    EXPECT_EQ(q->FieldByName("N").AsInteger(), 7);
    EXPECT_EQ(DateTimeText(q->FieldByName("At").AsDateTime()), "2020-04-04 08:05:09");

    auto raw = conn.Query("select at from t where id = 1");
    EXPECT_EQ(raw->Field(0).AsString(), "2020-04-04 08:05:09");

    auto nulls = conn.Query("select * from t where id = 2");
    EXPECT_TRUE(nulls->FieldByName("n").IsNull());
    EXPECT_EQ(nulls->FieldByName("n").AsInteger(), 0);
    EXPECT_EQ(nulls->FieldByName("at").AsDateTime(), 0);
    EXPECT_EQ(nulls->FieldByName("at").AsString(), "");
    EXPECT_THROW(nulls->FieldByName("nosuch"), TSqliteError);
}

TEST(SqliteDb, ErrorsCarrySqlitesMessage)
{
    TempDir dir;
    TSqliteConnection conn;
    conn.Open(dir.file("t.db"), true);
    try {
        conn.Execute("select * from missing_table");
        FAIL();
    } catch (const TSqliteError& e) {
        EXPECT_NE(std::string(e.what()).find("no such table: missing_table"), std::string::npos) << e.what();
    }
    // A second statement in one text would be silently dropped: refused instead.
    EXPECT_THROW(conn.Execute("create table a (x); create table b (x)"), TSqliteError);
    EXPECT_THROW(conn.Execute("select ?", {}), TSqliteError);
}

TEST(SqliteDb, OpensInWalModeAndRefusesWhatIsNotADatabase)
{
    TempDir dir;
    {
        TSqliteConnection conn;
        conn.Open(dir.file("t.db"), true);
        EXPECT_EQ(conn.Query("PRAGMA journal_mode")->Field(0).AsString(), "wal");
        EXPECT_GE(conn.Query("PRAGMA busy_timeout")->Field(0).AsInteger(), 10000);
    }
    const std::string junk = "this is not a database, and it must stay exactly as it is.\n";
    halvora::test::writeFile(dir.file("junk.dat"), junk + std::string(4096, 'x'));
    TSqliteConnection conn;
    EXPECT_THROW(conn.Open(dir.file("junk.dat")), TSqliteError);
    EXPECT_FALSE(conn.Connected());
    EXPECT_EQ(halvora::test::readFile(dir.file("junk.dat")), junk + std::string(4096, 'x'));
    EXPECT_THROW(conn.Open(dir.file("missing.dat")), TSqliteError);
    EXPECT_FALSE(halvora::test::fileExists(dir.file("missing.dat")));
}

TEST(SqliteDb, TransactionRollsBackUnlessCommitted)
{
    TempDir dir;
    TSqliteConnection conn;
    conn.Open(dir.file("t.db"), true);
    conn.Execute("create table t (x INTEGER)");
    {
        TSqliteTransaction tr(conn);
        conn.Execute("insert into t values (1)");
    }
    EXPECT_EQ(conn.Query("select count(*) from t")->Field(0).AsInteger(), 0);
    {
        TSqliteTransaction tr(conn);
        conn.Execute("insert into t values (1)");
        tr.Commit();
    }
    EXPECT_EQ(conn.Query("select count(*) from t")->Field(0).AsInteger(), 1);
}

// Two programs opening a new catalogue at once both switch it to WAL; the one
// that finds the other's write lock on the way waits for it, as for any lock.
TEST(SqliteDb, OpeningANewFileWaitsForAnotherWriter)
{
    TempDir dir;
    const std::string path = dir.file("t.db");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::thread release([other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    TSqliteConnection conn;
    EXPECT_NO_THROW(conn.Open(path, true));
    release.join();
    if (conn.Connected()) EXPECT_EQ(conn.Query("PRAGMA journal_mode")->Field(0).AsString(), "wal");
    sqlite3_close(other);
}
