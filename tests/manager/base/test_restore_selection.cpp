// The restore selection panel without its controls, over a real catalogue: the
// tree from tblbackups, storing the controls into a node, a node's backups, and
// the restore XML as the agent's reader reads it back.
#include <gtest/gtest.h>
#include <strings.h>

#include "catalog/settings_xml.h"
#include "manager/base/restore_selection.h"
#include "manager/base/tdm.h"
#include "support/job_rows.h"

namespace {

using namespace halvora::test;

// Exercises the restore selection logic against a real tblbackups table and through XML alone.
// load_restore_tree builds a captioned tree from successful non-XML backups and refills the
// records vector, each node with a record holding its index. store_node_edits checks the panel's
// edits and copies them into one record; apply_target_edits copies only the target part.
// load_node_backups lists one node's backups and find_node_backup picks one by file name.
// save_restore_selection writes restore XML plus a display text, read_restore_xml reads it back,
// and load_restore_selection lays stored XML onto freshly loaded records.
struct Backup {
    std::string server, db, table;  // table empty: a database backup
    std::string created = "2024-01-01 00:00:00";
    std::string file = "/nowhere/x.sql";
    // In the tests' positional initialisers these follow the file name; isok 0 gives a failed
    // backup and outputfiletype 1 the XML output the tree leaves out.
    int isok = 1, outputfiletype = 0;
};

class RestoreSelectionTest : public ManagerCatalogTest {
protected:
    int add(const Backup& b)
    {
        // A backup with a table is inserted at backuplevel 1, one without at level 0.
        EXPECT_TRUE(dm->exec_sql(
            "insert into tblbackups (jobid, jobname, backuplevel, jobtype, servername, dbname, "
            "tablename, backupname, creationtime, backup_format, isok, outputfiletype) "
            "values (1, 'b', ?, 0, ?, ?, ?, ?, ?, 1, ?, ?)",
            {b.table.empty() ? 0 : 1, b.server, b.db, b.table, b.file, b.created, b.isok, b.outputfiletype}));
        // Returning the new row's id lets tests tell which backup a node list puts first.
        return static_cast<int>(dm->LastInsertId());
    }

    // The tree as indented lines: caption, picture and "*" for a node with a record.
    static void outline(const TRestoreTreeNode& node, int depth, std::vector<std::string>& lines)
    {
        // Two spaces per depth; a trailing * marks nodes whose record index is not negative, the
        // ones that carry a record.
        lines.push_back(std::string(depth * 2, ' ') + node.caption + " " + std::to_string(node.image) +
                        (node.record >= 0 ? "*" : ""));
        for (const auto& child : node.children) outline(child, depth + 1, lines);
    }
    std::vector<std::string> tree_lines()
    {
        std::vector<std::string> lines;
        // records is passed in and rewritten on each call, so counts after a reload describe only
        // the latest tree.
        outline(load_restore_tree(records), 0, lines);
        return lines;
    }

    std::vector<resnode_data> records;
};

TEST_F(RestoreSelectionTest, TheTreeHoldsOnlySuccessfulSqlBackupsPerLevel)
{
    add({"db01", "shop", ""});
    // Server names group without case; which spelling becomes the caption is left open, so the
    // test reads it back from the first record.
    add({"DB01", "crm", ""});                  // the same server, spelled otherwise
    add({"db01", "shop", ""});                 // a second backup: still one node
    add({"db01", "failed", "", "", "", 0});    // failed
    add({"db01", "asxml", "", "", "", 1, 1});  // XML output
    add({"db02", "o'neil", ""});
    std::vector<std::string> lines = tree_lines();
    // Three records, crm, shop and o'neil; the repeated shop backup, the failed one and the XML
    // one add none.
    ASSERT_EQ(records.size(), 3u);
    // Either spelling names the one server node; its records carry the same one.
    const std::string db01 = records[0].servername;
    EXPECT_EQ(strcasecmp(db01.c_str(), "db01"), 0) << db01;
    EXPECT_EQ(records[1].servername, db01);
    // Databases sit under their server in name order, crm before shop, and records follow that
    // same tree order.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "All Backups 0",
                         "  Database Level 1",
                         "    " + db01 + " 3",
                         "      crm 4*",
                         "      shop 4*",
                         "    db02 3",
                         "      o'neil 4*",
                     }))
        << "no \"Table Level\" without table backups";
    // A loaded record targets its own server and database, has backup_selection 0 for the newest
    // backup and an empty charset.
    EXPECT_EQ(records[0].dbname, "crm");
    EXPECT_EQ(records[0].target_server, db01);
    EXPECT_EQ(records[0].target_dbname, "crm");
    EXPECT_EQ(records[0].backup_selection, 0);
    EXPECT_EQ(records[0].charset, "");
    EXPECT_EQ(records[2].dbname, "o'neil");

    add({"db01", "shop", "orders"});
    add({"db01", "shop", "items"});
    add({"db01", "shop", "bad", "", "", 0});
    lines = tree_lines();
    // The server caption's spelling varies, so it is normalised before the comparison.
    lines[2] = "    db01 3";
    // Table Level appears once table backups exist; its database node carries no record, only the
    // tables do, sorted, with the failed table left out.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "All Backups 0",
                         "  Database Level 1",
                         "    db01 3",
                         "      crm 4*",
                         "      shop 4*",
                         "    db02 3",
                         "      o'neil 4*",
                         "  Table Level 2",
                         "    db01 3",
                         "      shop 4",
                         "        items 5*",
                         "        orders 5*",
                     }));
    ASSERT_EQ(records.size(), 5u);
    // Index 3 is items, the first table in sorted order; table records keep level 1 and target
    // their own database.
    EXPECT_EQ(records[3].level, 1);
    EXPECT_EQ(records[3].tablename, "items");
    EXPECT_EQ(records[3].target_dbname, "shop");

    // Only table backups: no "Database Level" node.
    ASSERT_TRUE(dm->exec_sql("delete from tblbackups where backuplevel=0"));
    lines = tree_lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], "  Table Level 2");
    EXPECT_TRUE(errors.empty());

    // A failed query leaves the tree at its root.
    ASSERT_TRUE(dm->exec_sql("drop table tblbackups"));
    EXPECT_EQ(tree_lines(), std::vector<std::string>{"All Backups 0"});
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(RestoreSelectionTest, StoringChecksInOrderAndLeavesTheRecordOnFailure)
{
    // TNodeBackup holds id, creation time, file name and size text in that order, as the later
    // lists read them.
    const TNodeBackup chosen{7, "2024-01-01 00:00:00", "/b/shop.sql", "12"};
    struct Case {
        const char* name;
        std::function<void(TNodeEdits&)> change;
        std::optional<std::string> error;
    };
    // Checks run backup first, then target server, then database; each case breaks two inputs so
    // the message shows which comes first. A one-space database counts as a name.
    const std::vector<Case> cases = {
        {"valid", [](TNodeEdits&) {}, std::nullopt},
        {"chosen without a backup, no server",
         [](TNodeEdits& e) {
             e.latest = false;
             e.target_server.reset();
         },
         "No backup selected!"},
        {"no server, no database",
         [](TNodeEdits& e) {
             e.target_server.reset();
             e.target_dbname.clear();
         },
         "Please select a target server!"},
        {"no database", [](TNodeEdits& e) { e.target_dbname.clear(); }, "No database specified."},
        {"blank database is a name", [](TNodeEdits& e) { e.target_dbname = " "; }, std::nullopt},
    };
    for (const Case& c : cases) {
        TNodeEdits edits;
        edits.target_server = "db02";
        edits.target_dbname = "copy";
        c.change(edits);
        resnode_data record;
        record.target_server = "db01";
        record.target_dbname = "shop";
        EXPECT_EQ(store_node_edits(edits, record), c.error) << c.name;
        // On any failure the record keeps its old target, so a refused store changes nothing.
        EXPECT_EQ(record.target_server, c.error ? "db01" : "db02") << c.name;
    }

    resnode_data record;
    TNodeEdits edits;
    edits.latest = false;
    edits.backup = chosen;
    edits.target_server = "db02";
    edits.target_dbname = "copy";
    edits.charset = "UTF-8 Unicode";
    edits.overwrite = true;
    // Choosing a specific backup, latest false, records backup_selection 1 with that backup's id
    // and file name as backupset, and the bool overwrite as 1.
    ASSERT_EQ(store_node_edits(edits, record), std::nullopt);
    EXPECT_EQ(record.backup_selection, 1);
    EXPECT_EQ(record.backup_id, 7);
    EXPECT_EQ(record.backupset, "/b/shop.sql");
    EXPECT_EQ(record.charset, "UTF-8 Unicode");
    EXPECT_EQ(record.overwrite, 1);

    // "Use same settings ..." keeps the backup choice.
    edits.latest = true;
    edits.target_dbname = "other";
    edits.overwrite = false;
    // apply_target_edits copies target database and overwrite but not latest, so the earlier
    // backup choice survives.
    apply_target_edits(edits, record);
    EXPECT_EQ(record.target_dbname, "other");
    EXPECT_EQ(record.overwrite, 0);
    EXPECT_EQ(record.backup_selection, 1);
    EXPECT_EQ(record.backup_id, 7);

    // Back to the newest backup: the chosen one is forgotten.
    ASSERT_EQ(store_node_edits(edits, record), std::nullopt);
    EXPECT_EQ(record.backup_selection, 0);
    EXPECT_EQ(record.backup_id, 0);
    EXPECT_EQ(record.backupset, "");
}

TEST_F(RestoreSelectionTest, ANodeListsItsOwnBackupsNewestFirst)
{
    TempDir dir;
    // 1234567 bytes yield the size text 1,234,567; gone.sql is never written, so its size reads 0.
    writeFile(dir.file("big.sql"), std::string(1234567, 'x'));
    const int older = add({"db01", "shop", "", "2024-03-01 10:00:00", dir.file("big.sql")});
    const int newer = add({"DB01", "shop", "", "2024-03-02 09:00:00", dir.file("gone.sql")});
    add({"db01", "shop", "", "2024-03-03 00:00:00", "/x/failed.sql", 0});
    add({"db01", "shop", "", "2024-03-03 00:00:00", "/x/shop.xml", 1, 1});
    add({"db01", "Shop", "", "2024-03-04 00:00:00", "/x/Shop.sql"});
    const int table = add({"db01", "shop", "orders", "2024-03-05 00:00:00", "/x/orders.sql"});
    load_restore_tree(records);

    resnode_data shop;
    shop.servername = "db01";
    shop.dbname = "shop";
    // The list takes the server without case, so DB01 counts, but the database with case, so Shop
    // does not; failed backups, XML output and table backups are left out.
    const std::vector<TNodeBackup> backups = load_node_backups(shop);
    ASSERT_EQ(backups.size(), 2u);
    EXPECT_EQ(backups[0].id, newer) << "by creation time, not by id";
    EXPECT_EQ(backups[0].size, "0") << "the file is gone";
    EXPECT_EQ(backups[1].id, older);
    EXPECT_EQ(backups[1].creation, "2024-03-01 10:00:00");
    EXPECT_EQ(backups[1].backupname, dir.file("big.sql"));
    EXPECT_EQ(backups[1].size, "1,234,567");

    // A table node lists only backups of its own table, so the database-level ones drop out.
    resnode_data orders = shop;
    orders.level = 1;
    orders.tablename = "orders";
    const std::vector<TNodeBackup> tables = load_node_backups(orders);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].id, table);

    // An exact match wins; otherwise the first case-insensitive match is taken, index 0 here, and
    // no match gives -1.
    const std::vector<TNodeBackup> named = {{1, "", "/b/A.sql", ""}, {2, "", "/b/a.sql", ""}};
    EXPECT_EQ(find_node_backup(named, "/b/a.sql"), 1) << "the exact name first";
    EXPECT_EQ(find_node_backup(named, "/B/A.SQL"), 0);
    EXPECT_EQ(find_node_backup(named, "/b/c.sql"), -1);
}

TEST(RestoreSelectionXml, ItemsInTreeOrderWithTheChosenBackupOnlyWhenChosen)
{
    // The database-level record targets itself; t2 differs from t1 by a chosen backup, a charset,
    // another target and overwrite.
    resnode_data whole;
    whole.servername = whole.target_server = "s";
    whole.dbname = whole.target_dbname = "d";
    resnode_data t1 = whole, t2 = whole;
    t1.level = t2.level = 1;
    t1.tablename = "t1";
    t2.tablename = "t2";
    t2.backup_selection = 1;
    t2.backupset = "/b/t2 1.sql";
    t2.backup_id = 42;
    t2.charset = "UTF-8 Unicode";
    t2.target_server = "s2";
    t2.target_dbname = "copy";
    t2.overwrite = 1;

    std::string display;
    // Items follow the order of the caption-record pairs, each as element restore_ plus its
    // caption; the display joins server->database->table in brackets, separated by commas.
    const std::string xml = save_restore_selection({{"t1", &t1}, {"t2", &t2}}, display);
    EXPECT_EQ(display, "[s->d->t1],[s->d->t2]");
    // Only t2, with backup_selection 1, gets backupset and backup_id; charset is written even when
    // empty; a declaration and CRLF open the text and CRLF ends it.
    EXPECT_EQ(xml, "<?xml version=\"1.0\"?>\r\n<restore>"
                   "<restore_t1><backuplevel>1</backuplevel><servername>s</servername><dbname>d</dbname>"
                   "<tablename>t1</tablename><charset></charset><target_server>s</target_server>"
                   "<target_dbname>d</target_dbname><overwrite>0</overwrite><backup_selection>0</backup_selection>"
                   "</restore_t1>"
                   "<restore_t2><backuplevel>1</backuplevel><servername>s</servername><dbname>d</dbname>"
                   "<tablename>t2</tablename><charset>UTF-8 Unicode</charset><target_server>s2</target_server>"
                   "<target_dbname>copy</target_dbname><overwrite>1</overwrite><backup_selection>1</backup_selection>"
                   "<backupset>/b/t2 1.sql</backupset><backup_id>42</backup_id></restore_t2>"
                   "</restore>\r\n");

    // A database-level item writes no tablename and its display has no table part; an empty list
    // clears the display text.
    EXPECT_EQ(save_restore_selection({{"d", &whole}}, display).find("<tablename>"), std::string::npos);
    EXPECT_EQ(display, "[s->d]");
    save_restore_selection({}, display);
    EXPECT_EQ(display, "");
}

TEST(RestoreSelectionXml, HostileNamesComeBackThroughTheAgentsReader)
{
    resnode_data r;
    // Markup characters, quotes, non-ASCII letters and a CDATA terminator must all be escaped for
    // the reader to return them unchanged.
    r.servername = "srv<1>&'\"";
    r.dbname = "Ünïcödé <d'b> & ]]> ✓";
    r.target_server = r.servername;
    r.target_dbname = "new'<db>";
    std::string display;
    const std::string xml = save_restore_selection({{r.dbname, &r}}, display);
    EXPECT_EQ(display, "[" + r.servername + "->" + r.dbname + "]");

    std::vector<TRestoreXmlItem> items;
    std::string error;
    ASSERT_TRUE(read_restore_xml(xml, items, error)) << error << "\n" << xml;
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].servername, r.servername);
    EXPECT_EQ(items[0].dbname, r.dbname);
    EXPECT_EQ(items[0].target_dbname, "new'<db>");
    EXPECT_EQ(items[0].charset, "") << "an empty charset is written, not left out";
    // The element name still begins with restore_ although this caption holds characters XML names
    // do not allow.
    EXPECT_EQ(items[0].caption.rfind("restore_", 0), 0u);
}

TEST(RestoreSelectionXml, AStoredSelectionLandsOnItsNodesAndGoneItemsAreDropped)
{
    std::vector<resnode_data> records(4);
    // Records are built as level, server, database, table, target server and target database;
    // Sales and sales are separate database records.
    records[0] = {0, "db01", "Sales", "", "db01", "Sales"};
    records[1] = {0, "db01", "sales", "", "db01", "sales"};
    records[2] = {1, "db01", "shop", "orders", "db01", "shop"};
    records[3] = {0, "db01", "SHOP", "", "db01", "SHOP"};

    std::vector<TRestoreXmlItem> stored(4);
    // Stored items list caption, level, server, database, table, charset, targets, overwrite,
    // backup_selection, backupset and backup_id.
    stored[0] = {"x", 0, "DB01", "sales", "", "UTF-8 Unicode", "db02", "copy", 1, 1, "/b/s.sql", 9};
    stored[1] = {"x", 1, "db01", "SHOP", "ORDERS", "<Default>", "db01", "shop2", 0, 0};
    stored[2] = {"x", 0, "db09", "shop", ""};       // its server's backups are gone
    stored[3] = {"x", 1, "db01", "shop", "lines"};  // its table's backups are gone
    // The server matches without case. Database-level items match the database with case, so sales
    // lands on index 1; table-level items match database and table without case, so SHOP/ORDERS
    // lands on index 2, not on the level-0 SHOP. found holds matched indexes, and each unmatched
    // item adds a message and changes nothing.
    const TRestoreSelectionLoad load = load_restore_selection(restore_xml_text(stored), records);
    ASSERT_TRUE(load.ok) << load.error;
    EXPECT_EQ(load.found, (std::vector<int>{1, 2})) << "Sales and sales are two databases";
    EXPECT_EQ(records[1].target_server, "db02");
    EXPECT_EQ(records[1].target_dbname, "copy");
    EXPECT_EQ(records[1].charset, "UTF-8 Unicode");
    EXPECT_EQ(records[1].overwrite, 1);
    EXPECT_EQ(records[1].backup_selection, 1);
    EXPECT_EQ(records[1].backupset, "/b/s.sql");
    EXPECT_EQ(records[1].backup_id, 9);
    EXPECT_EQ(records[0].target_dbname, "Sales") << "untouched";
    EXPECT_EQ(records[2].target_dbname, "shop2") << "a table found without case";
    EXPECT_EQ(load.messages,
              (std::vector<std::string>{
                  "Backup of the job dose not exist any more . (Server : db09 , Database : shop",
                  "Backup of the job dose not exist any more . (Server : db01 , Database : shop , Table : lines",
              }));

    // Empty text matches nothing; a non-numeric overwrite fails the whole load with an error text.
    EXPECT_TRUE(load_restore_selection("", records).found.empty());
    const TRestoreSelectionLoad bad = load_restore_selection("<restore><a><overwrite>x</overwrite></a></restore>",
                                                             records);
    EXPECT_FALSE(bad.ok);
    EXPECT_FALSE(bad.error.empty());
}

}  // namespace
