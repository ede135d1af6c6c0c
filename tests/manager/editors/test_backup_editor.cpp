// The backup job editor offscreen over a real catalogue and the fixture's MariaDB
// server: new, edited and copied jobs compared with the row they save, the checks
// of OK in their order, and the faults it must not have (a failed load never saves,
// a vanished row is no success, a failed save keeps the dialog open).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <cstdio>
#include <map>

#include "manager/editors/backup_editor.h"
#include "manager/editors/check_tree_view.h"
#include "manager/editors/widget_mysqldbs.h"
#include "support/window_fixture.h"

namespace {

using namespace halvora::test;
using Row = std::map<std::string, std::string>;

// Every test starts with one server row, db01, pointing at the fixture's MariaDB server, so the
// editor's server list and database tree are real.
class BackupEditorTest : public WindowTest {
protected:
    BackupEditorTest()
    {
        // No pause whenever the catalogue is reopened during these tests.
        module->reopen_delay_ms = 0;
        const Services& s = services();
        dm->exec_sql(
            "insert into tblserver (servername, dbhost, port, dbuser, dbpwd, sslconn) values (?, ?, ?, ?, ?, 0)",
            {"db01", s.mysqlHost, s.mysqlPort, s.mysqlUser, s.mysqlPassword});
    }

    // The editor of a job (0: a new one), loaded and with its server's tree read.
    std::unique_ptr<Tfbackupedit> open(int id = 0, bool copy = false)
    {
        // id 0 opens a new job. With copy set, the job of that id is loaded as a copy.
        auto editor = std::make_unique<Tfbackupedit>(id, copy);
        // The editor loads from a timer; at 0 it fires as soon as events are processed.
        shorten_timer(editor.get(), "loadtimer", 0);
        // EXPECT rather than ASSERT, since ASSERT can only return from a void function. A failed
        // wait still returns the editor.
        EXPECT_TRUE(wait_until([&] { return editor->JobLoaded() && !busy(*editor); }));
        return editor;
    }
    static bool busy(Tfbackupedit& editor) { return child<TWidgetMySQLDB>(&editor, "widgetmysqldb")->Busy(); }

    static void choose_server(Tfbackupedit& editor, const QString& name)
    {
        // setCurrentIndex alone does not emit activated, which Qt sends only on user action, so
        // the signal is emitted by hand to run the editor's handler.
        auto* combo = child<QComboBox>(&editor, "cmbserver");
        const int index = combo->findText(name);
        ASSERT_GE(index, 0);
        combo->setCurrentIndex(index);
        emit combo->activated(index);
        // Done when the chosen server's tree has been read and OK is enabled again.
        ASSERT_TRUE(wait_until([&] { return !busy(editor) && child<QPushButton>(&editor, "btnok")->isEnabled(); }));
    }
    static void check_database(Tfbackupedit& editor, const QString& name, TCheckState state = csChecked)
    {
        auto* tree = child<TCheckTreeView>(&editor, "tvdatabases");
        // A recursive, exact search finds the name at any depth, and the first match is used.
        const QList<QTreeWidgetItem*> nodes = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_FALSE(nodes.isEmpty()) << name.toStdString();
        tree->ChangeNodeState(nodes.first(), state);
    }
    static void type(Tfbackupedit& editor, const char* name, const QString& text)
    {
        auto* edit = child<QLineEdit>(&editor, name);
        edit->clear();
        // The field is cleared and then filled with typed keys, so the editor gets the same edit
        // signals as from a user.
        QTest::keyClicks(edit, text);
    }
    static void set_combo_text(Tfbackupedit& editor, const char* name, const QString& text)
    {
        // Sets the text of an editable combo box without choosing an item, as for the path and the
        // recipients.
        child<QComboBox>(&editor, name)->setEditText(text);
    }
    // A job that passes every check: a name, the server, shop checked, a path.
    void fill_valid(Tfbackupedit& editor, const QString& name = "nightly")
    {
        // Each step satisfies one check of OK. The path is the fixture's own folder, which is
        // absolute, so the relative-path check passes too.
        type(editor, "edtjobname", name);
        choose_server(editor, "db01");
        check_database(editor, "shop");
        set_combo_text(editor, "edtbackuppath", QString::fromStdString(backups.path()));
    }
    void ok(Tfbackupedit& editor) { QTest::mouseClick(child<QPushButton>(&editor, "btnok"), Qt::LeftButton); }

    Row job_row(int id)
    {
        // Maps each column name to its value as text. The map is empty when the query fails or no
        // row has that id, so a missing row fails any comparison with a filled row.
        Row row;
        auto q = dm->open_query("select * from tbljob where id=?", {id});
        for (int i = 0; q && !q->Eof() && i < q->FieldCount(); ++i) row[q->FieldName(i)] = q->Field(i).AsString();
        return row;
    }
    int job_count()
    {
        auto q = dm->open_query("select count(*) from tbljob");
        // -1 when the query fails, so a failure never passes for a count.
        return q ? q->Field(0).AsInteger() : -1;
    }
    int last_job_id()
    {
        auto q = dm->open_query("select max(id) from tbljob");
        return q ? q->Field(0).AsInteger() : 0;
    }
    // Tests remove this file before a save to show that the save writes it again.
    std::string notice() const { return data.dataFolder() + "Schedule/schedule.ntf"; }

    // A real folder for backuppath, separate for each test.
    TempDir backups;
};

TEST_F(BackupEditorTest, ANewJobSavesThePartsDefaults)
{
    auto editor = open();
    EXPECT_EQ(editor->windowTitle(), "Backup Job Edit");
    EXPECT_EQ(child<QLineEdit>(editor.get(), "edtjobname")->text(), "New backup");
    fill_valid(*editor);
    ok(*editor);
    EXPECT_EQ(editor->result(), QDialog::Accepted);
    EXPECT_EQ(dialogs.count(), 0u) << dialogs.last_text();
    ASSERT_EQ(job_count(), 1);
    Row row = job_row(last_job_id());
    const std::string schedule = row["schedule"];
    // Only parts of the schedule text are checked. id and schedule are then erased so that every
    // other column compares exactly.
    EXPECT_NE(schedule.find("<type>2</type>"), std::string::npos) << schedule;
    EXPECT_NE(schedule.find("<weekdays>2345671</weekdays>"), std::string::npos) << schedule;
    for (const char* column : {"id", "schedule"}) row.erase(column);
    // Every column of tbljob is listed, so a column added to the catalogue without an entry here
    // fails the comparison.
    const Row expected = {
        {"jobtype", "0"},
        {"jobname", "nightly"},
        {"description", ""},
        {"namerule", "0[server]_[database]_[table]_[datetime]"},
        {"servername", "db01"},
        {"isexclude", "0"},
        {"usefilter", "0"},
        {"filters", "*example_db\r\n*dbname.table*"},
        {"databases", "shop\r\n"},
        {"backuppath", backups.path()},
        {"contenttype", "2"},
        {"defcharset", "<Default>"},
        {"outputfiletype", "0"},
        {"backup_format", "3"},
        {"tablelevel", "0"},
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
        {"lastrunstate", ""},
        {"keepsyncbackup", ""},
        {"communicationbuffer", ""},
        {"maxrows", ""},
        {"descryptpwdlist", ""},
        {"resbackups", ""},
        {"syncmode", ""},
    };
    EXPECT_EQ(row, expected);
    // The save wrote the notice.
    EXPECT_EQ(readFile(notice()).rfind("Schedule changed on: ", 0), 0u);
}

TEST_F(BackupEditorTest, AnEditedJobShowsAndSavesEveryTab)
{
    // Setting 77 is the only mail setting, so item 1 of cmbmail, after the prompt in item 0, saves
    // 77 as mailserverid.
    dm->exec_sql(
        "insert into mailsettings (id, setting_alias, mailserver, mailport) values (77, 'office', 'smtp', 25)");
    auto editor = open();
    fill_valid(*editor, "everything");
    // empty_db is checked besides shop, and the saved list reads empty_db then shop, each ending
    // in CRLF.
    check_database(*editor, "empty_db");
    // Line breaks given as \n are stored as CRLF, as the expected description shows.
    child<QPlainTextEdit>(editor.get(), "edtdesc")->setPlainText("two\nlines");
    child<QComboBox>(editor.get(), "cmbselection")->setCurrentIndex(1);
    child<QComboBox>(editor.get(), "cmbbackuptype")->setCurrentIndex(0);
    child<QComboBox>(editor.get(), "cmbcharset")->setCurrentIndex(22);  // "UTF-8 Unicode" with its blanks
    child<QRadioButton>(editor.get(), "rboutput2")->setChecked(true);
    child<QRadioButton>(editor.get(), "rbzip")->setChecked(true);
    child<QCheckBox>(editor.get(), "ckbtablelevel")->setChecked(true);
    child<QCheckBox>(editor.get(), "ckboption0")->setChecked(true);
    child<QCheckBox>(editor.get(), "ckbcompress")->setChecked(true);
    child<QRadioButton>(editor.get(), "rbhigh")->setChecked(true);
    child<QCheckBox>(editor.get(), "ckbencrypt")->setChecked(true);
    // The quotes in the password are stored in encrytionkey exactly as typed.
    type(*editor, "edtpwd", "p'w \"x\"");
    type(*editor, "edtconfirm", "p'w \"x\"");
    child<QRadioButton>(editor.get(), "rbemailnotifyalways")->setChecked(true);
    child<QComboBox>(editor.get(), "cmbmail")->setCurrentIndex(1);
    set_combo_text(*editor, "edtmailto", "ops@example.org");
    set_combo_text(*editor, "edtmailcc", "boss@example.org");
    type(*editor, "edtmailsubject", "Backup of shop");
    child<QCheckBox>(editor.get(), "ckbattachedlog")->setChecked(true);
    child<QPlainTextEdit>(editor.get(), "mmextra")->setPlainText("--single-transaction\n--skip-lock-tables");
    child<QCheckBox>(editor.get(), "ckbdeleteold")->setChecked(true);
    child<QSpinBox>(editor.get(), "udexpiredperiod")->setValue(7);
    child<QComboBox>(editor.get(), "cmbexpireunit")->setCurrentIndex(3);
    ok(*editor);
    ASSERT_EQ(editor->result(), QDialog::Accepted) << dialogs.last_text();
    const int id = last_job_id();
    Row saved = job_row(id);
    const Row expected_part = {
        {"description", "two\r\nlines"},
        {"isexclude", "1"},
        {"databases", "empty_db\r\nshop\r\n"},
        {"contenttype", "0"},
        {"defcharset", "UTF-8 Unicode              "},
        {"outputfiletype", "1"},
        {"backup_format", "4"},
        {"tablelevel", "1"},
        {"backupoptions", "17413 8 4096"},
        {"iscompress", "1"},
        {"compresslevel", "2"},
        {"encryptbackup", "1"},
        {"encrytionkey", "p'w \"x\""},
        {"useemail", "1"},
        {"mailserverid", "77"},
        {"mailto", "ops@example.org"},
        {"mailcc", "boss@example.org"},
        {"mailsubject", "Backup of shop"},
        {"mailattachlog", "1"},
        {"extra_options", "--single-transaction\r\n--skip-lock-tables"},
        {"purebackup", "1"},
        {"expiredperiod", "7"},
        {"periodunit", "3"},
    };
    // Only these columns are compared here.
    for (const auto& [column, value] : expected_part) EXPECT_EQ(saved[column], value) << column;

    // Opened again and saved without a change, the row stays as it was.
    editor = open(id);
    EXPECT_EQ(child<QLineEdit>(editor.get(), "edtjobname")->text(), "everything");
    EXPECT_EQ(child<QComboBox>(editor.get(), "cmbserver")->currentText(), "db01");
    EXPECT_EQ(child<QPlainTextEdit>(editor.get(), "edtdesc")->toPlainText(), "two\nlines");
    // The notice is removed, so the unchanged save must write it again.
    std::remove(notice().c_str());
    ok(*editor);
    ASSERT_EQ(editor->result(), QDialog::Accepted) << dialogs.last_text();
    // The whole row equals what the first save stored.
    EXPECT_EQ(job_row(id), saved);
    EXPECT_EQ(job_count(), 1);
    EXPECT_TRUE(fileExists(notice())) << "the notice after every save";
}

TEST_F(BackupEditorTest, ACopyIsANewRowUnderCopyOfName)
{
    auto editor = open();
    fill_valid(*editor, "weekly");
    ok(*editor);
    const int original = last_job_id();
    const Row before = job_row(original);

    // With copy set, the job loads as a new one named Copy_of_ followed by the original's name.
    editor = open(original, true);
    auto* name = child<QLineEdit>(editor.get(), "edtjobname");
    EXPECT_EQ(name->text(), "Copy_of_weekly");
    // Keeping the original's name is refused.
    type(*editor, "edtjobname", "weekly");
    ok(*editor);
    // A single message, and the copy dialog stays open.
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Job name : weekly has been taken."});
    EXPECT_NE(editor->result(), QDialog::Accepted);
    type(*editor, "edtjobname", "Copy_of_weekly");
    std::remove(notice().c_str());
    ok(*editor);
    ASSERT_EQ(editor->result(), QDialog::Accepted) << dialogs.last_text();
    EXPECT_EQ(job_count(), 2);
    // The copy leaves the original row untouched.
    EXPECT_EQ(job_row(original), before);
    Row copy = job_row(last_job_id());
    EXPECT_EQ(copy["jobname"], "Copy_of_weekly");
    EXPECT_EQ(copy["databases"], "shop\r\n");
    EXPECT_TRUE(fileExists(notice()));
}

TEST_F(BackupEditorTest, TheFirstFailingCheckSpeaksAloneAndNothingIsWritten)
{
    // The restore job is the only row, so a job count of 1 after each case means nothing was
    // saved. Its name also serves the taken check.
    dm->exec_sql("insert into tbljob (jobname, jobtype) values ('Restore shop', 1)");
    // Mail setting 5 gives cmbmail an item 1 for the sendto breaker.
    dm->exec_sql("insert into mailsettings (id, setting_alias) values (5, 'office')");
    using Breaker = std::function<void(BackupEditorTest&, Tfbackupedit&)>;
    // Each breaker makes one check fail on a job that fill_valid made valid.
    const std::map<std::string, Breaker> breaks = {
        {"name", [](auto& t, auto& e) { t.type(e, "edtjobname", "   "); }},
        {"server", [](auto&, auto& e) { child<QComboBox>(&e, "cmbserver")->setCurrentIndex(-1); }},
        {"selection", [](auto&, auto& e) { check_database(e, "shop", csUnchecked); }},
        {"filter",
         [](auto&, auto& e) {
             child<QRadioButton>(&e, "rbfilter")->click();
             child<QPlainTextEdit>(&e, "mmfilter")->clear();
         }},
        {"path", [](auto&, auto& e) { set_combo_text(e, "edtbackuppath", "  "); }},
        {"relative path", [](auto&, auto& e) { set_combo_text(e, "edtbackuppath", "rel/dir"); }},
        {"charset", [](auto&, auto& e) { set_combo_text(e, "cmbcharset", " "); }},
        {"password",
         [](auto& t, auto& e) {
             // Encryption on with an empty password and a confirmation of x.
             child<QCheckBox>(&e, "ckbencrypt")->setChecked(true);
             t.type(e, "edtconfirm", "x");
         }},
        {"confirm",
         [](auto& t, auto& e) {
             // Password and confirmation differ only by a trailing blank, which is enough to fail.
             child<QCheckBox>(&e, "ckbencrypt")->setChecked(true);
             t.type(e, "edtpwd", "secret");
             t.type(e, "edtconfirm", "secret ");
         }},
        {"schedule",
         [](auto&, auto& e) {
             // The schedule is used with no weekday ticked.
             child<QCheckBox>(&e, "ckbuseschedule")->setChecked(true);
             for (const char* day :
                  {"ckbmonday", "ckbtuesday", "ckbwednesday", "ckbthursday", "ckbfriday", "ckbsaturday", "ckbsunday"})
                 child<QCheckBox>(&e, day)->setChecked(false);
         }},
        {"taken", [](auto& t, auto& e) { t.type(e, "edtjobname", "RESTORE shop"); }},
        {"mailserver", [](auto&, auto& e) { child<QRadioButton>(&e, "rbemailnotifyfails")->setChecked(true); }},
        {"sendto",
         [](auto&, auto& e) {
             child<QRadioButton>(&e, "rbemailnotifyalways")->setChecked(true);
             child<QComboBox>(&e, "cmbmail")->setCurrentIndex(1);
         }},
        {"options", [](auto& t, auto& e) { t.type(e, "edtbuffer", "8M"); }},
    };
    struct Case {
        std::vector<std::string> broken;
        std::string message;
    };
    // Each case breaks its own check plus a later one, and only the first one's message may
    // appear, so the pairs fix the order of the checks. With name and sendto both broken, only
    // "Job Name is required." shows.
    const std::vector<Case> cases = {
        {{"name", "sendto"}, "Job Name is required."},
        {{"server", "taken"}, "Please select a server"},
        {{"selection", "path"}, "No database is selected!"},
        {{"filter", "charset"}, "Please specify a filter to select database."},
        {{"path", "password"}, "Please specify backup path."},
        {{"relative path", "charset"}, "Please specify the backup path as a full path, starting with \"/\"."},
        {{"charset", "schedule"}, "Please select a charset"},
        {{"password", "mailserver"}, "Plese enter a valid password."},
        {{"confirm", "taken"}, "Passwords are not identical."},
        {{"schedule", "taken"}, "Please select a weekday."},
        {{"taken", "mailserver"}, "Job name : RESTORE shop has been taken."},
        {{"mailserver", "options"}, "Please select a mail server"},
        {{"sendto", "options"}, "The field \"Send to\" is empty!"},
        {{"options"}, "'8M' is not a valid integer value"},
    };
    for (const Case& c : cases) {
        auto editor = open();
        fill_valid(*editor);
        // The breakers run in the listed order on a fresh editor for each case.
        for (const std::string& b : c.broken) breaks.at(b)(*this, *editor);
        dialogs.clear();
        ok(*editor);
        ASSERT_EQ(dialogs.count(), 1u) << c.broken[0];
        // A prefix test, since a message may carry more text after the expected start.
        EXPECT_EQ(dialogs.texts()[0].rfind(c.message, 0), 0u) << c.broken[0] << ": " << dialogs.texts()[0];
        EXPECT_NE(editor->result(), QDialog::Accepted);
        EXPECT_EQ(job_count(), 1) << "only the restore job";
    }
    // No failing case wrote the notice.
    EXPECT_FALSE(fileExists(notice()));
}

TEST_F(BackupEditorTest, ARenameOntoARestoreOrSyncJobIsRefused)
{
    // A restore job and a sync job hold names that a backup job may not take.
    dm->exec_sql("insert into tbljob (jobname, jobtype) values ('Restore shop', 1), ('Sync shop', 2)");
    auto editor = open();
    fill_valid(*editor, "mine");
    ok(*editor);
    const int id = last_job_id();
    // The clash ignores case, so "sync SHOP" is refused like "Sync shop".
    for (const char* taken : {"Restore shop", "sync SHOP"}) {
        editor = open(id);
        type(*editor, "edtjobname", taken);
        dialogs.clear();
        ok(*editor);
        EXPECT_EQ(dialogs.texts(), std::vector<std::string>{std::string("Job name : ") + taken + " has been taken."});
        // The refused rename leaves the row under its old name.
        EXPECT_EQ(job_row(id)["jobname"], "mine");
    }
    // Its own name in other letters is no clash.
    editor = open(id);
    // The job's own name in another case is accepted and saved as typed.
    type(*editor, "edtjobname", "MINE");
    ok(*editor);
    EXPECT_EQ(editor->result(), QDialog::Accepted) << dialogs.last_text();
    EXPECT_EQ(job_row(id)["jobname"], "MINE");
}

TEST_F(BackupEditorTest, AJobThatCouldNotBeLoadedIsNeverSavedOver)
{
    dm->exec_sql("insert into tbljob (jobname, jobtype) values ('doomed', 0)");
    const int id = last_job_id();
    // Built without open(), so the load timer has not fired: the name shows the loading text and
    // OK stays disabled.
    auto editor = std::make_unique<Tfbackupedit>(id, false);
    EXPECT_EQ(child<QLineEdit>(editor.get(), "edtjobname")->text(), "Loading ... ...");
    EXPECT_FALSE(child<QPushButton>(editor.get(), "btnok")->isEnabled()) << "not before the job is loaded";
    // The row is deleted before the load runs, so the load finds no job.
    dm->exec_sql("delete from tbljob where id=?", {id});
    shorten_timer(editor.get(), "loadtimer", 0);
    ASSERT_TRUE(wait_until([&] { return dialogs.count() > 0; }));
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Job has been deleted."});
    EXPECT_FALSE(child<QPushButton>(editor.get(), "btnok")->isEnabled());
    // A click on the disabled OK does nothing, and no row is written.
    ok(*editor);
    EXPECT_EQ(job_count(), 0);
}

TEST_F(BackupEditorTest, AJobDeletedWhileEditedIsAnErrorAndTheDialogStays)
{
    auto editor = open();
    fill_valid(*editor, "short lived");
    ok(*editor);
    const int id = last_job_id();
    editor = open(id);
    type(*editor, "edtjobname", "renamed");
    // The row vanishes between loading and OK, and the save must not insert it again under the new
    // name.
    dm->exec_sql("delete from tbljob where id=?", {id});
    std::remove(notice().c_str());
    ok(*editor);
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Job has been deleted."});
    // The dialog stays open with the user's changes.
    EXPECT_NE(editor->result(), QDialog::Accepted);
    EXPECT_EQ(child<QLineEdit>(editor.get(), "edtjobname")->text(), "renamed");
    EXPECT_EQ(job_count(), 0);
    // A failed save writes no notice.
    EXPECT_FALSE(fileExists(notice()));
}

TEST_F(BackupEditorTest, AServerThatIsGoneIsReportedAndMustBeChosenAgain)
{
    // A job naming a server that no tblserver row has.
    dm->exec_sql("insert into tbljob (jobname, jobtype, servername, databases, backuppath, backup_format, defcharset) "
                 "values ('orphan', 0, 'gone server', 'shop\r\n', '/b', 0, '<Default>')");
    auto editor = open(last_job_id());
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Server gone server has been renamed or deleted."});
    // No server is chosen, so OK asks for one.
    EXPECT_EQ(child<QComboBox>(editor.get(), "cmbserver")->currentIndex(), -1);
    ok(*editor);
    EXPECT_EQ(dialogs.last_text(), "Please select a server");
    choose_server(*editor, "db01");
    // shop is checked again on the chosen server's tree before saving.
    check_database(*editor, "shop");
    ok(*editor);
    ASSERT_EQ(editor->result(), QDialog::Accepted) << dialogs.last_text();
    EXPECT_EQ(job_row(last_job_id())["backup_format"], "3") << "the backup set is saved as 7-Zip";
}

TEST_F(BackupEditorTest, SelectionModesAndTheSubject)
{
    // Each case sets a selection mode, followed by the four columns it must save.
    struct Case {
        std::function<void(Tfbackupedit&)> set;
        std::string databases, filters, usefilter, isexclude;
    };
    const std::vector<Case> cases = {
        // Exclude with nothing checked passes and stores an empty selection.
        {[](Tfbackupedit& e) {
             check_database(e, "shop", csUnchecked);
             child<QComboBox>(&e, "cmbselection")->setCurrentIndex(1);
         },
         "", "*example_db\r\n*dbname.table*", "0", "1"},
        // A filter memo of blanks and line breaks passes; the tree's selection is kept too.
        {[](Tfbackupedit& e) {
             child<QRadioButton>(&e, "rbfilter")->click();
             child<QPlainTextEdit>(&e, "mmfilter")->setPlainText("  \n\n");
         },
         "shop\r\n", "  \r\n\r\n", "1", "0"},
    };
    for (const Case& c : cases) {
        auto editor = open();
        // job_count makes each name unique: "mode 0" for the first case and "mode 1" for the
        // second, which is saved after it.
        fill_valid(*editor, QString("mode %1").arg(job_count()));
        c.set(*editor);
        // An empty subject is saved as <default> and written back into the field.
        child<QLineEdit>(editor.get(), "edtmailsubject")->clear();
        ok(*editor);
        ASSERT_EQ(editor->result(), QDialog::Accepted) << dialogs.last_text();
        Row row = job_row(last_job_id());
        EXPECT_EQ(row["databases"], c.databases);
        EXPECT_EQ(row["filters"], c.filters);
        EXPECT_EQ(row["usefilter"], c.usefilter);
        EXPECT_EQ(row["isexclude"], c.isexclude);
        EXPECT_EQ(row["mailsubject"], "<default>") << "also when no mail is sent";
        EXPECT_EQ(child<QLineEdit>(editor.get(), "edtmailsubject")->text(), "<default>");
    }
}

TEST_F(BackupEditorTest, TheMailSettingsFollowTheNotification)
{
    auto editor = open();
    // The group follows the radio buttons: disabled under never, enabled under fails.
    auto* settings = child<QWidget>(editor.get(), "gbmailsettings");
    EXPECT_TRUE(child<QRadioButton>(editor.get(), "rbemailnotifynever")->isChecked());
    for (const char* name : {"gbmailsettings", "cmbmail", "lbmailserver", "btnmailserver"})
        EXPECT_FALSE(child<QWidget>(editor.get(), name)->isEnabled()) << name;
    child<QRadioButton>(editor.get(), "rbemailnotifyfails")->setChecked(true);
    EXPECT_TRUE(settings->isEnabled());
    // Item 0 of cmbmail is the prompt, so real settings start at item 1.
    EXPECT_EQ(child<QComboBox>(editor.get(), "cmbmail")->itemText(0), "< Please selecte ... ... >");
    child<QRadioButton>(editor.get(), "rbemailnotifynever")->setChecked(true);
    EXPECT_FALSE(settings->isEnabled());
}

TEST_F(BackupEditorTest, HistoriesKeepEveryNewPathAndRecipientAfterCancelToo)
{
    // The path history holds one path per CRLF-ended line.
    writeFile(data.dataFolder() + "dirs.txt", "/srv/Backup\r\n");
    {
        auto editor = open();
        EXPECT_EQ(child<QComboBox>(editor.get(), "edtbackuppath")->itemText(0), "/srv/Backup");
        // A path equal to a stored one except for case is not added.
        set_combo_text(*editor, "edtbackuppath", "/SRV/backup");  // the same path in other letters
        // Cancelled. The histories are read only after the editor is destroyed at the closing
        // brace.
        editor->reject();
    }
    EXPECT_EQ(readFile(data.dataFolder() + "dirs.txt"), "/srv/Backup\r\n");
    {
        auto editor = open();
        set_combo_text(*editor, "edtbackuppath", "/new/path");
        set_combo_text(*editor, "edtmailto", "ops@example.org");
        editor->reject();
    }
    // A new path goes to the front, and a new recipient starts emailto.txt.
    EXPECT_EQ(readFile(data.dataFolder() + "dirs.txt"), "/new/path\r\n/srv/Backup\r\n");
    EXPECT_EQ(readFile(data.dataFolder() + "emailto.txt"), "ops@example.org\r\n");
}

TEST_F(BackupEditorTest, BrowsingPutsTheChosenFolderInThePath)
{
    auto editor = open();
    // dialogs answers the next folder dialog with this path and records the dialog's title in
    // texts.
    dialogs.choose(QString::fromStdString(backups.path()));
    QTest::mouseClick(child<QPushButton>(editor.get(), "btnbrowse"), Qt::LeftButton);
    EXPECT_EQ(child<QComboBox>(editor.get(), "edtbackuppath")->currentText().toStdString(), backups.path());
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Please select a backup path"}) << "a local folder: no note";
    // An empty answer, as from a cancelled dialog, leaves the path as it was.
    dialogs.choose("");
    QTest::mouseClick(child<QPushButton>(editor.get(), "btnbrowse"), Qt::LeftButton);
    EXPECT_EQ(child<QComboBox>(editor.get(), "edtbackuppath")->currentText().toStdString(), backups.path());
}

}  // namespace
