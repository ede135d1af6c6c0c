// The restore job editor and the restore page on the offscreen platform, over a
// real catalogue: jobs made, edited, copied and deleted through the page with the
// rows compared column by column, the checks with their messages, the password
// list, the mail settings, and a job that cannot be loaded as stored.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <map>

#include "manager/editors/check_tree_view.h"
#include "manager/editors/mail_server_hook.h"
#include "manager/editors/restore_editor.h"
#include "manager/editors/restore_page.h"
#include "schedule/schefunction.h"
#include "support/job_rows.h"
#include "support/window_fixture.h"

namespace {

using namespace halvora::test;

using Row = std::map<std::string, std::string>;

// The fixture seeds one server, db01, and one database-level backup each for crm and shop, so the
// editor's "Backups" tree has a single node per database. Port 1 and the empty password only fill
// catalogue rows.
class RestoreEditorTest : public WindowTest {
protected:
    RestoreEditorTest()
    {
        module->reopen_delay_ms = 0;
        dm->exec_sql("insert into tblserver (servername, dbhost, port, dbuser, dbpwd, sslconn) "
                     "values ('db01', '127.0.0.1', 1, 'u', '', 0)");
        // Each insert binds the database name and the backup path "/b/<db>.sql". Both backups
        // share level 0 and the same creation time.
        for (const char* db : {"crm", "shop"})
            dm->exec_sql("insert into tblbackups (jobid, jobname, backuplevel, jobtype, servername, dbname, tablename, "
                         "backupname, creationtime, backup_format, isok, outputfiletype) "
                         "values (1, 'b', 0, 0, 'db01', ?, '', ?, '2024-05-01 00:00:00', 1, 1, 0)",
                         {db, std::string("/b/") + db + ".sql"});
    }

    // Checks the database's box on the "Backups" tab.
    static void check_database(Tfrestoreedit& editor, const QString& db)
    {
        // findItems with MatchRecursive searches the whole tree, and the assertion requires
        // exactly one node with that caption.
        auto* tree = child<TCheckTreeView>(&editor, "tvbackups");
        const auto found = tree->findItems(db, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1);
        // ChangeNodeState sets the box directly, without a mouse click.
        tree->ChangeNodeState(found.first(), csChecked);
    }
    static void set_name(Tfrestoreedit& editor, const QString& name)
    {
        auto* edit = child<QLineEdit>(&editor, "edtjobname");
        // The edit is cleared first, then filled by key events, so the editor sees typed text and
        // not a setText.
        edit->clear();
        QTest::keyClicks(edit, name);
    }
    // ok clicks the OK button. result() then says whether the dialog accepted.
    static void ok(Tfrestoreedit& editor) { QTest::mouseClick(child<QPushButton>(&editor, "btnok"), Qt::LeftButton); }
};

TEST_F(RestoreEditorTest, ANewJobStartsWithItsDefaultsAndSavesThem)
{
    // Id 0 with copy false opens a new job.
    Tfrestoreedit editor(0, false);
    EXPECT_EQ(editor.windowTitle(), "Restore Job Edit");
    EXPECT_EQ(child<QLineEdit>(&editor, "edtjobname")->text(), "New Restore");
    EXPECT_TRUE(child<QRadioButton>(&editor, "rbemailnotifynever")->isChecked());
    EXPECT_FALSE(child<QGroupBox>(&editor, "gbmailsettings")->isEnabled());
    EXPECT_FALSE(child<QComboBox>(&editor, "cmbmail")->isEnabled());
    EXPECT_FALSE(child<QCheckBox>(&editor, "ckbuseschedule")->isChecked());
    EXPECT_EQ(child<QLineEdit>(&editor, "edtpwd")->echoMode(), QLineEdit::Password);

    check_database(editor, "shop");
    child<QPlainTextEdit>(&editor, "edtdesc")->setPlainText("first\nsecond");
    // A cleared subject is stored as "<default>", as the expected row shows.
    child<QLineEdit>(&editor, "edtmailsubject")->clear();
    ok(editor);
    ASSERT_EQ(editor.result(), QDialog::Accepted) << dialogs.last_text();
    // job_row maps column name to text, and operator[] on a missing column reads "".
    Row stored = job_row(last_job_id());
    const Row expected = {
        {"jobtype", "1"},
        {"jobname", "New Restore"},
        {"description", "first\r\nsecond"},
        {"databases", "[db01->shop]"},
        {"descryptpwdlist", ""},
        {"use_schedule", "0"},
        {"nextruntime", ""},
        {"useemail", "0"},
        {"mailto", ""},
        {"mailcc", ""},
        {"mailsubject", "<default>"},
        {"mailattachlog", "0"},
        {"mailserverid", "0"},
        {"lastruntime", ""},
        {"lastrunstate", ""},
    };
    // The description's "\n" is stored as "\r\n", and the databases column lists each choice as
    // "[server->db]".
    for (const auto& [column, value] : expected) EXPECT_EQ(stored[column], value) << column;
    // resbackups holds the panel's settings, with one restore_<db> element per checked database.
    EXPECT_NE(stored["resbackups"].find("<restore_shop><backuplevel>0</backuplevel><servername>db01</servername>"),
              std::string::npos)
        << stored["resbackups"];
    // The panel's default schedule is one the service plans.
    EXPECT_NE(schedule_nextruntime_text(true, stored["schedule"]), "") << stored["schedule"];
    // Saving writes the schedule file even though use_schedule is 0.
    EXPECT_TRUE(fileExists(data.dataFolder() + "Schedule/schedule.ntf"));
    // A valid new job shows no message.
    EXPECT_TRUE(dialogs.texts().empty());
}

TEST_F(RestoreEditorTest, TheChecksStopOkWithOneMessageAndNoRow)
{
    Tfrestoreedit editor(0, false);
    editor.show();
    // The checks run in order and each OK stops at the first that fails. A name of one space
    // counts as empty, then a name with no database selected fails, then mail notification with no
    // server fails. That gives three OKs and three messages.
    set_name(editor, " ");
    ok(editor);
    set_name(editor, "r");
    ok(editor);
    check_database(editor, "crm");
    child<QRadioButton>(&editor, "rbemailnotifyfails")->click();
    EXPECT_TRUE(child<QGroupBox>(&editor, "gbmailsettings")->isEnabled());
    ok(editor);
    EXPECT_EQ(dialogs.texts(),
              (std::vector<std::string>{"Job Name is required.", "No database or table is selected for restoring.",
                                        "Please select a mail server"}));
    // Every refusal keeps the dialog open and writes neither a job row nor the schedule file.
    EXPECT_NE(editor.result(), QDialog::Accepted);
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(job_count(), 0);
    EXPECT_FALSE(fileExists(data.dataFolder() + "Schedule/schedule.ntf"));
}

TEST_F(RestoreEditorTest, ThePageMakesEditsCopiesAndDeletesJobs)
{
    Tfrestoreman page;
    page.show();
    QTableView* lv = child<QTableView>(&page, "lv");
    std::vector<QString> headers;
    for (int c = 0; c < lv->model()->columnCount(); ++c)
        headers.push_back(lv->model()->headerData(c, Qt::Horizontal).toString());
    EXPECT_EQ(headers,
              (std::vector<QString>{"ID", "Job Name", "Database", "Last Run Time", "Next Run Time", "Status"}));
    EXPECT_EQ(page.PageTitle(), "Restore");
    // The message explains the expectation: New Restore does not need a configured server first.
    EXPECT_FALSE(page.check_server_configured) << "New Restore needs no server first";

    // The page's editor, driven as a user would instead of run modally.
    std::function<void(Tfrestoreedit&)> fill;
    // The page's buttons go through edit_job. This hook builds the editor without running it
    // modally, applies fill, clicks OK and reports acceptance.
    page.edit_job = [&](int32_t id, bool copy) {
        Tfrestoreedit editor(id, copy, &page);
        fill(editor);
        ok(editor);
        return editor.result() == QDialog::Accepted;
    };
    fill = [](Tfrestoreedit& e) {
        set_name(e, "Nightly restore");
        check_database(e, "shop");
    };
    // New saves a job, then selects its row, and the Database column shows the display text.
    page.btnnewClick();
    const int nightly = last_job_id();
    ASSERT_GT(nightly, 0) << dialogs.last_text();
    EXPECT_EQ(page.SelectedJobId(), nightly);
    EXPECT_EQ(lv->model()->index(0, 2).data().toString(), "[db01->shop]");

    // Edit: a second database and a new name.
    fill = [](Tfrestoreedit& e) {
        EXPECT_EQ(child<QLineEdit>(&e, "edtjobname")->text(), "Nightly restore");
        set_name(e, "Nightly");
        check_database(e, "crm");
    };
    // An edit keeps the same id, so there is still one row. Both databases are listed, crm first.
    page.btneditClick();
    EXPECT_EQ(job_count(), 1);
    EXPECT_EQ(job_row(nightly)["jobname"], "Nightly");
    EXPECT_EQ(job_row(nightly)["databases"], "[db01->crm],[db01->shop]");

    // Copy: the name is offered with its prefix and a new row comes.
    fill = [](Tfrestoreedit& e) { EXPECT_EQ(child<QLineEdit>(&e, "edtjobname")->text(), "Copy_of_Nightly"); };
    // A copy offers "Copy_of_" plus the name. The fill leaves it as it is, so OK saves under that
    // name as a new row.
    page.btncopyClick();
    const int copy = last_job_id();
    ASSERT_NE(copy, nightly);
    Row copied = job_row(copy), source = job_row(nightly);
    EXPECT_EQ(copied["jobname"], "Copy_of_Nightly");
    // Apart from the name, the copy carries the source's type, databases, passwords, schedule and
    // mail flag.
    for (const char* column : {"jobtype", "databases", "descryptpwdlist", "schedule", "useemail"})
        EXPECT_EQ(copied[column], source[column]) << column;
    // The node shown at loading is stored at OK: its charset is the list's "<Default>" now.
    EXPECT_NE(copied["resbackups"].find("<target_dbname>shop</target_dbname>"), std::string::npos);
    EXPECT_NE(copied["resbackups"].find("<target_dbname>crm</target_dbname>"), std::string::npos);

    // A second copy keeping the name is refused; so is a rename in case onto another job.
    fill = [](Tfrestoreedit&) {};
    page.SelectJobById(nightly);
    // Copying Nightly again would reuse "Copy_of_Nightly", which is taken. Renaming Nightly to
    // another job's name in different case is refused too, but its own name in other case is
    // accepted. Names are therefore compared without case, against other jobs only.
    EXPECT_FALSE(page.edit_job(nightly, true));
    fill = [](Tfrestoreedit& e) { set_name(e, "copy_of_NIGHTLY"); };
    EXPECT_FALSE(page.edit_job(nightly, false));
    fill = [](Tfrestoreedit& e) { set_name(e, "NIGHTLY"); };
    EXPECT_TRUE(page.edit_job(nightly, false)) << "its own name in other case";
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"Job name : Copy_of_Nightly has been taken.",
                                                         "Job name : copy_of_NIGHTLY has been taken."}));
    // The two refusals left the row count at 2.
    EXPECT_EQ(job_count(), 2);

    // The list is reloaded so that SelectJobById finds the copy's row.
    page.LoadJobList();
    page.SelectJobById(copy);
    // Yes answers the delete confirmation in advance.
    dialogs.answer(DialogButton::Yes);
    page.btndeleteClick();
    EXPECT_EQ(job_count(), 1);
    // job_row gives an empty map once the id is gone.
    EXPECT_TRUE(job_row(copy).empty());
}

TEST_F(RestoreEditorTest, AJobWithoutSelectionShowsAnEmptyDatabaseColumn)
{
    // Only jobtype 1 rows are listed. The empty databases column shows as an empty cell.
    dm->exec_sql("insert into tbljob (jobtype, jobname, databases) values (1, 'empty', '')");
    dm->exec_sql("insert into tbljob (jobtype, jobname, databases) values (0, 'a backup', 'shop')");
    Tfrestoreman page;
    QTableView* lv = child<QTableView>(&page, "lv");
    ASSERT_EQ(lv->model()->rowCount(), 1) << "restore jobs only";
    EXPECT_EQ(lv->model()->index(0, 1).data().toString(), "empty");
    EXPECT_EQ(lv->model()->index(0, 2).data().toString(), "");
}

TEST_F(RestoreEditorTest, PasswordsKeepTheirOrderAndShowOnlyTheirFirstCharacter)
{
    // The list is CRLF-separated with an empty second entry, so it holds three passwords.
    dm->exec_sql("insert into tbljob (jobtype, jobname, descryptpwdlist, resbackups) values (1, 'p', ?, '')",
                 {std::string("alpha\r\n\r\nbeta\r\n")});
    const int id = last_job_id();
    Tfrestoreedit editor(id, false);
    auto* list = child<QListWidget>(&editor, "pwdlist");
    auto* edit = child<QLineEdit>(&editor, "edtpwd");
    auto texts = [&] {
        std::vector<QString> shown;
        for (int i = 0; i < list->count(); ++i) shown.push_back(list->item(i)->text());
        return shown;
    };
    // Each entry shows its first character followed by ten asterisks. The empty entry shows the
    // asterisks alone.
    EXPECT_EQ(texts(), (std::vector<QString>{"a**********", "**********", "b**********"}));

    // The first Add, with an empty edit, gives "No password entered.". " gamma " is then added
    // untrimmed, and the edit is cleared.
    QTest::mouseClick(child<QPushButton>(&editor, "btnadd"), Qt::LeftButton);
    QTest::keyClicks(edit, " gamma ");
    QTest::mouseClick(child<QPushButton>(&editor, "btnadd"), Qt::LeftButton);
    EXPECT_EQ(edit->text(), "");
    list->clearSelection();
    // With no current item Delete gives "No Password selected". The next Delete, on row 0, removes
    // "alpha".
    list->setCurrentItem(nullptr);
    QTest::mouseClick(child<QPushButton>(&editor, "btndelete"), Qt::LeftButton);
    list->setCurrentRow(0);
    QTest::mouseClick(child<QPushButton>(&editor, "btndelete"), Qt::LeftButton);
    // " gamma " shows as " **********" because its first character is a space.
    EXPECT_EQ(texts(), (std::vector<QString>{"**********", "b**********", " **********"}));
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"No password entered.", "No Password selected"}));

    check_database(editor, "shop");
    ok(editor);
    ASSERT_EQ(editor.result(), QDialog::Accepted) << dialogs.last_text();
    // Each remaining entry is stored in order with a CRLF after it: "", "beta", " gamma ".
    EXPECT_EQ(job_row(id)["descryptpwdlist"], "\r\nbeta\r\n gamma \r\n");
}

TEST_F(RestoreEditorTest, MailSettingsAreCheckedAndRecipientsRemembered)
{
    // A mail server row with id 7 exists before the editor opens.
    dm->exec_sql("insert into mailsettings (id, setting_alias, mailserver, mailport, mailauth, mailaccount, "
                 "mailpassword, postrider, usessl) values (7, 'office', 'smtp.example.org', 25, 0, '', '', 'a@b', 0)");
    {
        Tfrestoreedit editor(0, false);
        check_database(editor, "shop");
        child<QRadioButton>(&editor, "rbemailnotifyalways")->click();
        auto* cmbmail = child<QComboBox>(&editor, "cmbmail");
        // The combo holds a placeholder at index 0 and then one item per server.
        ASSERT_EQ(cmbmail->count(), 2);
        EXPECT_EQ(cmbmail->itemText(0), "< Please selecte ... ... >");
        cmbmail->setCurrentIndex(1);
        // A server is chosen but "Send to" is empty, so OK stops with that message.
        ok(editor);
        EXPECT_EQ(dialogs.last_text(), "The field \"Send to\" is empty!");

        // "New / Edit" runs the shell's list, then offers the servers anew.
        int shown = 0;
        // The hook stands in for the server list dialog and adds server 8 while it is shown.
        // Clearing it afterwards keeps later tests off the hook.
        set_mail_server_dialog([&](QWidget*) {
            ++shown;
            dm->exec_sql("insert into mailsettings (id, setting_alias) values (8, 'home')");
        });
        QTest::mouseClick(child<QPushButton>(&editor, "btnmailserver"), Qt::LeftButton);
        set_mail_server_dialog({});
        EXPECT_EQ(shown, 1);
        // After the dialog the combo is reloaded with both servers, and the choice goes back to
        // the placeholder.
        EXPECT_EQ(cmbmail->count(), 3);
        EXPECT_EQ(cmbmail->currentIndex(), 0) << "the choice goes back to the placeholder";

        // Index 2 is 'home', the server with id 8.
        cmbmail->setCurrentIndex(2);
        child<QComboBox>(&editor, "edtmailto")->setEditText("ops@example.org");
        child<QComboBox>(&editor, "edtmailcc")->setEditText("boss@example.org");
        child<QCheckBox>(&editor, "ckbattachedlog")->setChecked(true);
        ok(editor);
        ASSERT_EQ(editor.result(), QDialog::Accepted) << dialogs.last_text();
        Row stored = job_row(last_job_id());
        EXPECT_EQ(stored["useemail"], "1");
        EXPECT_EQ(stored["mailserverid"], "8");
        EXPECT_EQ(stored["mailto"], "ops@example.org");
        EXPECT_EQ(stored["mailattachlog"], "1");

        // Reopening the saved job restores the server by name and the "always" option.
        Tfrestoreedit reopened(last_job_id(), false);
        EXPECT_EQ(child<QComboBox>(&reopened, "cmbmail")->currentText(), "home");
        EXPECT_TRUE(child<QRadioButton>(&reopened, "rbemailnotifyalways")->isChecked());
    }
    // Cancel keeps the recipient typed as well.
    {
        Tfrestoreedit editor(0, false);
        child<QComboBox>(&editor, "edtmailto")->setEditText("cancelled@example.org");
        // Cancel rejects the dialog but still records the recipient typed.
        QTest::mouseClick(child<QPushButton>(&editor, "btncancel"), Qt::LeftButton);
        EXPECT_EQ(editor.result(), QDialog::Rejected);
    }
    const std::string history = readFile(data.dataFolder() + "emailto.txt");
    // rfind(x, 0) == 0 tests for a prefix, so the cancelled address is the newest history entry.
    // The earlier address stays below it, and cc recipients go to their own file.
    EXPECT_EQ(history.rfind("cancelled@example.org\r\n", 0), 0u) << history;
    EXPECT_NE(history.find("ops@example.org"), std::string::npos);
    EXPECT_NE(readFile(data.dataFolder() + "emailcc.txt").find("boss@example.org"), std::string::npos);
}

TEST_F(RestoreEditorTest, AJobThatCannotBeReadIsNeverSavedOver)
{
    // The message says which settings cannot be read, then why.
    for (const char* stored : {"<restore><x><backup_selection>yes</backup_selection></x></restore>",
                               "<restore><x><dbname>shop</x></restore>"}) {
        // The first stored value has a non-numeric backup_selection and the second an unclosed
        // dbname. Neither can be read.
        SCOPED_TRACE(stored);
        dialogs.clear();
        dm->exec_sql("insert into tbljob (jobtype, jobname, resbackups, databases) values (1, 'broken', ?, 'kept')",
                     {std::string(stored)});
        const int id = last_job_id();
        const Row before = job_row(id);
        Tfrestoreedit editor(id, false);
        // A job that does not load disables OK. Calling btnokClick directly must still leave the
        // row exactly as it was.
        EXPECT_FALSE(editor.JobLoaded());
        ASSERT_EQ(dialogs.count(), 1u) << "why it cannot be read";
        const std::string prefix = "The restore settings of this job cannot be read : ";
        EXPECT_EQ(dialogs.last_text().rfind(prefix, 0), 0u) << dialogs.last_text();
        EXPECT_GT(dialogs.last_text().size(), prefix.size()) << "and why";
        EXPECT_FALSE(child<QPushButton>(&editor, "btnok")->isEnabled());
        editor.btnokClick();
        EXPECT_EQ(job_row(id), before);
        // The row is deleted on each pass, so last_job_id gives the next pass's new row.
        dm->exec_sql("delete from tbljob where id=?", {id});
    }

    // A job deleted while its editor is open is not reported as saved.
    dm->exec_sql("insert into tbljob (jobtype, jobname, resbackups) values (1, 'going', '')");
    // The job is deleted between loading and OK.
    const int going = last_job_id();
    dialogs.clear();
    Tfrestoreedit late(going, false);
    check_database(late, "crm");
    dm->exec_sql("delete from tbljob where id=?", {going});
    ok(late);
    EXPECT_NE(late.result(), QDialog::Accepted);
    // OK then reports "Job has been deleted.", does not accept, and does not recreate the row.
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Job has been deleted."});
    EXPECT_TRUE(job_row(going).empty());
}

}  // namespace
