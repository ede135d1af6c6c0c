// The synchronisation job editor, offscreen over a real catalogue and the
// fixture's MariaDB as the source server: a new job made through the controls,
// editing and copying a stored job, the same-server rule, stored selections that
// no longer fit, and a source server that cannot be reached.
#include <QCheckBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>

#include "catalog/settings_xml.h"
#include "manager/base/manager_texts.h"
#include "sync_editor_fixture.h"

namespace {

using namespace halvora::test;

// Fixture that registers two catalogue servers, src and dst, through add_fixture_server; the tests
// pick databases such as shop and empty_db under src.
class SyncEditor : public SyncEditorTest {
protected:
    SyncEditor()
    {
        add_fixture_server("src");
        add_fixture_server("dst");
    }
    // A stored job of shop (whole, as shop_copy) and empty_db (whole) from src to dst.
    int store_job(const std::string& name, const std::string& selection_xml)
    {
        // The row's servername and databases columns are fixed at src and [src->shop] whatever the
        // selection says; only resbackups carries `selection_xml`. Many values differ from what a
        // new job saves (see the column table in NewJobFromTheTreeSavesEveryColumn), so a loaded
        // editor shows the stored values.
        EXPECT_TRUE(dm->exec_sql(
            "insert into tbljob (jobtype, jobname, description, resbackups, servername, databases, isexclude, "
            "usefilter, filters, contenttype, defcharset, syncmode, backuppath, backup_format, namerule, "
            "backupoptions, iscompress, compresslevel, encryptbackup, encrytionkey, use_schedule, schedule, "
            "purebackup, expiredperiod, periodunit, extra_options, useemail, mailto, mailcc, mailsubject, "
            "mailattachlog, mailserverid) values (2, ?, 'desc', ?, 'src', '[src->shop]', 0, 0, 'x*', 1, "
            "'utf-8 unicode              ', 0, '/srv/sync', 4, '1[database]', '17412 8 4096', 1, 0, 1, 'key', 0, "
            "'', 1, 9, 1, '--quick', 0, '', '', 'subj', 0, 0)",
            {name, selection_xml}));
        // Returns the id of the row just inserted.
        return last_job_id();
    }
    static std::string selection(const std::string& source, const std::string& target, const std::string& items)
    {
        // The target name is inserted verbatim, so a caller can pass "DST" in upper case;
        // overwrite and version are always 1.
        return "<?xml version=\"1.0\"?><sync><server><name>" + source + "</name></server><target><name>" + target +
               "</name></target><overwrite><value>1</value></overwrite><version><value>1</value></version>"
               "<selection>" +
               items + "</selection></sync>";
    }
    static std::string db_item(const std::string& db, const std::string& target)
    {
        // One whole-database item at backup level 0, with a target name and no table name.
        return "<sync_x><backuplevel>0</backuplevel><dbname>" + db + "</dbname><target_dbname>" + target +
               "</target_dbname></sync_x>";
    }
};

TEST_F(SyncEditor, NewJobShowsTheDefaultsInTheTabsOrder)
{
    // Id 0 opens a new job; the second argument is the copy flag, which turns a loaded job into a
    // new row named Copy_of_.
    Tfsyncedit editor(0, false);
    QTabWidget* pc = child<QTabWidget>(&editor, "pc");
    QStringList tabs;
    for (int i = 0; i < pc->count(); ++i) tabs << pc->tabText(i);
    // "&&" is Qt's escape for a literal ampersand in tab text; the tab displays a single "&".
    EXPECT_EQ(tabs, (QStringList{"General", "Source && Destination", "Sync Settings", "Backup", "Options",
                                 "Compress && Encrypt", "Schedule", "Notify", "Other"}));
    EXPECT_EQ(editor.windowTitle(), "Synchronization Job Edit");
    EXPECT_EQ(child<QLineEdit>(&editor, "edtjobname")->text(), "New Job");
    QComboBox* source = child<QComboBox>(&editor, "cmbsource");
    // Servers are listed in name order, so dst comes before src; nothing is chosen, and the
    // placeholder text shows instead.
    EXPECT_EQ(source->count(), 2);
    EXPECT_EQ(source->itemText(0), "dst");  // in name order
    EXPECT_EQ(source->currentIndex(), -1);
    EXPECT_EQ(source->placeholderText(), "Please select ...");
    EXPECT_EQ(child<QComboBox>(&editor, "cmbtarget")->currentIndex(), -1);
    QTreeWidget* tv = child<TCheckTreeView>(&editor, "tv");
    ASSERT_EQ(tv->topLevelItemCount(), 1);
    EXPECT_EQ(tv->topLevelItem(0)->text(0), "No server is selected.");
    // The placeholder node carries no check state, so StateIndex gives -1.
    EXPECT_EQ(StateIndex(tv->topLevelItem(0)), -1);
    QComboBox* selection = child<QComboBox>(&editor, "cmbselection");
    EXPECT_EQ(selection->currentIndex(), 0);
    EXPECT_EQ(selection->toolTip(), "Include : Synchronize selected database ");
    EXPECT_TRUE(child<QRadioButton>(&editor, "rbtree")->isChecked());
    // The editor shows the default filter lines joined by \n; the saved column joins them with
    // \r\n.
    EXPECT_EQ(child<QPlainTextEdit>(&editor, "mmfilter")->toPlainText(), "*exampledb\n*dbname.table*");
    EXPECT_EQ(child<QComboBox>(&editor, "cmbbackuptype")->currentIndex(), 2);
    QComboBox* charset = child<QComboBox>(&editor, "cmbcharset");
    EXPECT_EQ(charset->count(), 37);
    EXPECT_EQ(charset->currentText(), "<Default>");
    EXPECT_TRUE(child<QRadioButton>(&editor, "syncmode1")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(&editor, "rb7z")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(&editor, "rbmedium")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(&editor, "rbemailnotifynever")->isChecked());
    EXPECT_FALSE(child<QGroupBox>(&editor, "gbmailsettings")->isEnabled());
    EXPECT_FALSE(child<QComboBox>(&editor, "cmbmail")->isEnabled());
    EXPECT_EQ(child<QComboBox>(&editor, "cmbmail")->itemText(0), "< Please selecte ... ... >");
    EXPECT_EQ(child<QLineEdit>(&editor, "edtmailsubject")->text(), "<default>");
    EXPECT_EQ(child<QSpinBox>(&editor, "udexpiredperiod")->value(), 60);
    EXPECT_EQ(child<QComboBox>(&editor, "cmbexpireunit")->currentIndex(), 2);
    EXPECT_TRUE(child<QPushButton>(&editor, "btnok")->isEnabled());

    // Notification other than "Never" opens the mail settings; filter mode closes the target names.
    child<QRadioButton>(&editor, "rbemailnotifyfails")->click();
    EXPECT_TRUE(child<QGroupBox>(&editor, "gbmailsettings")->isEnabled());
    // setChecked, not a click, is enough, because the group's enabled state follows the radio's
    // toggle.
    child<QRadioButton>(&editor, "rbfilter")->setChecked(true);
    EXPECT_FALSE(child<QGroupBox>(&editor, "gbtargetdb")->isEnabled());
    child<QRadioButton>(&editor, "rbtree")->setChecked(true);
    EXPECT_TRUE(child<QGroupBox>(&editor, "gbtargetdb")->isEnabled());
    // choose picks an entry by its text; Exclude also disables the target names, and the tooltip
    // follows the selection.
    choose(selection, "Exclude :  Synchronize all databases exception selected one(s)");
    EXPECT_FALSE(child<QGroupBox>(&editor, "gbtargetdb")->isEnabled());
    EXPECT_EQ(selection->toolTip(), "Exclude :  Synchronize all databases exception selected one(s)");
}

TEST_F(SyncEditor, NewJobFromTheTreeSavesEveryColumn)
{
    Tfsyncedit editor(0, false);
    // The source tab is shown before any clicks on nodes in its tree.
    show_source_tab(editor);
    child<QLineEdit>(&editor, "edtjobname")->setText("mirror");
    choose_source(editor, "src");
    // Connecting to src raises no dialog, and the tree's root node becomes the server's name.
    EXPECT_TRUE(dialogs.texts().empty());
    EXPECT_EQ(child<TCheckTreeView>(&editor, "tv")->topLevelItem(0)->text(0), "src");

    // The box click checks shop and the node click selects it, so the overwrite box and the target
    // name then refer to shop.
    click_box(editor, node(editor, "shop"));
    click_node(editor, node(editor, "shop"));
    child<QCheckBox>(&editor, "ckboverwrite")->setChecked(true);
    // The box shows each node's own flag; the one it shows at OK is the job's.
    click_box(editor, node(editor, "broken_view", "base"));
    EXPECT_FALSE(child<QCheckBox>(&editor, "ckboverwrite")->isChecked());
    click_node(editor, node(editor, "shop"));
    // Selecting shop again shows the flag that was set for it.
    EXPECT_TRUE(child<QCheckBox>(&editor, "ckboverwrite")->isChecked());
    // Only shop gets a typed target name; broken_view.base keeps its source name.
    type_target(editor, "shop_copy");
    choose(child<QComboBox>(&editor, "cmbtarget"), "dst");
    click_ok(editor);

    // ASSERT, so the row and XML are not read after a rejected save.
    ASSERT_EQ(dialogs.texts(), std::vector<std::string>{});
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    const auto values = job_row(last_job_id());
    TSyncSettings expected;
    std::string error;
    // resbackups is parsed back into settings; its items come out as broken_view then shop, the
    // same order as the databases column.
    ASSERT_TRUE(read_sync_xml(values.at("resbackups"), expected, error)) << error;
    EXPECT_EQ(expected.version, 1);
    EXPECT_EQ(expected.source_server, "src");
    EXPECT_EQ(expected.target_server, "dst");
    EXPECT_EQ(expected.overwrite, 1);
    ASSERT_EQ(expected.items.size(), 2u);
    EXPECT_EQ(expected.items[0].dbname, "broken_view");
    EXPECT_EQ(expected.items[0].tablename, "base");
    // An item with no typed target name keeps its source database name.
    EXPECT_EQ(expected.items[0].target_dbname, "broken_view");
    EXPECT_EQ(expected.items[1].dbname, "shop");
    EXPECT_EQ(expected.items[1].target_dbname, "shop_copy");
    // Every other column is compared as text. databases lists the checked nodes as [server->db] or
    // [server->db->table], joined by commas.
    const std::map<std::string, std::string> columns = {
        {"jobtype", "2"},
        {"jobname", "mirror"},
        {"description", ""},
        {"isexclude", "0"},
        {"usefilter", "0"},
        {"filters", "*exampledb\r\n*dbname.table*"},
        {"servername", "src"},
        {"databases", "[src->broken_view->base],[src->shop]"},
        {"contenttype", "2"},
        {"defcharset", "<Default>"},
        {"syncmode", "1"},
        {"backuppath", ""},
        {"backup_format", "3"},
        {"namerule", "0[server]_[database]_[table]_[datetime]"},
        {"backupoptions", "17412 8 4096"},
        {"iscompress", "0"},
        {"compresslevel", "1"},
        {"encryptbackup", "0"},
        {"encrytionkey", ""},
        {"use_schedule", "0"},
        {"nextruntime", ""},
        {"purebackup", "0"},
        {"expiredperiod", "60"},
        {"periodunit", "2"},
        {"extra_options", ""},
        {"useemail", "0"},
        {"mailto", ""},
        {"mailcc", ""},
        {"mailsubject", "<default>"},
        {"mailattachlog", "0"},
        {"mailserverid", "0"},
        {"lastruntime", ""},
    };
    for (const auto& [column, value] : columns) EXPECT_EQ(values.at(column), value) << column;
    // The default schedule holds the current date and time, so only its presence is checked.
    EXPECT_FALSE(values.at("schedule").empty());
}

TEST_F(SyncEditor, OneServerNeedsOtherDatabaseNamesAndNoFilter)
{
    Tfsyncedit editor(0, false);
    show_source_tab(editor);
    choose_source(editor, "src");
    // Source and target are the same server.
    choose(child<QComboBox>(&editor, "cmbtarget"), "src");
    click_box(editor, node(editor, "empty_db"));
    // empty_db keeps its own name on the same server, so OK is refused with a dialog.
    click_ok(editor);
    EXPECT_EQ(dialogs.texts(),
              (std::vector<std::string>{"Database empty_db should has different target server or database"}));

    dialogs.clear();
    click_node(editor, node(editor, "empty_db"));
    // The database now has a new name, but filter mode on one server brings a different refusal;
    // nothing is stored and the dialog stays open.
    type_target(editor, "empty_db_2");
    child<QRadioButton>(&editor, "rbfilter")->setChecked(true);
    click_ok(editor);
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"Source and target server can't be the same server."}));
    EXPECT_EQ(job_count(), 0);
    EXPECT_NE(editor.result(), QDialog::Accepted);

    dialogs.clear();
    // Back in tree mode with the new name, the save goes through; databases still lists the source
    // name.
    child<QRadioButton>(&editor, "rbtree")->setChecked(true);
    click_ok(editor);
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{});
    EXPECT_EQ(job_row(last_job_id()).at("databases"), "[src->empty_db]");
}

TEST_F(SyncEditor, ATargetNameTypedForANodeUncheckedBeforeLeavingItIsDropped)
{
    Tfsyncedit editor(0, false);
    show_source_tab(editor);
    choose_source(editor, "src");
    click_box(editor, node(editor, "shop"));
    click_box(editor, node(editor, "empty_db"));
    click_node(editor, node(editor, "shop"));
    type_target(editor, "kept_name");
    click_node(editor, node(editor, "empty_db"));  // shop keeps its new name
    type_target(editor, "dropped_name");
    click_box(editor, node(editor, "empty_db"));  // unchecked before another node is chosen
    click_node(editor, node(editor, "shop"));
    // shop's typed name survived the change of selection.
    EXPECT_EQ(child<QLineEdit>(&editor, "edtdb")->text(), "kept_name");
    click_box(editor, node(editor, "empty_db"));
    click_node(editor, node(editor, "empty_db"));
    // The re-checked empty_db shows its source name again, so "dropped_name" was discarded when
    // the box was unchecked.
    EXPECT_EQ(child<QLineEdit>(&editor, "edtdb")->text(), "empty_db");
    // Reset sets the edit back to the node's source name, which it already shows.
    QTest::mouseClick(child<QPushButton>(&editor, "btnreset"), Qt::LeftButton);
    EXPECT_EQ(child<QLineEdit>(&editor, "edtdb")->text(), "empty_db");

    // A table node takes a target name but no overwrite flag.
    click_node(editor, node(editor, "shop", "orders"));
    EXPECT_TRUE(child<QLineEdit>(&editor, "edtdb")->isEnabled());
    EXPECT_FALSE(child<QCheckBox>(&editor, "ckboverwrite")->isEnabled());
    // The server root node disables the target-name edit.
    click_node(editor, child<TCheckTreeView>(&editor, "tv")->topLevelItem(0));
    EXPECT_FALSE(child<QLineEdit>(&editor, "edtdb")->isEnabled());
}

TEST_F(SyncEditor, EditLoadsTheJobAndSavesOverItsRow)
{
    // The target is stored as "DST" while the catalogue has "dst".
    const int id = store_job("nightly",
                             selection("src", "DST", db_item("shop", "shop_copy") + db_item("empty_db", "e2")));
    Tfsyncedit editor(id, false);
    // Loading is deferred: the editor shows a placeholder name and keeps OK disabled until
    // load_now runs the load.
    EXPECT_EQ(child<QLineEdit>(&editor, "edtjobname")->text(), "Loading ... ...");
    EXPECT_FALSE(child<QPushButton>(&editor, "btnok")->isEnabled());
    show_source_tab(editor);
    load_now(editor);
    EXPECT_TRUE(child<QPushButton>(&editor, "btnok")->isEnabled());
    EXPECT_EQ(child<QLineEdit>(&editor, "edtjobname")->text(), "nightly");
    EXPECT_EQ(child<QComboBox>(&editor, "cmbsource")->currentText(), "src");
    // The stored target is matched without regard to case and shown with the catalogue's spelling.
    EXPECT_EQ(child<QComboBox>(&editor, "cmbtarget")->currentText(), "dst");
    EXPECT_TRUE(child<QCheckBox>(&editor, "ckboverwrite")->isChecked());
    // shop is checked down to its tables.
    EXPECT_EQ(StateIndex(node(editor, "shop")), csChecked);
    EXPECT_EQ(StateIndex(node(editor, "shop", "orders")), csChecked);
    EXPECT_EQ(StateIndex(node(editor, "empty_db")), csChecked);
    EXPECT_EQ(child<QLineEdit>(&editor, "edtdb")->text(), "e2");  // the last item applied
    // The stored lower-case charset is matched to the list entry, trailing spaces included, and
    // the entry's spelling is what gets saved back.
    EXPECT_EQ(child<QComboBox>(&editor, "cmbcharset")->currentText(), "UTF-8 Unicode              ");
    EXPECT_TRUE(child<QRadioButton>(&editor, "syncmode2")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(&editor, "rbzip")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(&editor, "rblow")->isChecked());
    EXPECT_EQ(child<QSpinBox>(&editor, "udexpiredperiod")->value(), 9);
    EXPECT_EQ(child<QComboBox>(&editor, "cmbbackuptype")->currentIndex(), 1);
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{});

    // Unchecking empty_db drops it from the databases column.
    click_box(editor, node(editor, "empty_db"));
    child<QPlainTextEdit>(&editor, "edtdesc")->setPlainText("changed");
    click_ok(editor);
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{});
    // Still one row: editing updates the job's own row in place.
    EXPECT_EQ(job_count(), 1);
    const auto values = job_row(id);
    EXPECT_EQ(values.at("description"), "changed");
    EXPECT_EQ(values.at("databases"), "[src->shop]");
    EXPECT_EQ(values.at("defcharset"), "UTF-8 Unicode              ");
    // Columns with no control changed in this test keep their stored values.
    EXPECT_EQ(values.at("encrytionkey"), "key");
    EXPECT_EQ(values.at("backup_format"), "4");
    EXPECT_EQ(values.at("namerule"), "1[database]");
    EXPECT_EQ(values.at("extra_options"), "--quick");
}

TEST_F(SyncEditor, CopySavesANewRowNamedCopyOf)
{
    const int id = store_job("nightly", selection("src", "dst", db_item("shop", "shop_copy")));
    // The copy flag loads the job but saves a new row whose name is prefixed with Copy_of_.
    Tfsyncedit editor(id, true);
    load_now(editor);
    EXPECT_EQ(child<QLineEdit>(&editor, "edtjobname")->text(), "Copy_of_nightly");
    click_ok(editor);
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{});
    EXPECT_EQ(job_count(), 2);
    EXPECT_EQ(job_row(last_job_id()).at("jobname"), "Copy_of_nightly");
    EXPECT_EQ(job_row(last_job_id()).at("databases"), "[src->shop]");
    // The copy keeps the stored selection XML, target names included.
    EXPECT_NE(job_row(last_job_id()).at("resbackups").find("<target_dbname>shop_copy</target_dbname>"),
              std::string::npos);

    // A second copy meets the first under the same name.
    Tfsyncedit again(id, true);
    load_now(again);
    click_ok(again);
    // The clash is reported in a dialog, and no third row is written.
    EXPECT_EQ(dialogs.last_text(), "Job name : Copy_of_nightly has been taken.");
    EXPECT_EQ(job_count(), 2);
}

TEST_F(SyncEditor, StoredItemsTheServerLacksAreReportedAndTheRestApplied)
{
    // A database that src lacks and a target server that is not in the catalogue.
    const int id = store_job("j", selection("src", "gone_target", db_item("no_such_db", "x") + db_item("shop", "s2")));
    Tfsyncedit editor(id, false);
    load_now(editor);
    // Both problems are reported, the database first. shop is still applied, and the target is
    // left unselected.
    EXPECT_EQ(dialogs.texts(),
              (std::vector<std::string>{"Database dose not exist any more . (Server : src , Database : no_such_db",
                                        "Target server : gone_target has been renamed or deleted."}));
    EXPECT_EQ(StateIndex(node(editor, "shop")), csChecked);
    EXPECT_EQ(child<QComboBox>(&editor, "cmbtarget")->currentIndex(), -1);
}

TEST_F(SyncEditor, ADeletedSourceServerLeavesTheRestUntouched)
{
    const int id = store_job("j", selection("gone", "dst", db_item("shop", "s2")));
    Tfsyncedit editor(id, false);
    load_now(editor);
    // With the source gone nothing else is applied: no target, no overwrite flag although the XML
    // stores 1, and the tree keeps its placeholder.
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"Server : gone has been renamed or deleted."}));
    EXPECT_EQ(child<QComboBox>(&editor, "cmbtarget")->currentIndex(), -1);
    EXPECT_FALSE(child<QCheckBox>(&editor, "ckboverwrite")->isChecked());
    EXPECT_EQ(child<TCheckTreeView>(&editor, "tv")->topLevelItem(0)->text(0), "No server is selected.");
}

TEST_F(SyncEditor, UnreadableSettingsNeverLetOkSaveOverTheRow)
{
    // Truncated resbackups XML.
    const int id = store_job("j", "<sync><server><name>src</name>");
    const auto before = job_row(id);
    Tfsyncedit editor(id, false);
    load_now(editor);
    ASSERT_EQ(dialogs.count(), 1u);
    // rfind(..., 0) == 0 is a starts-with test; the parser's error text follows the prefix.
    EXPECT_EQ(dialogs.last_text().rfind("The synchronization settings of this job cannot be read : ", 0), 0u);
    // OK is disabled, and the click below leaves the row exactly as stored.
    EXPECT_FALSE(child<QPushButton>(&editor, "btnok")->isEnabled());
    click_ok(editor);
    EXPECT_EQ(job_row(id), before);
}

TEST_F(SyncEditor, AnUnreachableSourceKeepsTheStoredSelection)
{
    // A server on a port that refuses connections.
    add_server("down", closedPort(), "u", "p");
    const std::string stored = selection("down", "dst", db_item("shop", "shop_copy"));
    const int id = store_job("j", stored);
    Tfsyncedit editor(id, false);
    load_now(editor);
    ASSERT_EQ(dialogs.count(), 1u);
    // One dialog for the failed connection; the tree root names the server, and the stored target
    // is still applied.
    EXPECT_EQ(dialogs.last_text().rfind("Failed to connect to mysql server , error=", 0), 0u);
    EXPECT_EQ(child<TCheckTreeView>(&editor, "tv")->topLevelItem(0)->text(0),
              "Failed to connect to mysql server : down");
    EXPECT_EQ(child<QComboBox>(&editor, "cmbtarget")->currentText(), "dst");

    child<QPlainTextEdit>(&editor, "edtdesc")->setPlainText("edited while the source was down");
    // Saving while the source is down raises no new dialog and keeps the stored items, the
    // overwrite flag and a databases column built from the stored selection.
    click_ok(editor);
    EXPECT_EQ(dialogs.count(), 1u);
    const auto values = job_row(id);
    EXPECT_EQ(values.at("description"), "edited while the source was down");
    TSyncSettings saved;
    std::string error;
    ASSERT_TRUE(read_sync_xml(values.at("resbackups"), saved, error));
    ASSERT_EQ(saved.items.size(), 1u);
    EXPECT_EQ(saved.items[0].dbname, "shop");
    EXPECT_EQ(saved.items[0].target_dbname, "shop_copy");
    EXPECT_EQ(saved.overwrite, 1);
    EXPECT_EQ(values.at("databases"), "[down->shop]");
}

TEST_F(SyncEditor, CancelStillKeepsTheFolderAndRecipientHistories)
{
    {
        Tfsyncedit editor(0, false);
        // Both are editable combos whose typed text is written to history files.
        child<QComboBox>(&editor, "edtbackuppath")->setEditText("/srv/sync-copies");
        child<QComboBox>(&editor, "edtmailto")->setEditText("ops@example.test");
        // Cancel still writes both histories, each line ending in CRLF, and the next editor lists
        // the saved path first.
        QTest::mouseClick(child<QPushButton>(&editor, "btncancel"), Qt::LeftButton);
        EXPECT_EQ(editor.result(), QDialog::Rejected);
    }
    EXPECT_EQ(readFile(data.dataFolder() + "dirs.txt"), "/srv/sync-copies\r\n");
    EXPECT_EQ(readFile(data.dataFolder() + "emailto.txt"), "ops@example.test\r\n");
    Tfsyncedit next(0, false);
    EXPECT_EQ(child<QComboBox>(&next, "edtbackuppath")->itemText(0), "/srv/sync-copies");
}

}  // namespace
