// The Import Backup page on the offscreen platform: file names read by the name
// rule, the correction dialog, the checks and the rows written, the target
// databases read from the fixture MariaDB, and imported 7-Zip and zip files
// restored by the real HalvoraRunner.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <filesystem>

#include "agent/agent_test_support.h"
#include "catalog/records.h"
#include "catalog/settings_xml.h"
#include "manager/base/import_backup.h"
#include "manager/shell/change_backup_info.h"
#include "manager/shell/import_page.h"
#include "page_test_support.h"
#include "support/window_fixture.h"

namespace {

using namespace halvora::test;

// Shown when the bracket groups do not fit the name rule. It is joined with kUnknownFormat when
// both checks fail.
const std::string kNameRule =
    "Failed to get database information from file name, it dosen't use default backup name rule ,  please correct it "
    "manually.";
const std::string kUnknownFormat = " Unknow backup file format, please correct it manaully.";

// In these cases, check 1 goes with the name message, 2 with the format message and 3 with both.
// Three groups give level 0 (server, database, time), four give level 1 with a table, and two or
// five groups fail with level -1. Groups are trimmed, text outside brackets is ignored, and the
// kind comes from the last extension in any case: ".sql.gz.7z" is 7-Zip. An unclosed last group
// runs to the end, so "[srv][shop][unclosed.sql" still has three groups.
TEST(ImportNames, BracketGroupsLevelAndKind)
{
    struct Case {
        std::string name;
        int check;
        int level;
        std::optional<TBackupFormat> kind;
        std::string server, database, table, message;
    };
    const std::vector<Case> cases = {
        {"[srv][shop][2024_01_01_00_00_00].sql", 0, 0, TBackupFormat::Plain, "srv", "shop", "", ""},
        {"[srv][ shop ][orders][2024_01_01].sql.gz", 0, 1, TBackupFormat::Gzip, "srv", "shop", "orders", ""},
        {"[srv][shop][unclosed.sql", 0, 0, TBackupFormat::Plain, "srv", "shop", "", ""},
        {"[ srv ][a b][t][x].SQL.7Z", 0, 1, TBackupFormat::SevenZip, "srv", "a b", "t", ""},
        {"x[srv]y[db]z[time].zip", 0, 0, TBackupFormat::Zip, "srv", "db", "", ""},
        {"[a][b].bak", 1, -1, TBackupFormat::Set, "", "", "", kNameRule},
        {"[s][d][t][x][y].xml.bak", 1, -1, TBackupFormat::Set, "", "", "", kNameRule},
        {"backup.txt", 3, -1, std::nullopt, "", "", "", kNameRule + kUnknownFormat},
        {"[s][d][t]", 2, 0, std::nullopt, "s", "d", "", kUnknownFormat},
        {"[s][d][t].sql.gz.7z", 0, 0, TBackupFormat::SevenZip, "s", "d", "", ""},
    };
    for (const Case& c : cases) {
        TBackupInfo info;
        info.file_name = c.name;
        EXPECT_EQ(ParseBackupFileName(info), c.check) << c.name;
        EXPECT_EQ(info.name_check, c.check) << c.name;
        EXPECT_EQ(info.level, c.level) << c.name;
        EXPECT_EQ(info.kind, c.kind) << c.name;
        EXPECT_EQ(info.server, c.server) << c.name;
        EXPECT_EQ(info.database, c.database) << c.name;
        EXPECT_EQ(info.table, c.table) << c.name;
        EXPECT_EQ(info.message, c.message) << c.name;
    }
    EXPECT_EQ(bracket_groups("no groups"), std::vector<std::string>{});
    // A "]" with no opening "[" is skipped, and the unclosed "[c" yields "c".
    EXPECT_EQ(bracket_groups("[a]]b[c"), (std::vector<std::string>{"a", "c"}));
    // An empty pair still counts as one group.
    EXPECT_EQ(bracket_groups("[]"), std::vector<std::string>{""});
}

TEST(ImportNames, CorrectionAndImportChecksInTheirOrder)
{
    // The names are padded on purpose: apply_correction trims them, as checked below.
    const TBackupCorrection good{" srv ", " shop ", "", kLevelDatabase, TBackupFormat::SevenZip};
    struct Case {
        TBackupCorrection c;
        const char* message;
    };
    // The checks run in order: server, database, level, table (only for table level), format. Each
    // case fills what the earlier checks need, so it meets exactly one message. A name of spaces
    // alone counts as empty.
    const std::vector<Case> corrections = {
        {{"  ", "", "", -1, std::nullopt}, "Server name cann't be empty."},
        {{"s", " ", "", -1, std::nullopt}, "Database name cann't be empty."},
        {{"s", "d", "", -1, std::nullopt}, "Please specify backup level."},
        {{"s", "d", " ", kLevelTable, std::nullopt}, "Table name cann't be empty."},
        {{"s", "d", "t", kLevelTable, std::nullopt}, "Please specify backup format."},
    };
    // An empty optional means the correction passes.
    for (const Case& c : corrections) EXPECT_EQ(check_correction(c.c).value_or(""), c.message) << c.message;
    EXPECT_FALSE(check_correction(good));

    TBackupInfo info;
    info.file_name = "x.7z";
    // "x.7z" has no groups, so it fails the name rule. The correction then clears name_check and
    // puts "Corrected ! " before the old message.
    ParseBackupFileName(info);
    apply_correction(info, good);
    EXPECT_EQ(info.server, "srv");
    EXPECT_EQ(info.database, "shop");
    EXPECT_EQ(info.kind, TBackupFormat::SevenZip);
    EXPECT_EQ(info.name_check, 0);
    EXPECT_EQ(info.message, "Corrected ! " + kNameRule);

    TBackupInfo fine, broken;
    // A default item passes the checks; this one is marked as a name-rule failure.
    broken.name_check = 1;
    const TImportTarget original;
    TImportTarget no_server{true, "", false, ""};
    TImportTarget hint{true, "srv", false, "Enter a new dbname or select existing one ..."};
    TImportTarget typed{true, "srv", false, "newdb"};
    TImportTarget chosen{true, "", true, "Enter ..."};
    struct ImportCase {
        std::vector<const TBackupInfo*> ticked;
        TImportTarget target;
        std::string message;
        TImportFocus focus;
    };
    // The order the checks follow: any ticked item with an error, then nothing ticked, then the
    // server, then the database. The hint text left in the box counts as no database, while a
    // typed name or the default target passes.
    const std::vector<ImportCase> imports = {
        {{&fine, &broken}, no_server, "Please correct backup information that has error.", TImportFocus::None},
        {{}, no_server, "Please click on check box to select a backup to be imported.", TImportFocus::List},
        {{&fine}, no_server, "Please select a server", TImportFocus::Server},
        {{&fine}, hint, "Please select a target database.", TImportFocus::Database},
        {{&fine}, typed, "", TImportFocus::None},
        {{&fine}, chosen, "", TImportFocus::None},
        {{&fine}, original, "", TImportFocus::None},
    };
    for (const ImportCase& c : imports) {
        const TImportCheck check = check_import(c.ticked, c.target);
        EXPECT_EQ(check.message, c.message);
        EXPECT_EQ(check.focus, c.focus) << c.message;
    }
}

// The limits are 50 characters for the server and 255 for the database and table. Characters are
// counted, not bytes.
TEST(ImportNames, NamesLongerThanTheCataloguesColumnsAreRefusedByName)
{
    const std::string server50(50, 's'), server51(51, 's');
    std::string wide50;  // 50 characters in 100 bytes: the catalogue counts characters
    for (int i = 0; i < 50; ++i) wide50 += "\xc3\xa9";
    const std::string name255(255, 'd'), name256(256, 'd');
    // Builds a plain item, at table level when a table is given and database level otherwise.
    auto info = [](const std::string& server, const std::string& database, const std::string& table) {
        TBackupInfo i;
        i.file_name = "x.sql";
        i.kind = TBackupFormat::Plain;
        i.server = server;
        i.database = database;
        i.table = table;
        i.level = table.empty() ? kLevelDatabase : kLevelTable;
        return i;
    };
    const TImportTarget original;
    // The padding is trimmed before counting, so the message shows name256 alone and still fails,
    // with the focus on the database box.
    const TImportTarget typed{true, "srv", false, " " + name256 + " "};
    // Its server replaces the item's 51-character one, so long_server passes here.
    const TImportTarget typed_fits{true, "srv", false, name255};
    const TBackupInfo fine = info("srv", "shop", "");
    const TBackupInfo long_server = info(server51, "shop", "");
    struct Case {
        TBackupInfo item;
        TImportTarget target;
        std::string message;
        TImportFocus focus;
    };
    const std::vector<Case> cases = {
        {info(server50, name255, name255), original, "", TImportFocus::None},
        {info(wide50, "shop", ""), original, "", TImportFocus::None},
        {long_server, original, "Server name is too long, at most 50 characters : " + server51, TImportFocus::List},
        {info("srv", name256, ""), original, "Database name is too long, at most 255 characters : " + name256,
         TImportFocus::List},
        {info("srv", "shop", name256), original, "Table name is too long, at most 255 characters : " + name256,
         TImportFocus::List},
        // The chosen server replaces a long one; a typed database replaces the file's.
        {long_server, typed_fits, "", TImportFocus::None},
        {fine, typed, "Database name is too long, at most 255 characters : " + name256, TImportFocus::Database},
    };
    for (const Case& c : cases) {
        // Each case is checked beside fine, so any error names the second item.
        const TImportCheck check = check_import({&fine, &c.item}, c.target);
        EXPECT_EQ(check.message, c.message);
        EXPECT_EQ(check.focus, c.focus) << c.message;
    }
    // The name rule's checks come first.
    TBackupInfo broken = long_server;
    // The name rule's message wins over the length message.
    broken.name_check = 1;
    EXPECT_EQ(check_import({&long_server, &broken}, original).message,
              "Please correct backup information that has error.");
}

// Two servers are inserted before the page is built, so its server box lists both: srv reaches the
// fixture MariaDB, and closed uses the port closedPort() gives.
class ImportPage : public WindowTest {
protected:
    ImportPage()
    {
        const Services& s = services();
        EXPECT_TRUE(dm->exec_sql("insert into tblserver (servername, dbhost, port, dbuser, dbpwd, sslconn) "
                                 "values (?, ?, ?, ?, ?, 0)",
                                 {"srv", s.mysqlHost, s.mysqlPort, s.mysqlUser, s.mysqlPassword}));
        EXPECT_TRUE(dm->exec_sql("insert into tblserver (servername, dbhost, port, dbuser, dbpwd, sslconn) "
                                 "values ('closed', '127.0.0.1', ?, 'root', '', 0)",
                                 {closedPort()}));
        page = std::make_unique<Tfimportbackup>();
        page->resize(1100, 600);
        page->show();
    }

    std::string file(const std::string& name, const std::string& content = "-- dump\n")
    {
        const std::string path = dir.file(name);
        writeFile(path, content);
        return path;
    }
    // Queues the paths for the next file request, which the lnkadd click makes.
    void add(const QStringList& paths)
    {
        dialogs.choose(paths);
        QTest::mouseClick(child<QLabel>(page.get(), "lnkadd"), Qt::LeftButton);
    }
    // Ticks by setting column 0's check state directly, with no click.
    void tick(int row) { page->Item(row)->setCheckState(0, Qt::Checked); }
    void import() { QTest::mouseClick(child<QPushButton>(page.get(), "btnimport"), Qt::LeftButton); }

    // The tblbackups columns that are compared. The defaulted == compares every field in order.
    struct Row {
        int jobid;
        std::string jobname, servername, dbname, tablename, backupname;
        int backuplevel, backup_format, isok, jobtype, outputfiletype;
        bool operator==(const Row&) const = default;
    };
    // In id order, so the expected vectors also check the order rows were written.
    std::vector<Row> rows()
    {
        std::vector<Row> out;
        auto q = dm->open_query("select * from tblbackups order by id");
        for (; q && !q->Eof(); q->Next())
            out.push_back({Tdm::field_as_int(*q, "jobid"), Tdm::field_as_string(*q, "jobname"),
                           Tdm::field_as_string(*q, "servername"), Tdm::field_as_string(*q, "dbname"),
                           Tdm::field_as_string(*q, "tablename"), Tdm::field_as_string(*q, "backupname"),
                           Tdm::field_as_int(*q, "backuplevel"), Tdm::field_as_int(*q, "backup_format"),
                           Tdm::field_as_int(*q, "isok"), Tdm::field_as_int(*q, "jobtype"),
                           Tdm::field_as_int(*q, "outputfiletype")});
        return out;
    }
    QString text(int row, int column) { return page->Item(row)->text(column); }

    // Declared before page, so page is destroyed first.
    TempDir dir;
    std::unique_ptr<Tfimportbackup> page;
};

TEST_F(ImportPage, ListsChosenFilesWithWhatTheirNamesTell)
{
    EXPECT_EQ(child<QLabel>(page.get(), "lbdir")->text(), "No selection");
    EXPECT_EQ(child<QComboBox>(page.get(), "cmbserver")->count(), 2);
    EXPECT_EQ(child<QComboBox>(page.get(), "cmbserver")->currentIndex(), -1);
    EXPECT_FALSE(child<QWidget>(page.get(), "gbnew")->isEnabled());

    const std::string good = file("[srv][shop][2024_01_01_00_00_00].sql", "0123456789");
    const std::string table = file("[srv][shop][orders][2024_01_01].sql.gz");
    const std::string bad = file("notes.txt");
    add({QString::fromStdString(good), QString::fromStdString(table), QString::fromStdString(bad)});
    ASSERT_EQ(page->ItemCount(), 3);
    // Columns: name, level, server, database, table, size (10 bytes for "0123456789"), whether it
    // is already in the catalogue, and message.
    const std::vector<QString> first = {
        "[srv][shop][2024_01_01_00_00_00].sql", "Database", "srv", "shop", "", "10", "No", ""};
    for (int c = 0; c < 8; ++c) EXPECT_EQ(text(0, c), first[c]) << c;
    EXPECT_EQ(text(1, 1), "Table");
    EXPECT_EQ(text(1, 4), "orders");
    EXPECT_EQ(text(2, 1), "Unknow");
    EXPECT_EQ(text(2, 7).toStdString(), kNameRule + kUnknownFormat);
    EXPECT_EQ(page->Item(2)->foreground(0).color(), QColor(Qt::red));
    EXPECT_NE(page->Item(0)->foreground(0).color(), QColor(Qt::red));

    auto* lvbackup = child<QTreeWidget>(page.get(), "lvbackup");
    // An error row turns the title to "Error : " and shows its message; a good row shows its
    // folder with a trailing slash.
    click_item(lvbackup, page->Item(2));
    EXPECT_EQ(child<QLabel>(page.get(), "lbdirtitle")->text(), "Error : ");
    EXPECT_EQ(child<QLabel>(page.get(), "lbdir")->text().toStdString(), kNameRule + kUnknownFormat);
    click_item(lvbackup, page->Item(0));
    EXPECT_EQ(child<QLabel>(page.get(), "lbdirtitle")->text(), "Directory : ");
    EXPECT_EQ(child<QLabel>(page.get(), "lbdir")->text().toStdString(), dir.path() + "/");

    // A ticked file with a name problem blocks the import.
    tick(2);
    import();
    EXPECT_EQ(dialogs.last_text(), "Please correct backup information that has error.");
    EXPECT_TRUE(rows().empty());

    // Toggle inverts every box; Remove takes the ticked ones after a Yes.
    QTest::mouseClick(child<QLabel>(page.get(), "lnktoggle"), Qt::LeftButton);
    // Toggle inverted the previous state, in which only row 2 was ticked.
    EXPECT_EQ(page->Item(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(page->Item(2)->checkState(0), Qt::Unchecked);
    dialogs.answer(DialogButton::No);
    QTest::mouseClick(child<QLabel>(page.get(), "lnkremove"), Qt::LeftButton);
    EXPECT_EQ(page->ItemCount(), 3);
    dialogs.answer(DialogButton::Yes);
    QTest::mouseClick(child<QLabel>(page.get(), "lnkremove"), Qt::LeftButton);
    EXPECT_EQ(dialogs.last_text(), "Do you really want to removed selected file?");
    // Only the unticked row is left, and the removed files stay on disk.
    ASSERT_EQ(page->ItemCount(), 1);
    EXPECT_EQ(text(0, 0), "notes.txt");
    EXPECT_TRUE(std::filesystem::exists(good));
    // Two toggles return every box to unticked, so Remove finds nothing ticked and asks no
    // question.
    QTest::mouseClick(child<QLabel>(page.get(), "lnktoggle"), Qt::LeftButton);
    QTest::mouseClick(child<QLabel>(page.get(), "lnktoggle"), Qt::LeftButton);
    QTest::mouseClick(child<QLabel>(page.get(), "lnkremove"), Qt::LeftButton);
    EXPECT_EQ(dialogs.last_text(), "Please click the checkbox to select a file to be removed.");
}

TEST_F(ImportPage, ImportWritesBoundRowsOnceAndUpdatesAFileAlreadyInTheCatalogue)
{
    const std::string quoted = file("[srv][o'brien][2024_01_01].sql");
    const std::string table = file("[srv][shop][orders][2024_01_01].sql.gz");
    const std::string known = file("[srv][crm][2024_01_01].bak");
    // A row for known already exists. Import updates it in place, so it keeps the lowest id and
    // comes first, with new values and jobid -1.
    ASSERT_TRUE(dm->exec_sql("insert into tblbackups (jobid, jobname, backuplevel, jobtype, servername, dbname, "
                             "backupname, backup_format, isok) values (7, 'nightly', 0, 0, 'old', 'old', ?, 0, 0)",
                             {known}));
    add({QString::fromStdString(quoted), QString::fromStdString(table), QString::fromStdString(known)});
    // Column 6 says Yes for a file already in the catalogue.
    EXPECT_EQ(text(2, 6), "Yes");

    import();
    EXPECT_EQ(dialogs.last_text(), "Please click on check box to select a backup to be imported.");
    for (int i = 0; i < 3; ++i) tick(i);
    import();
    EXPECT_EQ(dialogs.last_text(), "Done");
    // Format codes here: .bak gives 0, .sql 1 and .sql.gz 2; the table file has level 1. The quote
    // in o'brien survives because the values are bound.
    const std::vector<Row> expected = {
        {-1, "import", "srv", "crm", "", known, 0, 0, 1, 0, 0},
        {-1, "import", "srv", "o'brien", "", quoted, 0, 1, 1, 0, 0},
        {-1, "import", "srv", "shop", "orders", table, 1, 2, 1, 0, 0},
    };
    EXPECT_EQ(rows(), expected);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(text(i, 6), "Yes");
        EXPECT_EQ(text(i, 7), "Imported");
    }
    // The file date is the creation time.
    auto q = dm->open_query("select creationtime from tblbackups where backupname=?", {quoted});
    ASSERT_TRUE(q && !q->Eof());
    // The stored value is 19 characters long.
    EXPECT_EQ(Tdm::field_as_string(*q, "creationtime").size(), 19u);

    // Importing the same files again, or the same file listed twice, adds no row.
    import();
    // The same file listed a second time, as row 3, and ticked still adds no row.
    add({QString::fromStdString(quoted)});
    tick(3);
    import();
    EXPECT_EQ(rows(), expected);
}

TEST_F(ImportPage, AFailureStopsTheImportWithoutDone)
{
    const std::string first = file("[srv][one][t].sql");
    const std::string second = file("[srv][two][t].sql");
    const std::string third = file("[srv][three][t].sql");
    // The trigger aborts the insert for database two only.
    ASSERT_TRUE(dm->exec_sql("create trigger refuse before insert on tblbackups when new.dbname='two' "
                             "begin select raise(abort, 'refused'); end"));
    add({QString::fromStdString(first), QString::fromStdString(second), QString::fromStdString(third)});
    for (int i = 0; i < 3; ++i) tick(i);
    import();
    const std::vector<std::string> texts = dialogs.texts();
    ASSERT_GE(texts.size(), 2u);
    // The first row stays written. Import stops at the second file, so the third never reaches the
    // catalogue, its column 6 stays No, and no Done is shown.
    EXPECT_EQ(texts.back(), "Failed to import backup :" + second);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Done"), 0);
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].dbname, "one");
    EXPECT_EQ(text(0, 7), "Imported");
    EXPECT_EQ(text(1, 7), "");
    EXPECT_EQ(text(2, 6), "No");
}

TEST_F(ImportPage, AServerNameTooLongForTheCatalogueIsNamedBeforeAnyRow)
{
    const std::string first = file("[srv][one][t].sql");
    const std::string server(60, 's');
    // The padded 60-character server is shown trimmed in column 2.
    const std::string second = file("[ " + server + " ][two][t].sql");
    add({QString::fromStdString(first), QString::fromStdString(second)});
    EXPECT_EQ(text(1, 2).toStdString(), server);
    for (int i = 0; i < 2; ++i) tick(i);
    import();
    EXPECT_EQ(dialogs.count(), 2u);  // the file dialog and the message
    // The length check runs before any row is written, so even the valid first file is not
    // imported.
    EXPECT_EQ(dialogs.last_text(), "Server name is too long, at most 50 characters : " + server);
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(text(0, 7), "");
}

TEST_F(ImportPage, TargetServerDatabasesAreReadOffTheWindowThread)
{
    auto* cmbserver = child<QComboBox>(page.get(), "cmbserver");
    auto* cmbdatabase = child<QComboBox>(page.get(), "cmbdatabase");
    // Choosing rbnew enables the gbnew group.
    QTest::mouseClick(child<QRadioButton>(page.get(), "rbnew"), Qt::LeftButton);
    EXPECT_TRUE(child<QWidget>(page.get(), "gbnew")->isEnabled());

    const std::string a = file("[srv][alpha][t].sql");
    const std::string b = file("[srv][beta][t].sql");
    add({QString::fromStdString(a), QString::fromStdString(b)});
    tick(0);
    tick(1);
    import();
    EXPECT_EQ(dialogs.last_text(), "Please select a server");

    // An unreachable server: its message, and the database box stays empty.
    cmbserver->setCurrentIndex(cmbserver->findText("closed"));
    // The load runs off the window thread. Import stays disabled until the load ends, which is
    // awaited for up to 15 seconds.
    page->LoadTargetDatabases("closed");
    EXPECT_FALSE(child<QPushButton>(page.get(), "btnimport")->isEnabled());
    ASSERT_TRUE(wait_until([&] { return !page->LoadingDatabases(); }, 15000));
    EXPECT_TRUE(child<QPushButton>(page.get(), "btnimport")->isEnabled());
    // rfind at position 0 makes this a prefix test.
    EXPECT_EQ(dialogs.last_text().rfind("Failed to connect to mysql server , error=", 0), 0u) << dialogs.last_text();
    EXPECT_EQ(cmbdatabase->count(), 0);

    cmbserver->setCurrentIndex(cmbserver->findText("srv"));
    page->LoadTargetDatabases("srv");
    ASSERT_TRUE(wait_until([&] { return !page->LoadingDatabases(); }, 15000));
    EXPECT_NE(cmbdatabase->findText("shop"), -1);
    // After loading, the box shows the hint text, which import treats as no database.
    EXPECT_EQ(cmbdatabase->currentText(), "Enter a new dbname or select existing one ...");
    import();
    EXPECT_EQ(dialogs.last_text(), "Please select a target database.");

    // An empty database box keeps each file's own database, under the chosen server.
    cmbdatabase->setEditText("");
    import();
    // An empty box keeps each file's own database.
    EXPECT_EQ(dialogs.last_text(), "Done");
    ASSERT_EQ(rows().size(), 2u);
    EXPECT_EQ(rows()[0].dbname, "alpha");
    EXPECT_EQ(rows()[1].dbname, "beta");

    // A chosen database puts every file there.
    cmbdatabase->setCurrentIndex(cmbdatabase->findText("shop"));
    import();
    // Importing the same files again updates their rows, so the first two rows now name shop.
    EXPECT_EQ(rows()[0].dbname, "shop");
    EXPECT_EQ(rows()[1].dbname, "shop");
}

TEST_F(ImportPage, CorrectionDialogOffersEveryFormatAndChecksBeforeClosing)
{
    TBackupInfo info;
    info.file_name = "dump.7z";
    ParseBackupFileName(info);
    Tfchangebackupinfo dialog(info);
    dialog.show();
    auto* cmbformat = child<QComboBox>(&dialog, "cmbformat");
    // All five formats are offered. 7-Zip is preselected from the parsed kind, and the level is
    // unset because the name failed.
    EXPECT_EQ(cmbformat->count(), 5);
    EXPECT_EQ(cmbformat->currentText(), "7-Zip backup (*.7z)");
    EXPECT_EQ(child<QComboBox>(&dialog, "cmblevel")->currentIndex(), -1);
    EXPECT_EQ(child<QLabel>(&dialog, "lbbackup")->text(), "dump.7z");

    QTest::keyClicks(child<QLineEdit>(&dialog, "edtserver"), "srv");
    QTest::keyClicks(child<QLineEdit>(&dialog, "edtdb"), "shop");
    QTest::mouseClick(child<QPushButton>(&dialog, "btnok"), Qt::LeftButton);
    EXPECT_EQ(dialogs.last_text(), "Please specify backup level.");
    EXPECT_TRUE(dialog.isVisible());
    // Index 1 is table level, which is why the table name is asked for next.
    child<QComboBox>(&dialog, "cmblevel")->setCurrentIndex(1);
    QTest::mouseClick(child<QPushButton>(&dialog, "btnok"), Qt::LeftButton);
    EXPECT_EQ(dialogs.last_text(), "Table name cann't be empty.");
    QTest::keyClicks(child<QLineEdit>(&dialog, "edttable"), "orders");
    QTest::mouseClick(child<QPushButton>(&dialog, "btnok"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Exactly the two messages; the third OK closed the dialog.
    EXPECT_EQ(dialogs.count(), 2u);
}

TEST_F(ImportPage, CorrectingAListedFileClearsItsError)
{
    // "shop-monday.zip" has no groups, so the row starts with an error.
    add({QString::fromStdString(file("shop-monday.zip"))});
    auto* lvbackup = child<QTreeWidget>(page.get(), "lvbackup");
    QTest::mouseClick(child<QLabel>(page.get(), "lnkcorrect"), Qt::LeftButton);
    EXPECT_EQ(dialogs.last_text(), "Please click on a backup at first.");

    click_item(lvbackup, page->Item(0));
    // Scripted before the double-click that opens the modal dialog, because its loop blocks until
    // the dialog closes.
    on_next_modal([](QDialog* dialog) {
        ASSERT_NE(qobject_cast<Tfchangebackupinfo*>(dialog), nullptr);
        child<QLineEdit>(dialog, "edtserver")->setText("srv");
        child<QLineEdit>(dialog, "edtdb")->setText(" shop ");
        // Index 0 is database level.
        child<QComboBox>(dialog, "cmblevel")->setCurrentIndex(0);
        QTest::mouseClick(child<QPushButton>(dialog, "btnok"), Qt::LeftButton);
    });
    double_click_item(lvbackup, page->Item(0));
    EXPECT_EQ(text(0, 1), "Database");
    EXPECT_EQ(text(0, 2), "srv");
    // " shop " is stored trimmed.
    EXPECT_EQ(text(0, 3), "shop");
    EXPECT_EQ(text(0, 7).toStdString(), "Corrected ! " + kNameRule);
    EXPECT_NE(page->Item(0)->foreground(0).color(), QColor(Qt::red));
    EXPECT_EQ(child<QLabel>(page.get(), "lbdirtitle")->text(), "Directory : ");
    tick(0);
    import();
    EXPECT_EQ(dialogs.last_text(), "Done");
    ASSERT_EQ(rows().size(), 1u);
    // Code 4 is zip.
    EXPECT_EQ(rows()[0].backup_format, 4);
}

// Archives that another program wrote, imported through the page, are found by
// restore jobs and give back the same tables.
TEST_F(ImportPage, ImportedArchivesAreRestoredByTheAgent)
{
    const Services& s = services();
    // A dump of shop with its routines and triggers, written by mysqldump.
    RunResult dump = run({"mysqldump", "--no-defaults", "-h" + s.mysqlHost, "-P" + std::to_string(s.mysqlPort),
                          "-u" + s.mysqlUser, "-p" + s.mysqlPassword, "--routines", "--triggers", "--", "shop"});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    const std::string sql = file("shop.sql", dump.out);
    const std::string seven = dir.file("[srv][shop][2024_01_01_00_00_00].sql.7z");
    const std::string zip = dir.file("[srv][shop][2024_01_02_00_00_00].sql.zip");
    // The 7z archive has the password key; -mhe=off leaves the file names unencrypted. The same
    // password is passed to each restore job below.
    RunResult r = run({"7z", "a", "-bd", "-pkey", "-mhe=off", seven, sql});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    // -j stores the file without its folder path.
    r = run({"zip", "-j", "-q", zip, sql});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

    add({QString::fromStdString(seven), QString::fromStdString(zip)});
    tick(0);
    tick(1);
    import();
    ASSERT_EQ(dialogs.last_text(), "Done");
    const std::vector<Row> imported = rows();
    ASSERT_EQ(imported.size(), 2u);
    EXPECT_EQ(imported[0].backup_format, backup_format_code(TBackupFormat::SevenZip));
    EXPECT_EQ(imported[1].backup_format, backup_format_code(TBackupFormat::Zip));

    // The source checksums that each restored copy must match.
    const std::string source = checksums("shop");
    std::vector<std::string> targets;
    auto q = dm->open_query("select id from tblbackups order by id");
    std::vector<int> ids;
    for (; q && !q->Eof(); q->Next()) ids.push_back(Tdm::field_as_int(*q, "id"));
    // For each imported row, in id order (the 7z archive first), a restore job into a new,
    // uniquely named database.
    for (int id : ids) {
        targets.push_back(uniqueName("imported"));
        TRestoreXmlItem item;
        item.servername = "srv";
        item.dbname = "shop";
        item.target_server = "srv";
        item.target_dbname = targets.back();
        item.overwrite = 1;
        item.backup_selection = 1;
        // The item points at the imported row by its id.
        item.backup_id = id;
        // A job of type 1 with no schedule. Its password list holds key followed by CRLF.
        ASSERT_TRUE(dm->exec_sql("insert into tbljob (jobname, jobtype, resbackups, descryptpwdlist, use_schedule) "
                                 "values (?, 1, ?, ?, 0)",
                                 {"restore " + std::to_string(id), restore_xml_text({item}), "key\r\n"}));
        const int64_t job = dm->LastInsertId();
        // Runs the real HalvoraRunner on this one job.
        RunResult agent = run({binDir() + "/HalvoraRunner", "jobid=" + std::to_string(job)});
        EXPECT_EQ(agent.exitCode, 0) << agent.err;
        auto state = dm->open_query("select lastrunstate from tbljob where id=?", {job});
        ASSERT_TRUE(state && !state->Eof());
        EXPECT_EQ(Tdm::field_as_int(*state, "lastrunstate"), JOB_STATE_SUCCEEDED) << id;
        EXPECT_EQ(checksums(targets.back()), source) << id;
    }
    // Drops every restored database.
    for (const std::string& target : targets) mysqlExec("DROP DATABASE IF EXISTS " + quoted(target));
}

}  // namespace
