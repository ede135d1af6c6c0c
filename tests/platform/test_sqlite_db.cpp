#include "platform/sqlite_db.h"
#include "platform/stop_event.h"

#include "support/test_support.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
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

// Two programs opening a new catalogue at once: the one that finds the other's
// write lock on the way reads beside it, and its first write waits for the lock, as
// for any lock, and switches the file to WAL.
TEST(SqliteDb, OpeningANewFileBesideAnotherWriterSwitchesItAtTheFirstWrite)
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
    EXPECT_NO_THROW(conn.Execute("create table t (x INTEGER)"));
    release.join();
    if (conn.Connected()) {
        EXPECT_EQ(conn.Query("PRAGMA journal_mode")->Field(0).AsString(), "wal");
    }
    sqlite3_close(other);
}

// A file left in another journal mode and held by another program's write
// transaction: it is read beside the hold in its own mode, and switched to WAL by
// the first write once the hold ends.
TEST(SqliteDb, AFileInAnotherModeIsReadBesideAWriterAndSwitchedAtTheFirstWrite)
{
    TempDir dir;
    const std::string path = dir.file("t.db");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    for (const char* sql : {"PRAGMA journal_mode=DELETE", "create table t (x INTEGER)", "insert into t values (1)",
                            "BEGIN IMMEDIATE", "insert into t values (2)"})
        ASSERT_EQ(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    TSqliteConnection conn;
    // Only the switch could wait for the hold; a short limit tells it from the read.
    conn.SetBusyLimit(std::chrono::milliseconds(2000));
    ASSERT_NO_THROW(conn.Open(path));
    EXPECT_EQ(conn.Query("select count(*) from t")->Field(0).AsInteger(), 1);
    EXPECT_EQ(conn.Query("PRAGMA journal_mode")->Field(0).AsString(), "delete");
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    conn.Execute("insert into t values (3)");
    EXPECT_EQ(conn.Query("PRAGMA journal_mode")->Field(0).AsString(), "wal");
    EXPECT_EQ(conn.Query("select count(*) from t")->Field(0).AsInteger(), 3);
}

// The file a connection opened, emptied, replaced or removed under it: neither a
// write nor the commit of a transaction begun before reaches any file, the error
// says what happened, and closing leaves an emptied file empty, which the next
// opening takes for a new database, and a replacement as it was.
TEST(SqliteDb, AFileEmptiedReplacedOrRemovedUnderTheConnectionIsNotWritten)
{
    namespace fs = std::filesystem;
    for (const char* how : {"emptied", "replaced", "removed"}) {
        for (const bool in_transaction : {false, true}) {
            SCOPED_TRACE(std::string(how) + (in_transaction ? ", at the commit" : ", at a write"));
            TempDir dir;
            const std::string path = dir.file("t.db");
            TSqliteConnection conn;
            conn.Open(path, true);
            conn.Execute("create table t (x BLOB)");
            // Enough to stay in the WAL, which a close would copy into the file.
            for (int i = 0; i < 50; ++i) conn.Execute("insert into t values (randomblob(2000))");
            std::unique_ptr<TSqliteTransaction> transaction;
            if (in_transaction) {
                transaction = std::make_unique<TSqliteTransaction>(conn);
                conn.Execute("insert into t values (1)");
            }
            const std::string replacement = "not this program's file\n";
            if (std::string(how) == "emptied") {
                fs::resize_file(path, 0);
            } else {
                fs::remove(path);
                if (std::string(how) == "replaced") halvora::test::writeFile(path, replacement);
            }
            try {
                if (transaction)
                    transaction->Commit();
                else
                    conn.Execute("insert into t values (2)");
                ADD_FAILURE() << "the write went through";
            } catch (const TSqliteError& e) {
                EXPECT_EQ(std::string(e.what()), "the catalog " + path + " was " + how +
                                                     " while this program used it; nothing more is written to it");
                EXPECT_FALSE(e.busy());
            }
            EXPECT_EQ(conn.FileLoss(), how);
            transaction.reset();
            conn.Close();
            if (std::string(how) == "emptied") {
                EXPECT_EQ(fs::file_size(path), 0u);
                TSqliteConnection next;
                ASSERT_NO_THROW(next.Open(path));
                EXPECT_EQ(next.Query("select count(*) from sqlite_master")->Field(0).AsInteger(), 0);
                EXPECT_EQ(next.Query("PRAGMA integrity_check")->Field(0).AsString(), "ok");
            } else if (std::string(how) == "replaced") {
                EXPECT_EQ(halvora::test::readFile(path), replacement);
            } else {
                EXPECT_FALSE(fs::exists(path));
            }
        }
    }
}

// Another program's write lock is waited for, and after a stop only for the stop's
// grace: a lock let go within it still lets the statement through, one held on ends
// the wait with SQLite's own words, long before the busy timeout.
TEST(SqliteDb, AWriterWaitsForAnotherUntilAStopAndItsGrace)
{
    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    TempDir dir;
    const std::string path = dir.file("t.db");
    {
        TSqliteConnection setup;
        setup.Open(path, true);
        setup.Execute("create table t (a INTEGER)");
    }
    const struct {
        const char* name;
        bool stop;       // set 300 ms in
        int letGoAfter;  // ms after the stop, or after the start without one; -1: never
    } cases[] = {{"no stop, let go after 1.5 s", false, 1500},
                 {"stop, let go within the grace", true, 100},
                 {"stop, held on", true, -1}};
    int written = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        TStopEvent stop;
        TSqliteConnection conn;
        conn.SetStop(&stop);
        conn.Open(path);
        Clock::time_point ended{};
        std::atomic<bool> done{false};
        std::string error;
        std::thread writer([&] {
            try {
                conn.Execute("insert into t values (1)");
            } catch (const TSqliteError& e) {
                error = e.what();
                EXPECT_TRUE(e.busy());
            }
            ended = Clock::now();
            done = true;
        });
        std::this_thread::sleep_for(milliseconds(300));
        EXPECT_FALSE(done) << "the writer waits for the lock";
        const auto stopped = Clock::now();
        if (c.stop) stop.set();
        if (c.letGoAfter >= 0) {
            std::this_thread::sleep_for(milliseconds(c.letGoAfter - (c.stop ? 0 : 300)));
            EXPECT_FALSE(done) << "the writer still waits";
            sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        }
        writer.join();
        sqlite3_close(other);
        // The stop, not the busy timeout, ended the wait.
        if (c.stop) EXPECT_LT(ended - stopped, milliseconds(TSqliteConnection::kBusyTimeoutMs - 300));
        if (c.letGoAfter >= 0) {
            EXPECT_EQ(error, "");
            ++written;
        } else {
            EXPECT_GE(ended - stopped, TStopEvent::kGrace);
            EXPECT_EQ(error, "database is locked");
        }
    }
    TSqliteConnection check;
    check.Open(path);
    EXPECT_EQ(check.Query("select count(*) from t")->Field(0).AsInteger(), written);
}
