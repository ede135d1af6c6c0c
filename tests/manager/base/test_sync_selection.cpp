// The synchronisation selection panel without its controls: the chosen items, the
// XML and display text made of them, both stored layouts read back, and the
// panel's checks with the same-server rule.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "manager/base/manager_texts.h"
#include "manager/base/sync_selection.h"

namespace {

// Server s with databases a (tables t1, t2), b (t1) and c (no tables).
TSyncTree sample_tree()
{
    // Databases are given as name, check state and tables; each table is a name and its checked
    // flag.
    TServerTree read;
    read.server = "s";
    read.databases = {{"a", TNodeCheck::Unchecked, {{"t1", false}, {"t2", false}}},
                      {"b", TNodeCheck::Unchecked, {{"t1", false}}},
                      {"c", TNodeCheck::Unchecked, {}}};
    // Turns the read tree into a checkable tree whose nodes carry item data; each target database
    // name starts as the node's database name.
    return sync_tree_of(read);
}

// A database item (level 0, caption db) when table is empty, otherwise a table item (level 1,
// caption table). For example, item("a", "a", "t1") gives caption "t1" at level 1.
TSyncXmlItem item(const std::string& db, const std::string& target, const std::string& table = "")
{
    TSyncXmlItem i;
    i.caption = table.empty() ? db : table;
    i.backuplevel = table.empty() ? 0 : 1;
    i.dbname = db;
    i.tablename = table;
    i.target_dbname = target;
    return i;
}

TEST(SyncSelection, CheckedDatabasesAndTablesBecomeItemsInTreeOrder)
{
    TSyncTree tree = sample_tree();
    // A fresh tree selects nothing.
    EXPECT_TRUE(selected_sync_items(tree).empty());
    EXPECT_EQ(tree.databases[0].tables[1].data.target_dbname, "a");

    // A node reference is {database index, table index}, with -1 for the database node itself;
    // {-1, -1} is the server node.
    check_sync_node(tree, {1, -1}, true);  // b whole
    check_sync_node(tree, {0, 1}, true);   // a.t2 only
    check_sync_node(tree, {2, -1}, true);  // c, a database without tables
    // Checking one of a's two tables makes a Partly. Checking the database b checks its tables
    // too.
    EXPECT_EQ(tree.databases[0].state, TNodeCheck::Partly);
    EXPECT_EQ(tree.databases[1].state, TNodeCheck::Checked);
    EXPECT_TRUE(tree.databases[1].tables[0].checked);

    // Items follow tree order. a is only partly checked, so it gives its table item t2; b and c
    // give database items.
    const std::vector<TSyncXmlItem> items = selected_sync_items(tree);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].backuplevel, 1);
    EXPECT_EQ(items[0].dbname, "a");
    EXPECT_EQ(items[0].tablename, "t2");
    EXPECT_EQ(items[0].caption, "t2");
    EXPECT_EQ(items[1].backuplevel, 0);
    EXPECT_EQ(items[1].dbname, "b");
    // Entries take the form [server->db] or [server->db->table] and are joined by commas.
    EXPECT_EQ(sync_display_text("s", items), "[s->a->t2],[s->b],[s->c]");

    // Every table of a checked: one database item, no table items.
    check_sync_node(tree, {0, 0}, true);
    EXPECT_EQ(tree.databases[0].state, TNodeCheck::Checked);
    EXPECT_EQ(sync_display_text("s", selected_sync_items(tree)), "[s->a],[s->b],[s->c]");
}

TEST(SyncSelection, TwoWholeDatabasesDisplayWithoutBlanks)
{
    EXPECT_EQ(sync_display_text("s", {item("a", "a"), item("b", "b")}), "[s->a],[s->b]");
    EXPECT_EQ(sync_display_text("s", {}), "");
}

// Target names and overwrite flags are kept only on a checked node; an unchecked or partly checked
// database drops them.
TEST(SyncSelection, EditsStayOnlyWithACheckedNode)
{
    TSyncTree tree = sample_tree();
    store_node_edits(tree, {0, -1}, "typed", true);  // unchecked: dropped
    EXPECT_EQ(tree.databases[0].data.target_dbname, "a");
    // The flag passed as true did not set overwrite either.
    EXPECT_EQ(tree.databases[0].data.overwrite, 0);

    check_sync_node(tree, {0, 0}, true);  // a only partly checked
    store_node_edits(tree, {0, -1}, "typed", true);
    EXPECT_EQ(tree.databases[0].data.target_dbname, "a");
    store_node_edits(tree, {0, 0}, "a_copy", false);  // the checked table takes them
    EXPECT_EQ(tree.databases[0].tables[0].data.target_dbname, "a_copy");

    // The server node and references outside the tree are ignored without error; sync_node_data
    // returns nullptr for both.
    store_node_edits(tree, {-1, -1}, "root", true);  // the server node has no data
    store_node_edits(tree, {7, -1}, "none", true);   // nor a node the tree lacks
    EXPECT_EQ(sync_node_data(tree, {-1, -1}), nullptr);
    EXPECT_EQ(sync_node_data(tree, {0, 5}), nullptr);
}

TEST(SyncSelection, SameServerRuleAndCheckOrder)
{
    const TSyncXmlItem renamed = item("a", "a_copy");
    const TSyncXmlItem same = item("b", "b");
    const TSyncXmlItem table_same = item("a", "a", "t1");
    // The same-database message is built around the name that was kept, here "b" from the item
    // b→b.
    const std::string kSameDb = std::string(mtext::kSyncSameDatabaseBefore) + "b" + mtext::kSyncSameDatabaseAfter;
    // A table item keeping its database name names that database, here "a" from a.t1.
    const std::string kSameTableDb = std::string(mtext::kSyncSameDatabaseBefore) + "a" + mtext::kSyncSameDatabaseAfter;
    struct Case {
        const char* what;
        bool include, tree_mode;
        std::optional<std::string> source, target;
        std::vector<TSyncXmlItem> items;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"two servers", true, true, "s", "t", {same}, std::nullopt},
        {"nothing chosen in include and tree mode", true, true, "s", "t", {}, mtext::kSyncNothingSelected},
        {"nothing chosen before no servers", true, true, std::nullopt, std::nullopt, {}, mtext::kSyncNothingSelected},
        {"exclude needs no item", false, true, "s", "t", {}, std::nullopt},
        {"filter needs no item", true, false, "s", "t", {}, std::nullopt},
        {"target before source", true, true, std::nullopt, std::nullopt, {same}, mtext::kSyncSelectTarget},
        {"no source", true, true, std::nullopt, "t", {same}, mtext::kSyncSelectSource},
        {"one server, every database renamed", true, true, "s", "s", {renamed}, std::nullopt},
        {"one server, a database kept its name", true, true, "s", "s", {renamed, same}, kSameDb},
        {"one server, a table kept its database", true, true, "s", "s", {renamed, table_same}, kSameTableDb},
        {"one server in exclude mode", false, true, "s", "s", {renamed}, mtext::kSyncSameServer},
        {"one server in filter mode", true, false, "s", "s", {renamed}, mtext::kSyncSameServer},
        {"names differing in case are two servers", true, true, "s", "S", {same}, std::nullopt},
    };
    for (const Case& c : cases) {
        TSyncChoice choice{c.include, c.tree_mode, c.source, c.target, c.items};
        // validate_sync_selection returns the first failing message, or nullopt when the selection
        // passes.
        EXPECT_EQ(validate_sync_selection(choice), c.expected) << c.what;
    }
}

TEST(SyncSelection, SavedXmlHasTheCurrentLayoutAndSafeElementNames)
{
    TSyncChoice choice{true, true, "src", "dst", {item("sp ace", "copy"), item("a$b", "a$b", "t/1")}};
    // Passing true stores overwrite as "1", and items read back later take that value.
    const TSyncSelectionText saved = save_sync_selection(choice, true);
    EXPECT_EQ(saved.source, "src");
    EXPECT_EQ(saved.display, "[src->sp ace],[src->a$b->t/1]");

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(saved.xml.c_str()));
    const pugi::xml_node root = doc.document_element();
    EXPECT_STREQ(root.name(), "sync");
    std::vector<std::string> children;
    for (pugi::xml_node n : root.children()) children.push_back(n.name());
    // The root holds these children, in this order.
    EXPECT_EQ(children, (std::vector<std::string>{"server", "target", "overwrite", "version", "selection"}));
    EXPECT_STREQ(root.child("server").child_value("name"), "src");
    EXPECT_STREQ(root.child("target").child_value("name"), "dst");
    EXPECT_STREQ(root.child("overwrite").child_value("value"), "1");
    EXPECT_STREQ(root.child("version").child_value("value"), "1");
    const pugi::xml_node first = root.child("selection").first_child();
    // Element names come from the caption with unsafe characters replaced: "sp ace" becomes
    // sync_sp_ace and "t/1" becomes sync_t_1.
    EXPECT_STREQ(first.name(), "sync_sp_ace");
    EXPECT_STREQ(first.child_value("dbname"), "sp ace");
    // A database item writes no tablename element.
    EXPECT_TRUE(first.child("tablename").empty());
    EXPECT_STREQ(first.next_sibling().name(), "sync_t_1");
    EXPECT_STREQ(first.next_sibling().child_value("tablename"), "t/1");

    TSyncStored stored;
    std::string error;
    ASSERT_TRUE(read_sync_selection(saved.xml, stored, error)) << error;
    EXPECT_EQ(stored.source, "src");
    EXPECT_EQ(stored.target, "dst");
    ASSERT_EQ(stored.settings.items.size(), 2u);
    EXPECT_EQ(stored.settings.items[0].target_dbname, "copy");
    EXPECT_EQ(stored.settings.items[1].tablename, "t/1");
    // item() left this item's overwrite at 0; reading sets it from the top-level value.
    EXPECT_EQ(stored.settings.items[1].overwrite, 1);
}

// The current layout carries a version element and is read whatever the case of its element names.
// The older layout reads as version 0 and takes its servers from the items.
TEST(SyncSelection, BothStoredLayoutsLoad)
{
    struct Case {
        const char* what;
        const char* xml;
        int version;
        std::string source, target;
        int items;
    };
    const std::vector<Case> cases = {
        {"current layout, names in other cases",
         "<SYNC><Server><name>s</name></Server><TARGET><name>t</name></TARGET><Overwrite><value>1</value></Overwrite>"
         "<Version><value>1</value></Version><Selection><sync_a><backuplevel>0</backuplevel><dbname>a</dbname>"
         "<target_dbname>a2</target_dbname></sync_a></Selection></SYNC>",
         1, "s", "t", 1},
        {"older layout: servers from the items",
         "<sync><selection><x><backuplevel>0</backuplevel><servername>s</servername><dbname>a</dbname>"
         "<target_server></target_server><target_dbname>a</target_dbname><overwrite>1</overwrite></x>"
         "<y><backuplevel>1</backuplevel><servername>s</servername><dbname>b</dbname><tablename>t1</tablename>"
         "<target_server>t</target_server><target_dbname>b</target_dbname></y>"
         "<z><servername>s</servername><dbname>c</dbname><target_server>u</target_server></z></selection></sync>",
         0, "s", "t", 3},
        {"older layout with its own target element",
         "<sync><target><name>v</name></target><selection><x><servername>s</servername><dbname>a</dbname>"
         "<target_server>t</target_server></x></selection></sync>",
         0, "s", "v", 1},
    };
    for (const Case& c : cases) {
        TSyncStored stored;
        std::string error;
        ASSERT_TRUE(read_sync_selection(c.xml, stored, error)) << c.what << ": " << error;
        EXPECT_EQ(stored.settings.version, c.version) << c.what;
        EXPECT_EQ(stored.source, c.source) << c.what;
        EXPECT_EQ(stored.target, c.target) << c.what;
        EXPECT_EQ(static_cast<int>(stored.settings.items.size()), c.items) << c.what;
    }

    TSyncStored stored;
    std::string error;
    // Unclosed XML fails and fills error; a version that is not a number fails too.
    EXPECT_FALSE(read_sync_selection("<sync><server>", stored, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(read_sync_selection("<sync><version><value>one</value></version></sync>", stored, error));
}

TEST(SyncSelection, StoredItemsCheckTheirNodesAndReportTheMissingOnes)
{
    TSyncTree tree = sample_tree();
    TSyncStored stored;
    std::string error;
    // A is matched to a ignoring case, T1 likewise to t1, while gone and t9 are not in the tree.
    ASSERT_TRUE(read_sync_selection(
        "<sync><server><name>s</name></server><target><name>t</name></target><overwrite><value>1</value></overwrite>"
        "<version><value>1</value></version><selection>"
        "<sync_A><backuplevel>0</backuplevel><dbname>A</dbname><target_dbname>a9</target_dbname></sync_A>"
        "<sync_gone><backuplevel>0</backuplevel><dbname>gone</dbname><target_dbname>gone</target_dbname></sync_gone>"
        "<sync_t9><backuplevel>1</backuplevel><dbname>b</dbname><tablename>t9</tablename>"
        "<target_dbname>b</target_dbname></sync_t9>"
        "<sync_t1><backuplevel>1</backuplevel><dbname>b</dbname><tablename>T1</tablename>"
        "<target_dbname>b7</target_dbname></sync_t1></selection></sync>",
        stored, error))
        << error;
    const TSyncApplied applied = apply_sync_selection(stored, tree);
    // Each item missing from the tree yields one message giving server, database and, for a table,
    // the table name.
    EXPECT_EQ(applied.messages,
              (std::vector<std::string>{"Database dose not exist any more . (Server : s , Database : gone",
                                        "Table dose not exist any more . (Server : s , Database : b , Table : t9"}));
    ASSERT_TRUE(applied.last);
    // last refers to the most recently checked node, b.t1.
    EXPECT_EQ(*applied.last, (TSyncNodeRef{1, 0}));
    EXPECT_EQ(tree.databases[0].state, TNodeCheck::Checked);
    EXPECT_EQ(tree.databases[0].data.target_dbname, "a9");
    // target_server comes from the stored target, and overwrite from the top-level value.
    EXPECT_EQ(tree.databases[0].data.target_server, "t");
    EXPECT_EQ(tree.databases[0].data.overwrite, 1);
    // Checking b's only table leaves b Checked rather than Partly.
    EXPECT_EQ(tree.databases[1].state, TNodeCheck::Checked);  // its only table
    EXPECT_EQ(tree.databases[1].tables[0].data.target_dbname, "b7");
    EXPECT_EQ(tree.databases[2].state, TNodeCheck::Unchecked);
}

TEST(SyncSelection, ExactNamesWinOverNamesDifferingInCase)
{
    TServerTree read;
    read.server = "s";
    read.databases = {{"Sales", TNodeCheck::Unchecked, {}}, {"sales", TNodeCheck::Unchecked, {}}};
    TSyncTree tree = sync_tree_of(read);
    TSyncStored stored;
    stored.settings.version = 1;
    TSyncXmlItem wanted = item("sales", "copy");
    // The item's server "S" still matches the tree's server "s", because server names compare here
    // without case.
    wanted.servername = "S";  // the server's name compares without case
    stored.settings.items = {wanted};
    EXPECT_TRUE(apply_sync_selection(stored, tree).messages.empty());
    EXPECT_EQ(tree.databases[0].state, TNodeCheck::Unchecked);
    // An exact match wins, so only "sales" is checked even though "Sales" also matches ignoring
    // case.
    EXPECT_EQ(tree.databases[1].state, TNodeCheck::Checked);

    // An item of another source server (older layout) is not found on this one.
    TSyncXmlItem other = item("Sales", "x");
    other.servername = "elsewhere";
    stored.settings.items = {other};
    // An item whose servername names another server is reported as missing, once.
    EXPECT_EQ(apply_sync_selection(stored, tree).messages.size(), 1u);
}

// find_server_item returns the index of a whole-name match ignoring case, or -1.
TEST(SyncSelection, ServerItemsMatchWholeNamesWithoutCase)
{
    const std::vector<std::string> items = {"db01", "DB02", "db"};
    EXPECT_EQ(find_server_item(items, "DB01"), 0);
    EXPECT_EQ(find_server_item(items, "db02"), 1);
    EXPECT_EQ(find_server_item(items, "db"), 2);
    // "db0" is a prefix of db01 and of DB02 but matches neither; an empty list gives -1.
    EXPECT_EQ(find_server_item(items, "db0"), -1);
    EXPECT_EQ(find_server_item({}, ""), -1);
}

}  // namespace
