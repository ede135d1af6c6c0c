// The database selection panel against the fixture's MariaDB: the tree read off
// the window thread, saved selections applied to it, and servers that fail.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <sstream>

#include "manager/editors/check_tree_view.h"
#include "manager/editors/widget_mysqldbs.h"
#include "mysqlclient/client_timeouts.h"
#include "support/window_fixture.h"

namespace {

using namespace halvora::test;

// Splits text at each newline into its lines, without the newlines; a final newline adds no empty
// line, so "a\nb\n" gives {"a", "b"}.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Upper-cases each byte, passed through unsigned char because std::toupper takes only values of
// unsigned char or EOF; it gives a saved selection a case other than the server's.
std::string upper(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

class DatabasePanelTest : public WindowTest {
protected:
    // Each test starts with a server row "local" at the fixture's MariaDB port, then a panel in a
    // 500x700 host, whose tree is looked up by its object name.
    DatabasePanelTest()
    {
        add_server("local", services().mysqlPort);
        host.resize(500, 700);
        panel = new TWidgetMySQLDB(&host);
        tree = child<TCheckTreeView>(panel, "tvdatabases");
        host.show();
    }

    static void SetUpTestSuite()
    {
        // Two databases of our own, so what they hold is known; "a" sorts before "b".
        first = uniqueName("selection_a");
        second = uniqueName("selection_b");
        // One statement string builds both databases: first with t1 and t2, second with x, y and
        // z, so that the click test can check second's three tables one by one.
        mysqlExec("create database " + first + "; create table " + first + ".t1 (id int); create table " + first +
                  ".t2 (id int); create database " + second + "; create table " + second + ".x (id int); " +
                  "create table " + second + ".y (id int); create table " + second + ".z (id int);");
    }
    static void TearDownTestSuite() { mysqlExec("drop database " + first + "; drop database " + second); }

    // Inserts a tblserver row with the fixture's host, user and password, the given port and
    // sslconn 0; LoadServerDatabases finds the server by this name.
    void add_server(const std::string& name, int port)
    {
        ASSERT_TRUE(dm->exec_sql("insert into tblserver (servername, dbhost, port, dbuser, dbpwd, sslconn) "
                                 "values (?, ?, ?, ?, ?, 0)",
                                 {name, services().mysqlHost, port, services().mysqlUser, services().mysqlPassword}));
    }

    // Busy must be true right after the call returns, as the reading runs off the window thread;
    // the wait then gives it up to 20000 ms to finish.
    void load(const std::string& server = "local")
    {
        ASSERT_TRUE(panel->LoadServerDatabases(server));
        EXPECT_TRUE(panel->Busy());
        ASSERT_TRUE(wait_until([&] { return !panel->Busy(); }, 20000));
    }

    // Compares names exactly, so case matters. With no match it records a failure and returns the
    // root rather than null, so the test goes on without a crash.
    QTreeWidgetItem* node(const std::string& database, const std::string& table = "") const
    {
        QTreeWidgetItem* root = tree->topLevelItem(0);
        for (int i = 0; i < root->childCount(); ++i) {
            QTreeWidgetItem* d = root->child(i);
            if (d->text(0).toStdString() != database) continue;
            if (table.empty()) return d;
            for (int t = 0; t < d->childCount(); ++t)
                if (d->child(t)->text(0).toStdString() == table) return d->child(t);
        }
        ADD_FAILURE() << "no node " << database << " " << table;
        return root;
    }

    // A user's click on the node's box.
    void click_box(QTreeWidgetItem* item)
    {
        // Scrolled into view first, so the state icon's rectangle lies within the viewport; the
        // click lands on the box's center, not on the text.
        tree->scrollToItem(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->StateIconRect(item).center());
    }

    // Set once by SetUpTestSuite and shared by every test of the suite.
    static inline std::string first, second;
    QWidget host;
    TWidgetMySQLDB* panel = nullptr;
    TCheckTreeView* tree = nullptr;
};

TEST_F(DatabasePanelTest, ShowsTheServersDatabasesAndTables)
{
    // Before any load the tree holds one placeholder item with state -1, no box, and validation
    // has nothing to complain about.
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "No server is selected.");
    EXPECT_EQ(StateIndex(tree->topLevelItem(0)), -1);
    EXPECT_EQ(panel->ValidateDatabaseSelection(), std::nullopt);

    load();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    EXPECT_EQ(root->text(0), "local");
    EXPECT_TRUE(root->isExpanded());
    std::vector<std::string> databases;
    for (int i = 0; i < root->childCount(); ++i) {
        databases.push_back(root->child(i)->text(0).toStdString());
        EXPECT_FALSE(root->child(i)->isExpanded());
    }
    // The server may hold other databases too; each of these three must appear exactly once.
    for (const std::string& name : {std::string("shop"), first, second})
        EXPECT_EQ(std::count(databases.begin(), databases.end(), name), 1) << name;
    EXPECT_LT(std::find(databases.begin(), databases.end(), first),
              std::find(databases.begin(), databases.end(), second));

    std::vector<std::string> shop_tables;
    for (int t = 0; t < node("shop")->childCount(); ++t)
        shop_tables.push_back(node("shop")->child(t)->text(0).toStdString());
    EXPECT_EQ(shop_tables, lines(mysqlExec("show tables", "shop").out));
    EXPECT_EQ(StateIndex(root), csUnchecked);
    EXPECT_EQ(StateIndex(node("shop", "orders")), csUnchecked);
    EXPECT_EQ(child<QLabel>(panel, "plheader")->text(), "Please select");
    EXPECT_EQ(dialogs.count(), 0u);

    // Once loaded with nothing checked, validation reports it and the saved selection is empty.
    EXPECT_EQ(panel->ValidateDatabaseSelection(), "No database is selected!");
    EXPECT_EQ(panel->SaveDatabaseSelection(), "");
}

TEST_F(DatabasePanelTest, AppliesASavedSelectionInTheServersCase)
{
    // The selection is handed over before the reading ends, so the panel must keep it and apply it
    // once the tree is there.
    ASSERT_TRUE(panel->LoadServerDatabases("local"));
    // Given while the tree is still being read, as the editor's load does.
    panel->LoadDatabaseSelection(upper(first) + "\r\n" + second + "[x,Z]\r\nshop[sales]\r\n");
    ASSERT_TRUE(wait_until([&] { return !panel->Busy(); }));
    EXPECT_EQ(dialogs.count(), 0u) << dialogs.last_text();
    EXPECT_EQ(StateIndex(node(first)), csChecked);
    EXPECT_EQ(StateIndex(node(first, "t2")), csChecked);
    EXPECT_EQ(StateIndex(node(second)), csPartlyChecked);
    EXPECT_EQ(StateIndex(node(second, "y")), csUnchecked);
    EXPECT_EQ(StateIndex(node("shop", "sales")), csChecked);
    EXPECT_EQ(StateIndex(node("shop", "Sales")), csUnchecked);  // the exact name wins
    EXPECT_EQ(StateIndex(tree->topLevelItem(0)), csPartlyChecked);
    EXPECT_EQ(child<QLabel>(panel, "plheader")->text(), "Please Select");
    // The saved text takes the server's spelling: the upper-cased line becomes first and "Z"
    // becomes "z". A fully checked database is written without brackets, a partly checked one with
    // its checked tables.
    EXPECT_EQ(panel->SaveDatabaseSelection(), first + "\r\n" + second + "[x,z]\r\nshop[sales]\r\n");
    EXPECT_EQ(panel->ValidateDatabaseSelection(), std::nullopt);
}

TEST_F(DatabasePanelTest, ReportsWhatTheServerLacksAndDropsIt)
{
    load();
    // Each faulty line gives one dialog: gone_db alone, gone_db with a table list, the empty name
    // between the commas of second[x,,y], and first[t1 with no closing bracket. Only second[x,y]
    // survives into the saved text.
    panel->LoadDatabaseSelection("gone_db\r\ngone_db[t]\r\n" + second + "[x,,y]\r\n" + first + "[t1\r\n");
    EXPECT_EQ(dialogs.texts(),
              (std::vector<std::string>{"Database : gone_db has been dropped or renamed!",
                                        "Database : gone_db has been deleted or renamed!",
                                        "Table :  has been dropped or renamed!", "Invaid selection file"}));
    EXPECT_EQ(panel->SaveDatabaseSelection(), second + "[x,y]\r\n");
}

TEST_F(DatabasePanelTest, EveryTableClickedSavesTheWholeDatabase)
{
    load();
    // Expanded so that the table rows have a place on screen for click_box.
    node(second)->setExpanded(true);
    for (const char* table : {"x", "y"}) click_box(node(second, table));
    EXPECT_EQ(StateIndex(node(second)), csPartlyChecked);
    EXPECT_EQ(panel->SaveDatabaseSelection(), second + "[x,y]\r\n");
    // With z, all three tables are checked, so the database turns fully checked and is saved by
    // its name alone; the database's own box then clears every table.
    click_box(node(second, "z"));
    EXPECT_EQ(StateIndex(node(second)), csChecked);
    EXPECT_EQ(panel->SaveDatabaseSelection(), second + "\r\n");
    click_box(node(second));
    EXPECT_EQ(StateIndex(node(second, "x")), csUnchecked);
    EXPECT_EQ(panel->SaveDatabaseSelection(), "");
}

TEST_F(DatabasePanelTest, AServerWithoutARowChangesNothing)
{
    // With no row of that name the call fails at once: no reading starts, the placeholder stays
    // and no dialog appears.
    EXPECT_FALSE(panel->LoadServerDatabases("deleted meanwhile"));
    EXPECT_FALSE(panel->Busy());
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "No server is selected.");
    EXPECT_EQ(dialogs.count(), 0u);
}

// Beyond what a reading from a refusing server takes, measured first, a silent server
// fails it within ten seconds, by the manager's connect timeout.
TEST_F(DatabasePanelTest, ASilentServerFailsWithinTenSecondsWhileTheWindowWorks)
{
    using Clock = std::chrono::steady_clock;
    const auto seconds_since = [](Clock::time_point start) {
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    // A closed port refuses at once, so this measures the time a failed reading takes apart from
    // waiting; the silent server may take at most ten seconds more.
    add_server("refusing", closedPort());
    auto start = Clock::now();
    ASSERT_TRUE(panel->LoadServerDatabases("refusing"));
    ASSERT_TRUE(wait_until([&] { return !panel->Busy(); }, 60000));
    const double refused = seconds_since(start);
    ASSERT_EQ(dialogs.count(), 1u);
    dialogs.clear();

    SilentListener silent;
    add_server("silent", silent.port());
    // A second panel closed in the middle of its reading never hears of it.
    auto* closed = new TWidgetMySQLDB(&host);
    // Deleted while its reading runs; the check after the final wait shows its end adds no dialog.
    ASSERT_TRUE(closed->LoadServerDatabases("silent"));
    delete closed;

    start = Clock::now();
    ASSERT_TRUE(panel->LoadServerDatabases("silent"));
    panel->LoadDatabaseSelection("shop\r\n");
    int ticks = 0;
    QTimer ticker;
    // Ticks every 100 ms on the window thread; over a wait of at least the connect timeout, more
    // than 20 ticks show the event loop kept running.
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(100);
    ASSERT_TRUE(wait_until([&] { return !panel->Busy(); }, 60000));
    const double seconds = seconds_since(start);
    EXPECT_GE(seconds, kManagerConnectTimeout);
    EXPECT_LT(seconds, refused + 10) << "refused: " << refused;
    EXPECT_GT(ticks, 20);  // the window thread went on with its work

    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Failed to connect to mysql server : silent");
    EXPECT_EQ(StateIndex(tree->topLevelItem(0)), -1);
    ASSERT_EQ(dialogs.count(), 1u);
    // rfind with position 0 can only match at the start, so this checks that the text begins with
    // that prefix.
    EXPECT_EQ(dialogs.last_text().rfind("Failed to connect to mysql server , error=MySQL error: ", 0), 0u)
        << dialogs.last_text();
    // The stored selection is neither applied nor lost.
    EXPECT_EQ(panel->ValidateDatabaseSelection(), std::nullopt);
    EXPECT_EQ(panel->SaveDatabaseSelection(), "shop\r\n");

    // Gives the deleted panel's reading time to end; the dialog count must still be one.
    QTest::qWait(1000);  // the closed panel's reading has ended by now as well
    EXPECT_EQ(dialogs.count(), 1u);
}

}  // namespace
