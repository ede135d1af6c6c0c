/*
 * Tests the XML texts that hold restore and sync settings: writers must produce well-formed XML
 * that starts with a declaration, and readers must take each item back with its defaults. Names
 * holding quotes, markup characters, slashes, non-ASCII bytes and an empty name are written and
 * read back to show the escaping round-trips. The sync reader is checked on the current layout,
 * which keeps server, target, overwrite and version at the top, and on the older layout, where
 * each item carries its own servers.
 */
#include "catalog/settings_xml.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace {

// Names the fixture server really has, and worse.
const std::vector<std::string> kNames = {
    "shop", "q'uote", "sp ace", "-dash", "a/b", "../../tmp/evil", "caf\xc3\xa9", "a<b>&\"c\"", "1starts_with_digit",
    ""};

// Parsing with parse_declaration keeps the declaration as a node named xml, so a text without one
// fails this check.
bool well_formed(const std::string& text)
{
    pugi::xml_document doc;
    return doc.load_string(text.c_str(), pugi::parse_default | pugi::parse_declaration) &&
           std::string(doc.first_child().name()) == "xml";
}

}  // namespace

// Each name yields a database item and a table item; the text must start with the declaration and
// the restore root on CR LF, end with CR LF, and read back field for field.
TEST(SettingsXml, RestoreXmlRoundTripsEveryNameAndStaysWellFormed)
{
    std::vector<TRestoreXmlItem> items;
    for (const auto& name : kNames) {
        TRestoreXmlItem db;
        db.caption = name;
        db.servername = "db01";
        db.dbname = name;
        db.charset = "utf8 (UTF-8 Unicode)";
        db.target_server = "db02";
        db.target_dbname = name + "_copy";
        db.overwrite = 1;
        items.push_back(db);
        // Copied after push_back, so the table item starts from the database item's fields and
        // only those set below differ.
        TRestoreXmlItem table = db;
        table.backuplevel = 1;
        table.tablename = name;
        table.overwrite = 0;
        table.backup_selection = 1;
        table.backupset = "/b/" + name + ".bak";
        table.backup_id = 42;
        items.push_back(table);
    }
    const std::string text = restore_xml_text(items);
    EXPECT_TRUE(well_formed(text)) << text;
    // rfind from position 0 tests for a prefix.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\"?>\r\n<restore>", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");

    std::vector<TRestoreXmlItem> back;
    std::string error;
    ASSERT_TRUE(read_restore_xml(text, back, error)) << error;
    ASSERT_EQ(back.size(), items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(back[i].backuplevel, items[i].backuplevel);
        EXPECT_EQ(back[i].servername, items[i].servername);
        EXPECT_EQ(back[i].dbname, items[i].dbname) << i;
        EXPECT_EQ(back[i].tablename, items[i].tablename);
        EXPECT_EQ(back[i].charset, items[i].charset);
        EXPECT_EQ(back[i].target_server, items[i].target_server);
        EXPECT_EQ(back[i].target_dbname, items[i].target_dbname);
        EXPECT_EQ(back[i].overwrite, items[i].overwrite);
        EXPECT_EQ(back[i].backup_selection, items[i].backup_selection);
        EXPECT_EQ(back[i].backupset, items[i].backupset);
        EXPECT_EQ(back[i].backup_id, items[i].backup_id);
    }
}

// Empty text succeeds with no items; malformed XML or a non-numeric number fails and leaves the
// list empty.
TEST(SettingsXml, RestoreReaderDefaultsAndOrder)
{
    struct Case {
        const char* name;
        const char* xml;
        bool ok;
        size_t count;
    } cases[] = {
        {"empty text", "", true, 0},
        {"no items", "<restore/>", true, 0},
        {"not xml", "<restore><x>", false, 0},
        {"bad number", "<restore><a><backuplevel>one</backuplevel></a></restore>", false, 0},
    };
    for (const auto& c : cases) {
        std::vector<TRestoreXmlItem> items;
        std::string error;
        EXPECT_EQ(read_restore_xml(c.xml, items, error), c.ok) << c.name;
        EXPECT_EQ(items.size(), c.count) << c.name;
        // An error text is set exactly when reading fails.
        EXPECT_EQ(error.empty(), c.ok) << c.name << ": " << error;
    }
    // Item names are ignored; missing values take their defaults; table name
    // and backupset are read only where their switch says so; targets are trimmed.
    const char* xml = "<?xml version=\"1.0\"?>\n<restore>\n"
                      "  <anything><dbname>d1</dbname><tablename>ignored</tablename><backupset>ignored</backupset>"
                      "<target_server>  db02 </target_server><target_dbname>\tx </target_dbname></anything>\n"
                      "  <other><backuplevel>1</backuplevel><tablename>t</tablename><TableName>no</TableName>"
                      "<tablename>second</tablename><charset>latin1</charset><backup_selection>1</backup_selection>"
                      "<backupset>s</backupset><backup_id>7</backup_id></other>\n"
                      "</restore>\n";
    std::vector<TRestoreXmlItem> items;
    std::string error;
    ASSERT_TRUE(read_restore_xml(xml, items, error)) << error;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].backuplevel, 0);
    EXPECT_EQ(items[0].dbname, "d1");
    EXPECT_EQ(items[0].tablename, "");
    EXPECT_EQ(items[0].charset, "<Default>");
    EXPECT_EQ(items[0].target_server, "db02");
    EXPECT_EQ(items[0].target_dbname, "x");
    EXPECT_EQ(items[0].backupset, "");
    EXPECT_EQ(items[0].backup_id, 0);
    // Of the three table elements the second item holds, the first tablename, t, is the one read.
    EXPECT_EQ(items[1].tablename, "t");
    EXPECT_EQ(items[1].charset, "latin1");
    EXPECT_EQ(items[1].backupset, "s");
    EXPECT_EQ(items[1].backup_id, 7);
}

// Version is written as 1. Each item is read back with its level, database, table and target
// database, and takes its servers and overwrite from the top-level fields.
TEST(SettingsXml, SyncXmlRoundTripsInTheCurrentLayout)
{
    TSyncSettings settings;
    settings.source_server = "db01";
    settings.target_server = "db'02";
    settings.overwrite = 1;
    for (const auto& name : kNames) {
        settings.items.push_back({name, 0, name, "", name + "_t", "", "", 0});
        settings.items.push_back({name, 1, name, name, "tdb", "", "", 0});
    }
    const std::string text = sync_xml_text(settings);
    EXPECT_TRUE(well_formed(text)) << text;
    EXPECT_NE(text.find("<sync><server><name>db01</name></server><target><name>db'02</name></target>"
                        "<overwrite><value>1</value></overwrite><version><value>1</value></version><selection>"),
              std::string::npos)
        << text;

    TSyncSettings back;
    std::string error;
    ASSERT_TRUE(read_sync_xml(text, back, error)) << error;
    EXPECT_EQ(back.version, 1);
    EXPECT_EQ(back.source_server, "db01");
    EXPECT_EQ(back.target_server, "db'02");
    EXPECT_EQ(back.overwrite, 1);
    ASSERT_EQ(back.items.size(), settings.items.size());
    for (size_t i = 0; i < back.items.size(); ++i) {
        EXPECT_EQ(back.items[i].backuplevel, settings.items[i].backuplevel);
        EXPECT_EQ(back.items[i].dbname, settings.items[i].dbname);
        EXPECT_EQ(back.items[i].tablename, settings.items[i].tablename);
        EXPECT_EQ(back.items[i].target_dbname, settings.items[i].target_dbname);
        EXPECT_EQ(back.items[i].servername, "db01");
        EXPECT_EQ(back.items[i].target_server, "db'02");
        EXPECT_EQ(back.items[i].overwrite, 1);
    }
}

// Element names match without case. With no version element the reader reports version 0 and takes
// the servers and overwrite from each item; a level 0 item drops its table name, and a level 1
// item without target_dbname gets an empty one.
TEST(SettingsXml, SyncReaderKnowsBothLayoutsWhateverTheCase)
{
    const char* current =
        "<SYNC><Server><name>s</name></Server><TARGET><name>t</name></TARGET>"
        "<Overwrite><value>0</value></Overwrite><Version><value>1</value></Version>"
        "<Selection><sync_a><backuplevel>1</backuplevel><dbname>a</dbname><tablename>x</tablename>"
        "<servername>ignored</servername><target_dbname>b</target_dbname></sync_a></Selection></SYNC>";
    TSyncSettings s;
    std::string error;
    ASSERT_TRUE(read_sync_xml(current, s, error)) << error;
    EXPECT_EQ(s.version, 1);
    ASSERT_EQ(s.items.size(), 1u);
    // In the current layout the item's own servername is ignored for the top-level server.
    EXPECT_EQ(s.items[0].servername, "s");
    EXPECT_EQ(s.items[0].target_server, "t");
    EXPECT_EQ(s.items[0].tablename, "x");

    const char* old =
        "<sync><selection>"
        "<i1><backuplevel>0</backuplevel><servername>A</servername><dbname>d</dbname><tablename>no</tablename>"
        "<target_server>B</target_server><target_dbname>td</target_dbname><overwrite>1</overwrite></i1>"
        "<i2><backuplevel>1</backuplevel><servername>A</servername><dbname>d</dbname><tablename>t</tablename>"
        "<target_server>C</target_server></i2>"
        "</selection></sync>";
    // Reusing s shows that the old-layout read replaces the first read's items rather than adding
    // to them.
    ASSERT_TRUE(read_sync_xml(old, s, error)) << error;
    EXPECT_EQ(s.version, 0);
    ASSERT_EQ(s.items.size(), 2u);
    EXPECT_EQ(s.items[0].servername, "A");
    EXPECT_EQ(s.items[0].target_server, "B");
    EXPECT_EQ(s.items[0].tablename, "");
    EXPECT_EQ(s.items[0].overwrite, 1);
    EXPECT_EQ(s.items[1].target_server, "C");
    EXPECT_EQ(s.items[1].target_dbname, "");
    EXPECT_EQ(s.items[1].overwrite, 0);

    // Empty text succeeds and leaves no items, though s held two before.
    ASSERT_TRUE(read_sync_xml("", s, error));
    EXPECT_TRUE(s.items.empty());
    // A non-numeric version fails the read and sets an error text.
    EXPECT_FALSE(read_sync_xml("<sync><version><value>x</value></version></sync>", s, error));
    EXPECT_FALSE(error.empty());
}
