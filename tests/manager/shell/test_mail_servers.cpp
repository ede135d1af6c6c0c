// The mail server list, editor, recipient dialog and test mail offscreen: rows
// read back as entered, aliases unique without case, ids never shared, and a
// test mail arriving at the fixture's SMTP listener.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableWidget>
#include <QTest>

#include <filesystem>
#include <map>

#include "backupset/mail_password.h"
#include "mail/postrider_loader.h"
#include "manager/base/tdm.h"
#include "manager/base/text_crc.h"
#include "manager/editors/combo_history.h"
#include "manager/shell/mail_recipient_dialog.h"
#include "manager/shell/mail_server_list.h"
#include "manager/shell/mail_setting_dialog.h"
#include "page_test_support.h"
#include "support/focus_walk.h"
#include "support/window_fixture.h"

namespace {

using namespace halvora::test;
namespace fs = std::filesystem;

using Typed = std::map<std::string, std::string>;

// Fixture for driving the editor and the list offscreen. The helpers find children by object name
// and act on them as a user would. scriptedEditor and rows let a test script the modal editor and
// then read back what reached the mailsettings table.
class MailServerTest : public WindowTest {
protected:
    // Clearing first makes the typed text replace what LoadRecord or an earlier round put there.
    // keyClicks sends real key events, so any handler bound to text edits runs as it would for a
    // user.
    static void type(QWidget* root, const std::string& name, const std::string& text)
    {
        QLineEdit* edit = child<QLineEdit>(root, QString::fromStdString(name));
        edit->clear();
        QTest::keyClicks(edit, QString::fromStdString(text));
    }
    // A real mouse click, so the button's clicked signal and whatever check or test it starts runs
    // exactly as from the user.
    static void click(QWidget* root, const char* name)
    {
        QTest::mouseClick(child<QPushButton>(root, name), Qt::LeftButton);
    }
    static QString text(QWidget* root, const char* name) { return child<QLineEdit>(root, name)->text(); }

    // Stands in for the modal editor: loads the record into a real one, types,
    // clicks OK and stores the record as edit_mail_server does.
    std::function<bool(mailsever_setting&, QWidget*)> scriptedEditor(std::vector<Typed> rounds)
    {
        // Captures this so shown and loaded are the fixture's members, kept across calls; rounds
        // is captured by value. Each call uses the next round: with scriptedEditor({a, b}) the
        // first call types a, the second types b, and a third returns false as a cancel.
        return [this, rounds](mailsever_setting& record, QWidget*) {
            if (shown >= rounds.size()) return false;  // the user cancels
            Tfmailsetting editor;
            editor.LoadRecord(record);
            // Recorded before any typing, so a test sees which record the list handed back in, for
            // example what was typed in a refused round.
            loaded.push_back(editor.findChild<QLineEdit*>("edtname")->text().toStdString());
            for (const auto& [name, value] : rounds[shown]) type(&editor, name, value);
            ++shown;
            click(&editor, "btnok");
            // True only when OK accepted the dialog and StoreRecord filled the record. A failed
            // check leaves the editor open and not Accepted, so this returns false.
            return editor.result() == QDialog::Accepted && editor.StoreRecord(record);
        };
    }

    // One mailsettings row in plain fields; sender holds the postrider column.
    struct Row {
        int id, port, auth, ssl;
        std::string alias, server, account, password, sender;
    };
    std::vector<Row> rows()
    {
        std::vector<Row> result;
        // Ordered by rowid, so indexes follow insertion order: rows()[2] is the third row added.
        // If open_query gives nothing, the result is empty.
        auto q = dm->open_query("select * from mailsettings order by rowid");
        for (; q && !q->Eof(); q->Next())
            result.push_back({Tdm::field_as_int(*q, "id"), Tdm::field_as_int(*q, "mailport"),
                              Tdm::field_as_int(*q, "mailauth"), Tdm::field_as_int(*q, "usessl"),
                              Tdm::field_as_string(*q, "setting_alias"), Tdm::field_as_string(*q, "mailserver"),
                              Tdm::field_as_string(*q, "mailaccount"), Tdm::field_as_string(*q, "mailpassword"),
                              Tdm::field_as_string(*q, "postrider")});
        return result;
    }

    // Indexes rounds in scriptedEditor, so tests reset it to 0 before installing a new script.
    size_t shown = 0;
    std::vector<std::string> loaded;  // the alias each editor showed when it opened
};

// A complete valid record; each case types over it, so only the fields under test are wrong.
const Typed kFilled = {
    {"edtname", "Office"}, {"edtmailserver", "smtp.test"}, {"edtport", "587"},  {"edtaddress", "me@x.test"},
    {"edtuser", "me"},     {"edtpassword", "pw"},          {"edtconfirm", "pw"}};

TEST_F(MailServerTest, EditorChecksRunInOrder)
{
    // Each case breaks two fields, and only the earlier check's message may appear, which pins the
    // order. An empty message means the input must be accepted. for_test presses Test Settings,
    // whose message for a blank server has no exclamation mark.
    struct Case {
        Typed typed;
        bool for_test;
        const char* message;
    } cases[] = {
        {{{"edtname", " "}, {"edtport", "x"}}, false, "Mail server alais cann't be empty!"},
        {{{"edtport", "25 "}, {"edtmailserver", ""}}, false, "Invalid port number!"},
        {{{"edtmailserver", "  "}, {"edtaddress", ""}}, false, "Mail server cann't be empty!"},
        {{{"edtmailserver", "  "}, {"edtaddress", ""}}, true, "Mail server cann't be empty"},
        {{{"edtaddress", " "}, {"edtconfirm", "other"}}, false, "Outgoing mail box cann't be empty!"},
        {{{"edtpassword", "pw "}}, false, "Passwords are not identical!"},
        {{{"edtpassword", std::string(33, 'p')}, {"edtconfirm", std::string(33, 'p')}},
         false,
         "The password can hold at most 32 bytes!"},
        {{{"edtport", " 25"}}, false, ""},
    };
    for (const Case& c : cases) {
        // Labels any failure in this loop with the case's expected message.
        SCOPED_TRACE(c.message);
        // Cleared per case, so texts() holds only this case's messages.
        dialogs.clear();
        Tfmailsetting editor;
        // Reaching the recipient prompt fails the test, so every check, even under Test Settings,
        // must run before the recipient is asked for.
        editor.ask_recipient = [](QWidget*) -> std::string {
            ADD_FAILURE() << "a failed check must end the test before the recipient";
            return "";
        };
        editor.show();
        for (const auto& [name, value] : kFilled) type(&editor, name, value);
        for (const auto& [name, value] : c.typed) type(&editor, name, value);
        click(&editor, c.for_test ? "btntest" : "btnok");
        // The accepted case: " 25" with a leading space passes, while "25 " with a trailing space
        // was refused above.
        if (*c.message == 0) {
            EXPECT_EQ(editor.result(), QDialog::Accepted);
            EXPECT_EQ(dialogs.count(), 0u);
            continue;
        }
        EXPECT_EQ(dialogs.texts(), std::vector<std::string>{c.message});
        // A failed check keeps the editor open for correction.
        EXPECT_TRUE(editor.isVisible());
    }
}

// LoadRecord shows the stored port as it is, even with SSL on. Only a click on the box rewrites
// the port, and a port typed after that is what gets stored.
TEST_F(MailServerTest, SslBoxSetsThePortOnlyWhenClicked)
{
    mailsever_setting stored;
    stored.mailport = 587;
    stored.usessl = true;
    // LoadRecord decodes this into both password fields, as the next checks show.
    stored.mailpassword = encode_password("x");
    Tfmailsetting editor;
    editor.LoadRecord(stored);
    EXPECT_EQ(text(&editor, "edtport"), "587");
    EXPECT_TRUE(child<QCheckBox>(&editor, "ckbssl")->isChecked());
    EXPECT_EQ(text(&editor, "edtpassword"), "x");
    EXPECT_EQ(text(&editor, "edtconfirm"), "x");
    QCheckBox* ssl = child<QCheckBox>(&editor, "ckbssl");
    // Unchecking sets 25; checking again sets 465.
    ssl->click();
    EXPECT_EQ(text(&editor, "edtport"), "25");
    ssl->click();
    EXPECT_EQ(text(&editor, "edtport"), "465");
    type(&editor, "edtport", "2525");
    for (const auto& [name, value] : Typed{{"edtmailserver", "s"}, {"edtaddress", "a@b"}}) type(&editor, name, value);
    click(&editor, "btnok");
    mailsever_setting record;
    // The OK click above succeeded, so StoreRecord fills the record from the fields.
    ASSERT_TRUE(editor.StoreRecord(record));
    EXPECT_EQ(record.mailport, 2525);
    EXPECT_TRUE(record.usessl);
    // The same password stores the same text again.
    EXPECT_EQ(record.mailpassword, stored.mailpassword);
}

TEST_F(MailServerTest, ListAddsEditsAndDeletesRowsWithQuotesInEveryField)
{
    // A quote in every field checks that none of them breaks the SQL. The alias also has spaces,
    // which are trimmed before storing.
    const Typed quoted = {
        {"edtname", " it's "}, {"edtmailserver", "smtp'x"}, {"edtport", "2525"},  {"edtaddress", "o'neil@x.test"},
        {"edtuser", "o'neil"}, {"edtpassword", "p'w"},      {"edtconfirm", "p'w"}};
    Tfmailman list;
    list.edit_server = scriptedEditor({quoted});
    list.NewServer();
    EXPECT_EQ(dialogs.count(), 0u) << dialogs.last_text();
    std::vector<Row> stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    const Row& r = stored[0];
    // The id is the CRC-32 of the trimmed alias, which the test further down computes from the
    // lowercased alias ("office" for "Office").
    EXPECT_EQ(r.id, text_crc32("it's"));
    EXPECT_EQ(r.alias, "it's");
    EXPECT_EQ(r.server, "smtp'x");
    EXPECT_EQ(r.port, 2525);
    EXPECT_EQ(r.sender, "o'neil@x.test");
    EXPECT_EQ(r.account, "o'neil");
    EXPECT_EQ(decode_password(r.password), "p'w");
    // The editor's defaults give authentication on and SSL off for this input.
    EXPECT_EQ(r.auth, 1);
    EXPECT_EQ(r.ssl, 0);
    auto* lvdata = child<QTableWidget>(&list, "lvdata");
    // Columns are alias, server, port, sender, account, then Yes or No for authentication, as the
    // edit below turns Yes into No.
    const char* shown_texts[6] = {"it's", "smtp'x", "2525", "o'neil@x.test", "o'neil", "Yes"};
    for (int column = 0; column < 6; ++column) EXPECT_EQ(lvdata->item(0, column)->text(), shown_texts[column]);

    // A fresh list reads the row back the same, and its editor shows every field.
    Tfmailman again;
    // A new list reads the table itself, so this proves the row survives outside the first list.
    ASSERT_EQ(again.Servers().size(), 1u);
    Tfmailsetting editor;
    editor.LoadRecord(again.Servers()[0]);
    for (const auto& [name, value] : quoted) {
        // The alias is skipped because it was typed with spaces and stored trimmed.
        if (name == "edtname") continue;
        EXPECT_EQ(text(&editor, name.c_str()).toStdString(), value) << name;
    }

    // Edit: no authentication, SSL on.
    shown = 0;
    // EditServer and DeleteServer act on the selected row.
    lvdata->selectRow(0);
    // Replaces the editor with a direct change, so only the list's saving and refreshing are
    // tested.
    list.edit_server = [](mailsever_setting& record, QWidget*) {
        record.mailauth = 0;
        record.usessl = true;
        return true;
    };
    list.EditServer();
    EXPECT_EQ(lvdata->item(0, 5)->text(), "No");
    EXPECT_EQ(rows()[0].auth, 0);
    EXPECT_EQ(rows()[0].ssl, 1);

    // Answering No keeps the row. With no selection, DeleteServer only says "Please select an
    // item!" and asks nothing. Yes then deletes from both the table widget and the database.
    dialogs.answer(DialogButton::No);
    list.DeleteServer();
    lvdata->clearSelection();
    list.DeleteServer();
    lvdata->selectRow(0);
    dialogs.answer(DialogButton::Yes);
    list.DeleteServer();
    EXPECT_EQ(dialogs.texts(),
              (std::vector<std::string>{"Do you really want to delete this server : it's?", "Please select an item!",
                                        "Do you really want to delete this server : it's?"}));
    // The delete question is requested as the Information kind.
    EXPECT_EQ(dialogs.requests()[0].kind, DialogKind::Information);
    EXPECT_EQ(lvdata->rowCount(), 0);
    EXPECT_TRUE(rows().empty());
}

// Without the key it was stored under, the editor asks for the password again and
// shows none, rather than other bytes that would be sent and saved as the password.
TEST_F(MailServerTest, TheEditorAsksForThePasswordAgainWhenItsKeyIsLost)
{
    Tfmailman list;
    list.edit_server = scriptedEditor({Typed(kFilled)});
    list.NewServer();
    ASSERT_EQ(list.Servers().size(), 1u);
    // Removing the key file leaves the stored encrypted password unreadable.
    const std::string key_file = data.dataFolder() + kMailKeyFileName;
    ASSERT_TRUE(fs::remove(key_file));

    dialogs.clear();
    Tfmailsetting editor;
    // Loading reports one message and leaves both password fields empty instead of showing wrongly
    // decoded bytes.
    editor.LoadRecord(list.Servers()[0]);
    ASSERT_EQ(dialogs.count(), 1u);
    EXPECT_NE(dialogs.last_text().find("enter the mail password again."), std::string::npos) << dialogs.last_text();
    EXPECT_EQ(text(&editor, "edtpassword"), "");
    EXPECT_EQ(text(&editor, "edtconfirm"), "");
    EXPECT_EQ(text(&editor, "edtuser"), "me") << "the rest of the record is shown";
    // Loading alone must not create a new key, which would hide the loss.
    EXPECT_FALSE(fs::exists(key_file)) << "opening the editor makes no key";
}

TEST_F(MailServerTest, AliasesAreUniqueWithoutCaseAndIdsAreNeverShared)
{
    Tfmailman list;
    auto* lvdata = child<QTableWidget>(&list, "lvdata");
    list.edit_server = scriptedEditor({Typed(kFilled)});
    list.NewServer();
    // "Office" gets the id of its lowercased alias.
    const int32_t office_id = text_crc32("office");
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].id, office_id);

    // The same alias in other letters is refused and the editor opens again with
    // what was entered; a new alias then passes.
    shown = 0;
    loaded.clear();
    Typed second = kFilled;
    second["edtname"] = "OFFICE";
    // "OFFICE" matches "Office" without regard to case and is refused. The list then reopens the
    // editor with what was typed, and the second round types only "Home" over it.
    list.edit_server = scriptedEditor({second, {{"edtname", "Home"}}});
    list.NewServer();
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"The alias has been used!"});
    // A new record opens showing "New Mail Server"; the retry opens showing the refused "OFFICE".
    EXPECT_EQ(loaded, (std::vector<std::string>{"New Mail Server", "OFFICE"}));
    ASSERT_EQ(rows().size(), 2u);
    EXPECT_EQ(rows()[1].alias, "Home");

    // Renaming "Office" keeps its id; re-creating "Office" then gets another one.
    dialogs.clear();
    shown = 0;
    lvdata->selectRow(0);
    // "home" clashes with row 1's "Home", so the editor reopens, and "Work" then passes. The row
    // keeps office_id although its alias changed.
    list.edit_server = scriptedEditor({{{"edtname", "home"}}, {{"edtname", "Work"}}});
    list.EditServer();
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"The alias has been used!"});
    EXPECT_EQ(rows()[0].alias, "Work");
    EXPECT_EQ(rows()[0].id, office_id);
    shown = 0;
    list.edit_server = scriptedEditor({Typed(kFilled)});
    list.NewServer();
    ASSERT_EQ(rows().size(), 3u);
    EXPECT_EQ(rows()[2].alias, "Office");
    EXPECT_NE(rows()[2].id, office_id);
    // The CRC of "office" is still taken by the renamed row, so the new id is one higher. It is
    // computed unsigned, so an id of 0xFFFFFFFF would wrap to 0 rather than overflow.
    EXPECT_EQ(rows()[2].id, static_cast<int32_t>(static_cast<uint32_t>(office_id) + 1));

    // Editing a row deleted meanwhile saves nothing and says so.
    dialogs.clear();
    // Deletes the "Work" row behind the list's back; the table widget still shows it as row 0.
    ASSERT_TRUE(dm->exec_sql("delete from mailsettings where id=?", {office_id}));
    lvdata->selectRow(0);
    list.edit_server = [](mailsever_setting&, QWidget*) { return true; };
    // Updating a missing row saves nothing and reports "Failed to add data!".
    list.EditServer();
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Failed to add data!"});
}

// With a row chosen (as the keys choose the row the focus comes to) every
// column caption stays whole, in the font the header then paints it in.
TEST_F(MailServerTest, TheListsCaptionsStayWholeWithARowChosen)
{
    // A row inserted directly, so the list has something to select without going through the
    // editor.
    ASSERT_TRUE(
        dm->exec_sql("insert into mailsettings (id, setting_alias, mailserver, mailport, mailauth, "
                     "mailaccount, mailpassword, postrider, usessl) values (1, 'a', 'b', 25, 1, 'c', '', 'd', 0)"));
    Tfmailman list;
    list.show();
    auto* view = child<QTableWidget>(&list, "lvdata");
    view->selectRow(0);
    QHeaderView* header = view->horizontalHeader();
    // The header margin applies on both sides of the caption, hence doubled.
    const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int column = 0; column < view->columnCount(); ++column) {
        QFont font = header->font();
        // Selecting a whole row highlights every section, and a highlighting header paints
        // captions bold, so the width is measured in that font.
        font.setBold(header->highlightSections());
        const QString caption = view->horizontalHeaderItem(column)->text();
        EXPECT_LE(QFontMetrics(font).horizontalAdvance(caption) + margin, header->sectionSize(column))
            << caption.toStdString();
    }
}

TEST_F(MailServerTest, RecipientDialogKeepsItsHistory)
{
    // History file with CRLF line ends, newest first.
    writeFile(combo_history_path("emailto.txt"), "first@x.test\r\nsecond@x.test\r\n");
    {
        Tfget_email_address dialog;
        // The dialog opens on the first history entry.
        EXPECT_EQ(dialog.Recipient(), "first@x.test");
        QComboBox* combo = child<QComboBox>(&dialog, "edtmailto");
        combo->setEditText("");
        QTest::keyClicks(combo, "new@x.test");
        // Even on Cancel, the typed address is saved at the front of the history, ahead of the
        // older entries.
        click(&dialog, "btncancel");
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    EXPECT_EQ(readFile(combo_history_path("emailto.txt")), "new@x.test\r\nfirst@x.test\r\nsecond@x.test\r\n");
}

TEST_F(MailServerTest, TestMailArrivesAtTheListener)
{
    const Services& s = services();
    const std::string subject = "Halvora mail server test";
    // Other tests send to the same listener: this recipient is ours alone.
    const std::string to = uniqueName("admin") + "@x.test";
    Tfmailsetting editor;
    // Loads the mail library from the build output, as the editor would at run time.
    editor.library_path = binDir() + "/" + TPostriderLibrary::FileName;
    int asked = 0;
    // The first prompt returns nothing, as if the user gave no address; later prompts return the
    // test's own address.
    editor.ask_recipient = [&](QWidget*) { return ++asked == 1 ? std::string() : to; };
    editor.show();
    const Typed typed = {{"edtmailserver", s.smtpHost},   {"edtport", std::to_string(s.smtpAuthPort)},
                         {"edtaddress", "sender@x.test"}, {"edtuser", s.smtpUser},
                         {"edtpassword", s.smtpPassword}, {"edtconfirm", s.smtpPassword}};
    for (const auto& [name, value] : typed) type(&editor, name, value);

    click(&editor, "btntest");  // no recipient: nothing more happens
    // An empty recipient starts no send and shows no message.
    EXPECT_FALSE(editor.TestRunning());
    EXPECT_EQ(dialogs.count(), 0u);

    click(&editor, "btntest");
    // The send runs in the background: TestRunning is true at once and OK is disabled until it
    // finishes.
    EXPECT_TRUE(editor.TestRunning());
    EXPECT_FALSE(child<QPushButton>(&editor, "btnok")->isEnabled());
    // Waits up to 30 s for the result message.
    ASSERT_TRUE(wait_until([&] { return dialogs.count() > 0; }, 30000));
    EXPECT_EQ(dialogs.last_text(), "The test mail has been sent to " + to);
    // Test Settings is enabled again once the send ends.
    EXPECT_TRUE(child<QPushButton>(&editor, "btntest")->isEnabled());

    // The listener that requires a login kept it, from the chosen sender.
    std::string envelope, message;
    // The listener leaves a .json envelope and an .eml message under the same name. Only the pair
    // naming this test's recipient is kept.
    for (const auto& entry : fs::directory_iterator(s.smtpSpool)) {
        if (entry.path().extension() != ".json") continue;
        const std::string json = readFile(entry.path());
        if (json.find(to) == std::string::npos) continue;
        envelope = json;
        message = readFile(fs::path(entry.path()).replace_extension(".eml"));
    }
    ASSERT_FALSE(envelope.empty());
    EXPECT_NE(envelope.find("\"mail_from\": \"sender@x.test\""), std::string::npos) << envelope;
    // Checks the recorded port, which shows the mail went through the listener that requires a
    // login.
    EXPECT_NE(envelope.find("\"port\": " + std::to_string(s.smtpAuthPort)), std::string::npos) << envelope;
    EXPECT_NE(message.find("Subject: " + subject), std::string::npos) << message;
    EXPECT_NE(message.find("To: " + to), std::string::npos) << message;
    EXPECT_NE(message.find("From: sender@x.test"), std::string::npos) << message;

    // A refused login comes back with the library's error text.
    dialogs.clear();
    type(&editor, "edtpassword", "wrong");
    type(&editor, "edtconfirm", "wrong");
    click(&editor, "btntest");
    ASSERT_TRUE(wait_until([&] { return dialogs.count() > 0; }, 30000));
    // rfind at position 0 means the text starts with this prefix; the next check requires error
    // text after it.
    EXPECT_EQ(dialogs.last_text().rfind("Failed to send the test mail , error=", 0), 0u) << dialogs.last_text();
    EXPECT_GT(dialogs.last_text().size(), std::string("Failed to send the test mail , error=").size());

    // A missing library is said so.
    dialogs.clear();
    // A path that cannot load makes the editor report the failure by file name.
    editor.library_path = "/nonexistent/libpostrider.so";
    click(&editor, "btntest");
    ASSERT_TRUE(wait_until([&] { return dialogs.count() > 0; }, 10000));
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Failed to load libpostrider.so"});
}

// By the keys alone: Return on Test Settings, an address and Return in the
// recipient dialog, Return on the box that says the mail went out. The focus is
// then back on Test Settings, so the next Return tests again (here the user
// cancels the recipient) instead of closing the editor and dropping the edit.
TEST_F(MailServerTest, AfterATestMailTheFocusIsBackOnTestSettings)
{
    const Services& s = services();
    const std::string to = uniqueName("keys") + "@x.test";
    Tfmailsetting editor;
    editor.library_path = binDir() + "/" + TPostriderLibrary::FileName;
    const Typed typed = {{"edtname", "Office"},
                         {"edtmailserver", s.smtpHost},
                         {"edtport", std::to_string(s.smtpPort)},
                         {"edtaddress", "sender@x.test"}};
    for (const auto& [name, value] : typed) type(&editor, name, value);
    // No authentication, for the listener that accepts mail without a login on smtpPort.
    child<QRadioButton>(&editor, "authtype0")->setChecked(true);  // the open listener
    auto* test = child<QPushButton>(&editor, "btntest");
    // Real message boxes, each answered with Ok, so the focus returns as it does after a real box.
    RealMessageBoxes boxes;
    boxes.answer(QMessageBox::Ok);
    // Reaches Test Settings with Tab, as the keyboard alone would.
    ASSERT_TRUE(tab_into(test));
    // Runs when the recipient dialog opens modally: it types the address and presses Return to
    // accept.
    on_next_modal([&](QDialog* recipient) {
        QComboBox* combo = child<QComboBox>(recipient, "edtmailto");
        combo->setEditText("");
        QTest::keyClicks(combo, QString::fromStdString(to));
        QTest::keyClick(combo, Qt::Key_Return);
    });
    QTest::keyClick(test, Qt::Key_Return);
    ASSERT_TRUE(editor.TestRunning());
    // Waits for the send to end and its box to have been shown and answered.
    ASSERT_TRUE(wait_until([&] { return !editor.TestRunning() && !boxes.shown().empty(); }, 30000));
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"The test mail has been sent to " + to});
    // The box gone, the editor is the active window again (as a window manager
    // makes it), and its focus where the editor kept it.
    EXPECT_EQ(editor.focusWidget(), test) << editor.focusWidget()->objectName().toStdString();
    // Activates the editor as a window manager would once the box is gone.
    editor.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    ASSERT_EQ(QApplication::focusWidget(), test);

    bool asked_again = false;
    // Only records that the recipient dialog opened again.
    on_next_modal([&](QDialog* recipient) { asked_again = recipient->objectName() == "fget_email_address"; });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(asked_again);
    EXPECT_TRUE(editor.isVisible());
    // A result of 0 means the editor was not closed by the second Return.
    EXPECT_EQ(editor.result(), 0) << "the editor was closed";
}

}  // namespace
