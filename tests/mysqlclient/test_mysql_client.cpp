/*
 * These tests run the MySQL client wrapper against a live server described by services(). They
 * cover how connections fail and what error text they leave, listing databases and tables, the
 * server's version and privileges, creating and dropping databases with awkward names, checking
 * the server's certificate over SSL, and how a TStopEvent ends calls that are blocked. Results are
 * often checked against what the command-line client reports through mysqlExec. The stop tests use
 * a second thread that sets the stop only once the server shows the statement waiting. A fallback
 * frees the wait, so a stop that does not work cannot hang the run. main initialises the client
 * library before any test runs.
 */
#include "mysqlclient/mysql_client.h"

#include "platform/stop_event.h"
#include "support/table_lock.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace halvora::test;

namespace {

// The host, user, password and port are copied from the shared service settings. The other fields,
// such as the timeout, SSL, the stop and the error text, keep their defaults.
MYSQL_CONNECT_PARAM adminParam()
{
    const Services& s = services();
    MYSQL_CONNECT_PARAM p;
    p.host = s.mysqlHost;
    p.user = s.mysqlUser;
    p.password = s.mysqlPassword;
    p.port = s.mysqlPort;
    return p;
}

// A connection that closes itself, so a failed assertion leaks nothing.
struct Connection {
    // param is declared before mysql, so it is built first. connect_mysql therefore gets the
    // filled-in parameters and writes its error text into this copy, which tests read as
    // c.param.error. The destructor calls close_mysql even when the connect failed.
    explicit Connection(MYSQL_CONNECT_PARAM p = adminParam()) : param(std::move(p)), mysql(connect_mysql(param)) {}
    ~Connection() { close_mysql(mysql); }
    MYSQL_CONNECT_PARAM param;
    MYSQL* mysql;
};

// A trailing newline does not produce an empty last element, so "a\nb\n" gives two names.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

bool contains(const std::vector<std::string>& list, const std::string& name)
{
    return std::find(list.begin(), list.end(), name) != list.end();
}

// What the server itself says, through the real `mysql` client.
std::vector<std::string> serverDatabases() { return lines(mysqlExec("show databases").out); }

}  // namespace

// Each case starts with stale error text, which must be replaced, not appended to. The message
// must begin with "MySQL error: ", contain the library's own text and end with a newline.
TEST(MysqlClient, FailedConnectionLeavesErrorAndNoHandle)
{
    const struct {
        const char* what;
        int port;
        std::string password;
        const char* library_text;
    } cases[] = {
        {"closed port", closedPort(), services().mysqlPassword, "Can't connect"},
        {"wrong password", services().mysqlPort, "not-the-password", "Access denied"},
    };
    for (const auto& c : cases) {
        MYSQL_CONNECT_PARAM p = adminParam();
        p.port = c.port;
        p.password = c.password;
        p.error = "stale text";
        MYSQL* mysql = connect_mysql(p);
        EXPECT_EQ(mysql, nullptr) << c.what;
        // This cleanup call follows the same pattern as the Connection destructor, which also runs
        // after a failed connect.
        close_mysql(mysql);
        EXPECT_EQ(p.error.rfind("MySQL error: ", 0), 0u) << c.what << ": " << p.error;
        EXPECT_NE(p.error.find(c.library_text), std::string::npos) << c.what << ": " << p.error;
        EXPECT_EQ(p.error.back(), '\n') << c.what;
    }
}

// SilentListener takes the TCP connection but never speaks. With a 2-second connect_timeout the
// call must give up well under the 10-second margin. no_answer marks this case as a timeout rather
// than a refusal.
TEST(MysqlClient, ConnectTimeoutEndsTheWaitForASilentServer)
{
    SilentListener silent;
    MYSQL_CONNECT_PARAM p = adminParam();
    p.port = silent.port();
    p.connect_timeout = 2;
    const auto start = std::chrono::steady_clock::now();
    MYSQL* mysql = connect_mysql(p);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(mysql, nullptr);
    close_mysql(mysql);
    EXPECT_EQ(p.error.rfind("MySQL error: ", 0), 0u) << p.error;
    EXPECT_LT(waited, std::chrono::seconds(10));
    EXPECT_TRUE(p.no_answer) << p.error;
}

TEST(MysqlClient, ConnectsWithPasswordOfAnyCharacters)
{
    const Services& s = services();
    MYSQL_CONNECT_PARAM p = adminParam();
    p.user = s.hostileUser;
    p.password = s.hostilePassword;
    Connection c(p);
    EXPECT_NE(c.mysql, nullptr) << c.param.error;
    EXPECT_EQ(c.param.error, "");
}

TEST(MysqlClient, ListsDatabasesInServerOrderAfterWhatTheListHeld)
{
    Connection c;
    ASSERT_NE(c.mysql, nullptr) << c.param.error;
    // The list starts with "kept". list_databases appends, so that entry must stay first and the
    // server's names follow.
    std::vector<std::string> names = {"kept"};
    std::string error;
    ASSERT_TRUE(list_databases(c.mysql, names, error)) << error;
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "kept");
    names.erase(names.begin());
    // The fixture includes names with slashes, dots, quotes, a space, a leading dash and non-ASCII
    // letters, plus the server's own system databases.
    const std::vector<std::string> fixture = {"shop",  "café",   "broken_view", "empty_db", "../../tmp/evil",    "a/b",
                                              "-dash", "q'uote", "sp ace",      "mysql",    "information_schema"};
    for (const std::string& name : fixture) EXPECT_TRUE(contains(names, name)) << name;

    // Other tests create databases meanwhile: compare the fixture's, in order.
    auto fixtureOnly = [&](std::vector<std::string> list) {
        // Both lists are filtered down to fixture names in their original order. Databases created
        // by tests running at the same time then cannot change the comparison, but the fixture's
        // server order still must.
        std::erase_if(list, [&](const std::string& n) { return !contains(fixture, n); });
        return list;
    };
    EXPECT_EQ(fixtureOnly(names), fixtureOnly(serverDatabases()));
}

TEST(MysqlClient, ListsTablesAndViewsAndSelectsTheDatabase)
{
    Connection c;
    ASSERT_NE(c.mysql, nullptr) << c.param.error;
    const struct {
        const char* database;
        std::vector<std::string> tables;
    } cases[] = {
        {"shop", {"Sales", "audit", "blobs", "customer_orders", "customers", "orders", "sales"}},
        {"café", {"menü"}},
        {"q'uote", {"it's"}},
        {"../../tmp/evil", {"../escape"}},
        {"empty_db", {}},
    };
    for (const auto& t : cases) {
        std::vector<std::string> names;
        std::string error;
        ASSERT_TRUE(list_tables(c.mysql, t.database, names, error)) << t.database << ": " << error;
        // Only the set of tables is asserted, so the names are sorted first. "Sales" sorts before
        // "audit" because capital letters come before small ones in byte order.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, t.tables) << t.database;
        std::string selected;
        // mysql_query returns 0 on success. row[0] is null when no database is selected, so this
        // reads which database list_tables left selected.
        MYSQL_RES* r = mysql_query(c.mysql, "select database()") == 0 ? mysql_store_result(c.mysql) : nullptr;
        ASSERT_NE(r, nullptr);
        if (MYSQL_ROW row = mysql_fetch_row(r)) selected = row[0] ? row[0] : "";
        mysql_free_result(r);
        EXPECT_EQ(selected, t.database);
    }

    std::vector<std::string> names;
    std::string error;
    // An unknown database makes the call fail with the server's message after a fixed prefix, and
    // the list stays empty.
    EXPECT_FALSE(list_tables(c.mysql, "no_such_db", names, error));
    EXPECT_EQ(error.rfind("MySQL: Cannot connect to db no_such_db: ", 0), 0u) << error;
    EXPECT_NE(error.find("Unknown database"), std::string::npos) << error;
    EXPECT_TRUE(names.empty());
}

TEST(MysqlClient, ServerVersionTextAndNumber)
{
    Connection c;
    ASSERT_NE(c.mysql, nullptr) << c.param.error;
    int version = -1;
    std::string error;
    const std::string text = get_server_version(c.mysql, version, error);
    EXPECT_EQ(error, "");
    // The version text must equal the server's own version() output, including the suffix after
    // the dash. The number must be what parse_server_version makes of that same text.
    EXPECT_EQ(text, lines(mysqlExec("select version()").out).at(0));
    EXPECT_NE(text.find('-'), std::string::npos) << "the suffix stays in the text";
    EXPECT_EQ(version, parse_server_version(text));
    EXPECT_GE(version, 10000) << text;  // the fixture runs MariaDB 10.x or later
}

TEST(MysqlClient, PrivilegesAppendedWithFinalComma)
{
    Connection c;
    ASSERT_NE(c.mysql, nullptr) << c.param.error;
    std::string expected;
    // The expected text is the first tab-separated column of each privilege, each followed by a
    // comma, such as "Alter,Select,...".
    for (const std::string& line : lines(mysqlExec("show privileges").out))
        expected += line.substr(0, line.find('\t')) + ",";

    const struct {
        std::string before;
        std::string after;
    } cases[] = {{"", expected}, {"caller", "caller," + expected}};
    for (const auto& t : cases) {
        std::string privileges = t.before, error;
        ASSERT_TRUE(get_privileges(c.mysql, privileges, error)) << error;
        EXPECT_EQ(privileges, t.after);
    }
    EXPECT_NE(expected.find("Alter,"), std::string::npos);
    EXPECT_NE(expected.find("Select,"), std::string::npos);
}

TEST(MysqlClient, CreatesAndDropsDatabasesWhoseNamesNeedQuoting)
{
    Connection c;
    ASSERT_NE(c.mysql, nullptr) << c.param.error;
    // Each name is created twice and dropped twice, and the second call of each kind must still
    // succeed. The last name contains a semicolon and another statement. "shop" still existing
    // afterwards shows the name was sent as a single quoted identifier.
    for (const char* suffix : {"q'uote", "sp ace", "-dash", "back`tick", "x; drop database shop"}) {
        const std::string name = uniqueName("mc") + suffix;
        std::string error;
        EXPECT_TRUE(create_database_if_missing(c.mysql, name, error)) << name << ": " << error;
        EXPECT_TRUE(contains(serverDatabases(), name)) << name;
        EXPECT_TRUE(create_database_if_missing(c.mysql, name, error)) << name << " existing: " << error;

        EXPECT_TRUE(drop_database_if_exists(c.mysql, name, error)) << name << ": " << error;
        EXPECT_FALSE(contains(serverDatabases(), name)) << name;
        EXPECT_TRUE(drop_database_if_exists(c.mysql, name, error)) << name << " missing: " << error;
    }
    EXPECT_TRUE(contains(serverDatabases(), "shop"));
}

TEST(MysqlClient, DatabaseNamesCompareWithLetterCase)
{
    Connection c;
    ASSERT_NE(c.mysql, nullptr) << c.param.error;
    const std::string upper = uniqueName("MC_Case");
    std::string lower = upper;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    std::string error;
    ASSERT_TRUE(create_database_if_missing(c.mysql, upper, error)) << error;
    // The lower-case name does not match the mixed-case database. Dropping it succeeds with
    // nothing dropped, and creating it makes a second database beside the first.
    EXPECT_TRUE(drop_database_if_exists(c.mysql, lower, error)) << error;  // not there: nothing dropped
    EXPECT_TRUE(contains(serverDatabases(), upper));
    EXPECT_TRUE(create_database_if_missing(c.mysql, lower, error)) << error;
    const auto names = serverDatabases();
    EXPECT_TRUE(contains(names, upper));
    EXPECT_TRUE(contains(names, lower));
    EXPECT_TRUE(drop_database_if_exists(c.mysql, upper, error)) << error;
    EXPECT_TRUE(drop_database_if_exists(c.mysql, lower, error)) << error;
}

TEST(MysqlClient, FailedCreateOrDropCarriesTheServerError)
{
    const Services& s = services();
    MYSQL_CONNECT_PARAM p = adminParam();
    // The reader account can connect but is expected to be refused when it creates or drops a
    // database. The error must carry the fixed prefix followed by the server's "Access denied"
    // text.
    p.user = s.readerUser;
    p.password = s.readerPassword;
    Connection reader(p);
    ASSERT_NE(reader.mysql, nullptr) << reader.param.error;
    const std::string name = uniqueName("mc_denied");
    std::string error;
    EXPECT_FALSE(create_database_if_missing(reader.mysql, name, error));
    EXPECT_EQ(error.rfind("MySQL: Cannot create database " + name + ": ", 0), 0u) << error;
    EXPECT_NE(error.find("Access denied"), std::string::npos) << error;
    EXPECT_FALSE(contains(serverDatabases(), name));

    error.clear();
    EXPECT_FALSE(drop_database_if_exists(reader.mysql, "empty_db", error));
    EXPECT_EQ(error.rfind("MySQL: Cannot drop database empty_db: ", 0), 0u) << error;
    EXPECT_NE(error.find("Access denied"), std::string::npos) << error;
    EXPECT_TRUE(contains(serverDatabases(), "empty_db"));

    Connection admin;
    ASSERT_NE(admin.mysql, nullptr) << admin.param.error;
    // 70 characters is over MySQL's 64-character limit for identifiers, so even the admin's create
    // must fail with the server's message.
    const std::string tooLong(70, 'x');
    error.clear();
    EXPECT_FALSE(create_database_if_missing(admin.mysql, tooLong, error));
    EXPECT_NE(error.find("Incorrect database name"), std::string::npos) << error;
}

TEST(MysqlClient, SslConnectsOnlyToAServerTheCaVouchesFor)
{
    const Services& s = services();
    MYSQL_CONNECT_PARAM good = adminParam();
    good.ssl = true;
    good.ca_path = s.mysqlCa;
    {
        Connection c(good);
        ASSERT_NE(c.mysql, nullptr) << c.param.error;
        // A cipher name confirms the connection really uses TLS, not just that it opened.
        const char* cipher = mysql_get_ssl_cipher(c.mysql);
        ASSERT_NE(cipher, nullptr);
        EXPECT_STRNE(cipher, "");
    }

    TempDir dir;
    // A fresh self-signed CA valid for one day gives a certificate authority that did not sign the
    // server's certificate.
    const RunResult made = run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                                "/CN=Other CA", "-keyout", dir.file("key.pem"), "-out", dir.file("ca.pem")});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const struct {
        const char* what;
        std::string ca;
    } refused[] = {{"foreign CA", dir.file("ca.pem")}, {"no CA (system store)", ""}};
    for (const auto& t : refused) {
        MYSQL_CONNECT_PARAM p = good;
        p.ca_path = t.ca;
        Connection c(p);
        EXPECT_EQ(c.mysql, nullptr) << t.what;
        EXPECT_EQ(c.param.error.rfind("MySQL error: ", 0), 0u) << t.what << ": " << c.param.error;
    }
}

// Waits for a condition another session brings about; the limit only guards a hang.
template <typename F>
bool within(int limit_ms, F condition)
{
    // The condition is tested at least once, even after the deadline has passed. Between tests the
    // function sleeps 50 ms, and it returns false only once the deadline is past and the condition
    // is still false.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// Runs `call` while another thread sets `stop` once `waiting` holds. A call the stop
// does not end is ended, far later than any stop takes, by `end_wait`, which ends what
// it waits for; false then.
template <typename Waiting, typename EndWait, typename Call>
bool endedByTheStop(TStopEvent& stop, Waiting waiting, EndWait end_wait, Call call)
{
    std::atomic<bool> returned{false};
    bool outwaited = false;
    // The stopper sets the stop even if waiting never becomes true within 30 s. It then gives call
    // 60 s to return. If call has not returned by then, end_wait frees what call is blocked on, so
    // join cannot hang.
    std::thread stopper([&] {
        within(30000, waiting);
        stop.set();
        if (!within(60000, [&] { return returned.load(); })) {
            outwaited = true;
            end_wait();
        }
    });
    call();
    // returned is atomic because the stopper thread polls it while this thread writes it.
    // outwaited is read only after join, which orders it after the stopper's write.
    returned = true;
    stopper.join();
    return !outwaited;
}

// A stop while the drop waits on another session's lock: the call returns while the
// lock is still held, the server ends the drop, which never runs later, and nothing
// more is sent.
TEST(MysqlClient, AStopEndsADropThatWaitsOnALockOnTheServerToo)
{
    const std::string name = uniqueName("mc_stopped_drop");
    const std::string drop = "drop database `" + name + "`";
    // The database gets a table with one row, so afterwards it can be shown that the drop never
    // ran.
    ASSERT_EQ(mysqlExec("CREATE DATABASE `" + name + "`; CREATE TABLE `" + name + "`.t (v int); INSERT INTO `" + name +
                        "`.t VALUES (42)")
                  .exitCode,
              0);
    TStopEvent stop;
    MYSQL_CONNECT_PARAM p = adminParam();
    p.stop = &stop;
    Connection c(p);
    ASSERT_NE(c.mysql, nullptr) << c.param.error;
    TableLock held("`" + name + "`.t");
    std::string error;
    bool dropped = true;
    // The stop is set only once the server lists the drop as running, which means it is already
    // waiting on the held lock. If the stop fails, releasing the lock lets the drop finish and the
    // test report the failure.
    EXPECT_TRUE(endedByTheStop(
        stop, [&] { return sessionsRunning(drop) > 0; }, [&] { held.release(); },
        [&] { dropped = drop_database_if_exists(c.mysql, name, error); }))
        << "the drop waited for the lock";
    EXPECT_FALSE(dropped);
    // kEnded means the wrapper reached the server and ended the waiting statement, as the error
    // text also says.
    EXPECT_EQ(stopped_statement(c.mysql), TStoppedStatement::kEnded);
    EXPECT_EQ(error, "MySQL: Cannot drop database " + name + ": Stopped; the server ended the statement\n");

    // Nothing more goes out on the connection, nor on a new one.
    std::vector<std::string> names;
    // The stop stays set. Later calls on this connection fail and leave the list empty, and a new
    // connect with the same stop fails at once with "Stopped".
    EXPECT_FALSE(list_databases(c.mysql, names, error));
    EXPECT_TRUE(names.empty());
    MYSQL_CONNECT_PARAM again = p;
    EXPECT_EQ(connect_mysql(again), nullptr);
    EXPECT_EQ(again.error, "MySQL error: Stopped\n");

    held.release();
    // After the lock is released, one second passes. The drop must not be running and the row must
    // still read 42, which shows the server ended the drop and did not just delay it.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(sessionsRunning(drop), 0);
    EXPECT_EQ(mysqlExec("SELECT v FROM t", name).out, "42\n");
    mysqlExec("DROP DATABASE `" + name + "`");
}

// A user allowed one connection: the stop cannot reach the server a second time to
// end the drop, and says so instead of claiming it ended.
TEST(MysqlClient, AStopThatCannotEndTheStatementSaysItMayStillRun)
{
    const std::string name = uniqueName("mc_unended");
    const std::string user = uniqueName("mc_one");
    // MAX_USER_CONNECTIONS 1 makes the server refuse the second connection the stop would need in
    // order to end the drop.
    ASSERT_EQ(mysqlExec("CREATE DATABASE `" + name + "`; CREATE TABLE `" + name + "`.t (v int); CREATE USER '" + user +
                        "'@'%' IDENTIFIED BY 'pw' WITH MAX_USER_CONNECTIONS 1; GRANT ALL ON *.* TO '" + user + "'@'%'")
                  .exitCode,
              0);
    TStopEvent stop;
    MYSQL_CONNECT_PARAM p = adminParam();
    p.user = user;
    p.password = "pw";
    p.stop = &stop;
    Connection c(p);
    ASSERT_NE(c.mysql, nullptr) << c.param.error;
    const std::string drop = "drop database `" + name + "`";
    TableLock held("`" + name + "`.t");
    // There is no fallback here. The stop is expected to end the client's wait even though the
    // statement cannot be ended on the server.
    std::thread stopper([&] {
        within(30000, [&] { return sessionsRunning(drop) > 0; });
        stop.set();
    });
    std::string error;
    EXPECT_FALSE(drop_database_if_exists(c.mysql, name, error));
    stopper.join();
    // kMayStillRun and the error text report that the drop may continue on the server. The text
    // includes the refused connection's own error, which names max_user_connections.
    EXPECT_EQ(stopped_statement(c.mysql), TStoppedStatement::kMayStillRun);
    EXPECT_NE(error.find("Stopped; the statement may still run on the server, could not end it: MySQL error: "),
              std::string::npos)
        << error;
    EXPECT_NE(error.find("max_user_connections"), std::string::npos) << error;
    // Releasing the lock may let the unended drop finish, so the cleanup uses IF EXISTS.
    held.release();
    mysqlExec("DROP DATABASE IF EXISTS `" + name + "`; DROP USER '" + user + "'@'%'");
}

TEST(MysqlClient, AStopEndsAConnectionThatWaitsOnASilentServer)
{
    // Keeping the listener in an optional lets end_wait destroy it early. That closes the queued
    // connection, so connect_mysql returns even if the stop fails.
    std::optional<SilentListener> silent(std::in_place);
    TStopEvent stop;
    MYSQL_CONNECT_PARAM p = adminParam();
    p.port = silent->port();
    p.stop = &stop;  // and no timeout: only the stop ends the wait
    MYSQL* mysql = nullptr;
    // Closing the listener resets the connection that waits in its queue.
    EXPECT_TRUE(endedByTheStop(
        stop, [&] { return silent->waitingPeers() > 0; }, [&] { silent.reset(); }, [&] { mysql = connect_mysql(p); }))
        << "the connection waited until the server went";
    // The exact error "Stopped", with no_answer false, tells a stop apart from the timeout case
    // above.
    EXPECT_EQ(mysql, nullptr);
    close_mysql(mysql);
    EXPECT_EQ(p.error, "MySQL error: Stopped\n");
    EXPECT_FALSE(p.no_answer);
}

int main(int argc, char** argv)
{
    // The client library is initialised once, before any test creates a connection.
    mysql_client_library_init();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
