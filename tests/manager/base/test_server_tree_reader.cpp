// Reading a server's databases and tables, against the fixture's MariaDB.
#include "manager/base/server_tree_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>

#include "support/test_support.h"

using namespace halvora::test;

namespace {

// Builds connection parameters for the fixture's MariaDB admin account. Tests take a copy and
// override single fields (user, password, port, connect timeout) to bring about each outcome.
MYSQL_CONNECT_PARAM admin_param()
{
    MYSQL_CONNECT_PARAM p;
    p.host = services().mysqlHost;
    p.port = services().mysqlPort;
    p.user = services().mysqlUser;
    p.password = services().mysqlPassword;
    return p;
}

// Splits command output into one entry per line. getline drops the final newline, so "a\nb\n"
// gives {"a", "b"}, and empty text gives an empty vector.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Returns the first database node whose name matches exactly, or nullptr. Callers that dereference
// the result without a check rely on the fixture having that database.
const TDatabaseNode* find(const TServerTree& tree, const std::string& name)
{
    for (const TDatabaseNode& d : tree.databases)
        if (d.name == name) return &d;
    return nullptr;
}

// Keeps the reader's table order, so comparing the result with "show tables" checks order as well
// as content.
std::vector<std::string> table_names(const TDatabaseNode& database)
{
    std::vector<std::string> names;
    for (const TTableNode& t : database.tables) names.push_back(t.name);
    return names;
}

}  // namespace

TEST(ServerTreeReader, ListsDatabasesAndTablesInTheServersOrder)
{
    // Each test initialises the client library itself, so no test depends on another having run
    // first.
    mysql_client_library_init();
    const TServerTreeRead read = read_server_tree("fixture", admin_param());
    ASSERT_EQ(read.result, TServerTreeRead::kRead) << read.message;
    EXPECT_EQ(read.message, "");
    EXPECT_EQ(read.tree.server, "fixture");

    // Other tests create databases meanwhile: compare the fixture's own, in order.
    const std::vector<std::string> fixture = {"shop", "café", "empty_db", "sp ace", "q'uote", "-dash", "a/b"};
    // expected is the server's own "show databases" order filtered to fixture names; got is the
    // reader's order filtered the same way. Equal lists show the reader keeps the server's order,
    // whatever databases other tests add meanwhile.
    std::vector<std::string> expected, got;
    for (const std::string& name : lines(mysqlExec("show databases").out))
        if (std::count(fixture.begin(), fixture.end(), name)) expected.push_back(name);
    for (const TDatabaseNode& d : read.tree.databases)
        if (std::count(fixture.begin(), fixture.end(), d.name)) got.push_back(d.name);
    EXPECT_EQ(got, expected);
    // If a fixture database were missing from both lists, they would still be equal. The size
    // check makes sure all seven fixture databases are present.
    EXPECT_EQ(got.size(), fixture.size());

    const TDatabaseNode* shop = find(read.tree, "shop");
    ASSERT_TRUE(shop);
    EXPECT_EQ(table_names(*shop), lines(mysqlExec("show tables", "shop").out));  // views included
    EXPECT_EQ(table_names(*find(read.tree, "café")), std::vector<std::string>{"menü"});
    EXPECT_TRUE(find(read.tree, "empty_db")->tables.empty());
    // A freshly read tree has nothing checked: every database is Unchecked and every table flag is
    // false.
    for (const TDatabaseNode& d : read.tree.databases) {
        EXPECT_EQ(d.state, TNodeCheck::Unchecked);
        for (const TTableNode& t : d.tables) EXPECT_FALSE(t.checked);
    }
}

TEST(ServerTreeReader, ATableListThatFailsEndsTheReadingThere)
{
    mysql_client_library_init();
    // Allowed to see every database but to enter none: the first table list fails.
    const std::string user = uniqueName("lister");
    // Both statements run in one call. The new user holds only the global SHOW DATABASES grant,
    // and a non-zero exit code stops the test before any read.
    ASSERT_EQ(mysqlExec("create user '" + user + "'@'%' identified by 'pw'; grant show databases on *.* to '" + user +
                        "'@'%';")
                  .exitCode,
              0);
    MYSQL_CONNECT_PARAM p = admin_param();
    p.user = user;
    p.password = "pw";
    const TServerTreeRead read = read_server_tree("fixture", p);
    // The user is dropped right after the read and before any assertion, so a failing check cannot
    // leave the account behind.
    mysqlExec("drop user '" + user + "'@'%'");

    // A failed table list does not change the result. It is reported in message, and the tree
    // keeps what was read up to that point.
    EXPECT_EQ(read.result, TServerTreeRead::kRead);
    EXPECT_EQ(read.message.rfind("Failed to get table list , error=MySQL: ", 0), 0u) << read.message;
    ASSERT_EQ(read.tree.databases.size(), 1u);
    // Only the first database of the admin's listing is present, and it has no tables, so reading
    // stopped at the first table list it could not get.
    EXPECT_EQ(read.tree.databases[0].name, lines(mysqlExec("show databases").out).front());
    EXPECT_TRUE(read.tree.databases[0].tables.empty());
}

TEST(ServerTreeReader, ADatabaseDroppedSinceTheListIsLeftOut)
{
    mysql_client_library_init();
    MYSQL_CONNECT_PARAM p = admin_param();
    MYSQL* mysql = connect_mysql(p);
    ASSERT_TRUE(mysql) << p.error;
    TServerTreeRead read;
    // The middle name is made unique, so no database has it; it plays a database dropped between
    // listing and reading.
    read_database_tables(mysql, {"empty_db", uniqueName("dropped"), "café"}, read);
    // The connection is closed before the assertions, because a failing ASSERT returns from the
    // test and would otherwise leave it open.
    close_mysql(mysql);

    // An absent database is skipped without a message. The two remaining nodes keep the order of
    // the given list.
    EXPECT_EQ(read.message, "");
    ASSERT_EQ(read.tree.databases.size(), 2u);
    EXPECT_EQ(read.tree.databases[0].name, "empty_db");
    EXPECT_EQ(read.tree.databases[1].name, "café");
    EXPECT_EQ(table_names(read.tree.databases[1]), std::vector<std::string>{"menü"});
}

// The closed port, first, shows what a read takes besides a wait: a silent server
// fails a read after the caller's shorter connect timeout, well before the manager's
// own could have ended the wait.
TEST(ServerTreeReader, ConnectionFailuresGiveThePanelsMessage)
{
    mysql_client_library_init();
    SilentListener silent;
    // Each case has a label, a port, a password and a connect timeout. Only the silent-server case
    // sets a timeout, of one second.
    const struct {
        const char* what;
        int port;
        std::string password;
        unsigned timeout;
    } cases[] = {
        {"closed port", closedPort(), services().mysqlPassword, 0},
        {"wrong password", services().mysqlPort, "wrong", 0},
        {"silent server", silent.port(), services().mysqlPassword, 1},
    };
    // Duration of the first case (a closed port, refused at once). It serves as the baseline for
    // the cost of a read apart from waiting.
    double refused = 0;
    for (const auto& c : cases) {
        MYSQL_CONNECT_PARAM p = admin_param();
        p.port = c.port;
        p.password = c.password;
        p.connect_timeout = c.timeout;
        const auto start = std::chrono::steady_clock::now();
        const TServerTreeRead read = read_server_tree("fixture", p);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Comparing addresses picks out the first element of the array, so refused is set exactly
        // once.
        if (&c == &cases[0]) refused = seconds;
        if (c.port == silent.port()) {
            EXPECT_GE(seconds, c.timeout);
            // The bound is refused plus the midpoint of the caller's timeout and the manager's
            // own. For example, with a manager timeout of 5 s the bound is refused + 3 s, which a
            // wait for the manager's timeout would exceed.
            EXPECT_LT(seconds, refused + (c.timeout + kManagerConnectTimeout) / 2.0) << "refused: " << refused;
        }
        EXPECT_EQ(read.result, TServerTreeRead::kConnectFailed) << c.what;
        // rfind from position 0 returns 0 only when the message starts with this text, so this is
        // a prefix check.
        EXPECT_EQ(read.message.rfind("Failed to connect to mysql server , error=MySQL error: ", 0), 0u)
            << c.what << ": " << read.message;
        EXPECT_TRUE(read.tree.databases.empty()) << c.what;
    }
}
