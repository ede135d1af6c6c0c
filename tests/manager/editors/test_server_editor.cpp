// The MySQL server editor and list page offscreen: rows read back against the
// values typed, the checks in their order, and the connection test against the
// fixture server, a closed loopback port and a silent loopback listener.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <map>

#include "manager/base/tdm.h"
#include "manager/editors/server_editor.h"
#include "manager/editors/server_page.h"
#include "mysqlclient/client_timeouts.h"
#include "support/button_keys.h"
#include "support/window_fixture.h"

namespace {

using namespace halvora::test;

using Row = std::map<std::string, std::string>;

// Builds on WindowTest, whose dm, dialogs, child, services and wait_until the helpers and tests
// below use; each test reads the server table back through rows() and seeds it through addRow().
class ServerEditorTest : public WindowTest {
protected:
    // Every column of the rows, by name, in id order.
    std::vector<Row> rows()
    {
        std::vector<Row> result;
        // Ordered by id, so back() is the row with the highest id, which is the one a test has
        // just saved.
        auto q = dm->open_query("select * from tblserver order by id");
        // A null query yields an empty vector, and each row maps every column name to its text, so
        // a test can compare any column without knowing how many there are.
        for (; q && !q->Eof(); q->Next()) {
            Row row;
            for (int i = 0; i < q->FieldCount(); ++i) row[q->FieldName(i)] = q->Field(i).AsString();
            result.push_back(row);
        }
        return result;
    }

    // Every seeded row gets host h1, port 3306, user u1, password p1 and the four SSL paths plus a
    // cipher, so a test can check that the editor keeps the columns it shows no field for.
    int addRow(const std::string& name, int sslconn = 0)
    {
        EXPECT_TRUE(dm->exec_sql("insert into tblserver (servername, dbhost, port, dbuser, dbpwd, sslconn, key_path, "
                                 "cert_path, ca_path, pem_path, cipher) values (?, 'h1', 3306, 'u1', 'p1', ?, "
                                 "'/k.pem', '/c.pem', '/ca.pem', '/certs', 'AES256-SHA')",
                                 {name, sslconn}));
        // The returned id is what an editor or page command is opened with; 0 instead means a new
        // server.
        return static_cast<int>(dm->LastInsertId());
    }

    static void setText(Tfserveredit& editor, const char* name, const std::string& text)
    {
        // Clearing first and typing key by key sends the text through the line edit as user input,
        // so the editor sees it as if it were typed.
        QLineEdit* edit = child<QLineEdit>(&editor, name);
        edit->clear();
        QTest::keyClicks(edit, QString::fromStdString(text));
    }
    static void click(QWidget* root, const char* name)
    {
        QTest::mouseClick(child<QPushButton>(root, name), Qt::LeftButton);
    }
};

TEST_F(ServerEditorTest, NewAndEditedServersReadBackAsTyped)
{
    // The typed map is keyed by the widgets' object names and the expected row by column names;
    // only the columns listed are checked.
    struct Case {
        const char* what;
        std::map<std::string, std::string> typed;  // edits changed from the defaults
        Row expected;                              // columns of the row afterwards
    } cases[] = {
        {"defaults",
         {},
         {{"servername", "New Server"},
          {"dbhost", "localhost"},
          {"port", "3306"},
          {"dbuser", "root"},
          {"dbpwd", ""},
          {"sslconn", "0"},
          {"ca_path", ""}}},
        {"blanks around",
         {{"edtname", "  db02 "},
          {"edthost", " 127.0.0.1 "},
          {"edtport", " 3307"},
          {"edtuser", " admin "},
          {"edtpwd", " pw 'x\" "},
          {"edtconfirm", " pw 'x\" "}},
         {{"servername", "db02"},
          {"dbhost", "127.0.0.1"},
          {"port", "3307"},
          {"dbuser", "admin"},
          {"dbpwd", "pw 'x\""},
          {"sslconn", "0"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tfserveredit editor(0);
        // std::map visits its keys in sorted order, so edtconfirm is typed before edtpwd; no check
        // here depends on that order.
        for (const auto& [name, text] : c.typed) setText(editor, name.c_str(), text);
        click(&editor, "btnok");
        EXPECT_EQ(editor.result(), QDialog::Accepted);
        // The last dialog text is streamed on failure so that an unexpected check message shows in
        // the output.
        EXPECT_EQ(dialogs.count(), 0u) << dialogs.last_text();
        // Asserted so that back() on the next line never runs on an empty vector.
        ASSERT_FALSE(rows().empty());
        const Row row = rows().back();
        // For the second case the blanks around name, host, port, user and password are all gone,
        // while the quote characters inside the password are stored unchanged.
        for (const auto& [column, value] : c.expected) EXPECT_EQ(row.at(column), value) << column;
    }

    // An SSL server keeps its switch, paths and cipher when this editor saves it.
    const int id = addRow("tls", 1);
    Tfserveredit editor(id);
    // Opening an existing id fills the confirmation field with the stored password, so saving
    // without retyping it passes the match check.
    EXPECT_EQ(child<QLineEdit>(&editor, "edtconfirm")->text(), "p1");
    setText(editor, "edthost", "h2");
    click(&editor, "btnok");
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    const Row row = rows().back();
    // Only the host was edited; the SSL switch, the paths and the cipher must come back exactly as
    // addRow stored them.
    const Row kept = {{"servername", "tls"},  {"dbhost", "h2"},       {"dbpwd", "p1"},
                      {"sslconn", "1"},       {"key_path", "/k.pem"}, {"cert_path", "/c.pem"},
                      {"ca_path", "/ca.pem"}, {"pem_path", "/certs"}, {"cipher", "AES256-SHA"}};
    for (const auto& [column, value] : kept) EXPECT_EQ(row.at(column), value) << column;
}

// Each case breaks two fields and expects only the message of the check that runs first, giving
// this order: name, host, port and user required, port an integer, passwords equal, name free.
TEST_F(ServerEditorTest, ChecksRunInOrderAndOnlyTheFirstFailureShows)
{
    // db01 is seeded so that the name check has a row to collide with.
    addRow("db01");
    struct Case {
        std::map<std::string, std::string> typed;
        const char* message;  // empty: saved
    } cases[] = {
        {{{"edtname", " "}, {"edthost", ""}}, "Server name is requried."},
        {{{"edthost", "\t"}, {"edtport", ""}}, "Host is requried."},
        {{{"edtport", "  "}, {"edtuser", ""}}, "Port is requried."},
        {{{"edtuser", ""}, {"edtport", "x"}}, "User is requried."},
        {{{"edtport", "3306 "}, {"edtconfirm", "other"}},
         "Invalid port number , error='3306 ' is not a valid integer value"},
        {{{"edtport", "33o6"}, {"edtname", "db01"}}, "Invalid port number , error='33o6' is not a valid integer value"},
        {{{"edtpwd", "pw "}, {"edtconfirm", "pw"}, {"edtname", "db01"}}, "Passwords are not identical."},
        {{{"edtname", " DB01 "}}, "Server name : ' DB01 ' has been taken."},
        {{{"edtport", " 3306"}, {"edtname", "db03"}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Cleared per case so that texts() holds exactly the messages of this save.
        dialogs.clear();
        const size_t before = rows().size();
        Tfserveredit editor(0);
        // Shown so that isVisible() can prove that a failed check leaves the editor open.
        editor.show();
        for (const auto& [name, text] : c.typed) setText(editor, name.c_str(), text);
        click(&editor, "btnok");
        // An empty message marks the one case expected to save; " 3306" with a leading blank
        // passes, while "3306 " with a trailing blank fails as shown above.
        if (*c.message == 0) {
            EXPECT_EQ(editor.result(), QDialog::Accepted);
            EXPECT_EQ(rows().size(), before + 1);
            continue;
        }
        // Exactly one message: after the first failing check no later check reports.
        EXPECT_EQ(dialogs.texts(), std::vector<std::string>{c.message});
        EXPECT_TRUE(editor.isVisible());
        // A refused save must insert nothing, so the row count stays where it was.
        EXPECT_EQ(rows().size(), before);
    }
}

// Editing db02: the name check skips its own row, so DB02, which matches it without regard to
// case, is accepted, while db01 belongs to another row and is refused.
TEST_F(ServerEditorTest, RenamesAreCheckedAgainstTheOtherRowsOnly)
{
    addRow("db01");
    const int id = addRow("db02");
    struct Case {
        const char* name;
        const char* message;
    } cases[] = {
        {"db01", "Server name : 'db01' has been taken."},
        {"DB02", ""},  // its own name in other letters
        {"db02", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        Tfserveredit editor(id);
        setText(editor, "edtname", c.name);
        click(&editor, "btnok");
        EXPECT_EQ(dialogs.texts(), *c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        // QDialog::result() stays Rejected when OK does not accept, so a refused rename reads as
        // Rejected.
        EXPECT_EQ(editor.result(), *c.message ? QDialog::Rejected : QDialog::Accepted);
    }
}

TEST_F(ServerEditorTest, SavingAServerDeletedMeanwhileIsRefused)
{
    // The editor reads the row first; the delete then happens behind it, before OK is clicked.
    const int id = addRow("gone");
    Tfserveredit editor(id);
    editor.show();
    ASSERT_TRUE(dm->exec_sql("delete from tblserver where id=?", {id}));
    click(&editor, "btnok");
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"The server has been deleted meanwhile; nothing was saved."});
    EXPECT_TRUE(editor.isVisible());
    // The save neither updates a row nor falls back to inserting one, so the table stays empty.
    EXPECT_TRUE(rows().empty());
}

// Saving the defaults would overwrite the row: OK is off, also after a connection test.
TEST_F(ServerEditorTest, AServerThatCannotBeReadIsNeverSavedOver)
{
    const int id = addRow("kept");
    const std::vector<Row> before = rows();
    // With the table renamed the editor's read fails; renaming it back before anything is saved
    // makes sure the refusal comes from the failed read and not from a missing table.
    ASSERT_TRUE(dm->exec_sql("alter table tblserver rename to tblserver_away"));
    Tfserveredit editor(id);
    ASSERT_TRUE(dm->exec_sql("alter table tblserver_away rename to tblserver"));
    editor.show();
    ASSERT_EQ(dialogs.count(), 2u) << "the catalogue's message, then ours";
    EXPECT_EQ(dialogs.last_text(), "The server could not be read; it cannot be saved from here.");
    // The fields stay empty rather than showing the new-server defaults, which OK could otherwise
    // write over the stored row.
    for (const char* name : {"edtname", "edthost", "edtport", "edtuser", "edtpwd", "edtconfirm"})
        EXPECT_EQ(child<QLineEdit>(&editor, name)->text(), "") << name << ": no new server's default";
    EXPECT_FALSE(child<QPushButton>(&editor, "btnok")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(&editor, "btntest")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(&editor, "btncancel")->isEnabled());

    // The fixture server's real settings make the connection test succeed, proving that a passing
    // test does not re-enable OK.
    const Services& s = services();
    setText(editor, "edtname", "other");
    setText(editor, "edthost", s.mysqlHost);
    setText(editor, "edtport", std::to_string(s.mysqlPort));
    setText(editor, "edtuser", s.mysqlUser);
    setText(editor, "edtpwd", s.mysqlPassword);
    setText(editor, "edtconfirm", s.mysqlPassword);
    click(&editor, "btntest");
    ASSERT_TRUE(wait_until([&] { return !editor.TestRunning(); }));
    EXPECT_EQ(dialogs.last_text(), "Settings is OK.");
    EXPECT_FALSE(child<QPushButton>(&editor, "btnok")->isEnabled()) << "not even after a test";
    // Neither Return nor a click on the disabled OK may accept; the whole table, every column,
    // must equal the snapshot taken before.
    QTest::keyClick(&editor, Qt::Key_Return);
    click(&editor, "btnok");
    EXPECT_NE(editor.result(), QDialog::Accepted);
    EXPECT_EQ(rows(), before);
}

// The test runs on a thread of its own: the event loop goes on (a timer keeps
// ticking), Test and OK stay disabled until the message shows; a silent server's
// within 10 s beyond what a refusing server's, measured before it, takes.
TEST_F(ServerEditorTest, ConnectionTestReportsWithinTenSecondsWhileTheWindowRuns)
{
    const Services& s = services();
    // SilentListener accepts connections on loopback but never answers, while closedPort() gives a
    // port with nothing listening, so it refuses at once.
    SilentListener silent;
    const int refusing = closedPort();
    struct Case {
        const char* what;
        int port;
        std::string user, password;
        const char* message;
    } cases[] = {
        {"fixture server", s.mysqlPort, s.mysqlUser, s.mysqlPassword, "Settings is OK."},
        {"wrong password", s.mysqlPort, s.mysqlUser, "nope",
         "Failed to connect to mysql server , error=MySQL error: Access denied"},
        {"closed port", refusing, "root", "", "Failed to connect to mysql server , error=MySQL error: Can't connect"},
        {"silent listener", silent.port(), "root", "",
         "Failed to connect to mysql server , error=MySQL error: Lost connection"},
    };
    qint64 refused_ms = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.clear();
        Tfserveredit editor(0);
        editor.show();
        setText(editor, "edthost", s.mysqlHost);
        setText(editor, "edtport", std::to_string(c.port));
        setText(editor, "edtuser", c.user);
        setText(editor, "edtpwd", c.password);
        setText(editor, "edtconfirm", c.password);
        // A timer ticking every 20 ms counts how often the event loop runs while the test is under
        // way.
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(20);
        QElapsedTimer clock;
        clock.start();
        click(&editor, "btntest");
        // Checked right after the click and before any waiting, so these states hold while the
        // test thread is still running.
        EXPECT_TRUE(editor.TestRunning());
        EXPECT_FALSE(child<QPushButton>(&editor, "btnok")->isEnabled());
        EXPECT_FALSE(child<QPushButton>(&editor, "btntest")->isEnabled());
        EXPECT_TRUE(child<QPushButton>(&editor, "btncancel")->isEnabled());
        // Waits up to 60000 ms, far beyond any expected timeout, so a hang fails the assertion
        // instead of blocking the run.
        ASSERT_TRUE(wait_until([&] { return dialogs.count() > 0; }, 60000));
        const qint64 elapsed = clock.elapsed();
        // rfind(message, 0) == 0 means the text starts with the expected prefix; the driver's own
        // detail may follow it.
        EXPECT_EQ(dialogs.last_text().rfind(c.message, 0), 0u) << dialogs.last_text();
        EXPECT_EQ(dialogs.count(), 1u);
        if (c.port == refusing) refused_ms = elapsed;
        if (c.port == silent.port()) {
            // kManagerConnectTimeout is multiplied by 1000 to compare it with elapsed
            // milliseconds; the silent server must take at least the full connect timeout.
            EXPECT_GE(elapsed, kManagerConnectTimeout * 1000);
            // The bound is relative: if the refused connection took 40 ms, the silent one must
            // report in under 10040 ms.
            EXPECT_LT(elapsed, refused_ms + 10000) << "refused: " << refused_ms << " ms";
            // More than 10 ticks at 20 ms means the loop kept running for over 200 ms while the
            // test was waiting.
            EXPECT_GT(ticks, 10);
        }
        EXPECT_FALSE(editor.TestRunning());
        // Once the message has shown, the test is over and OK is enabled again.
        EXPECT_TRUE(child<QPushButton>(&editor, "btnok")->isEnabled());
    }
    EXPECT_TRUE(rows().empty()) << "a test saves nothing";
}

// While Test is disabled the focus waits on Cancel; after the test it is back on
// Test, so that Return tests again instead of closing the editor. Where the user
// put it meanwhile, it stays.
TEST_F(ServerEditorTest, AfterATestTheFocusIsBackOnTest)
{
    Tfserveredit editor(0);
    setText(editor, "edthost", "127.0.0.1");
    // A closed port makes each test fail quickly, so every round ends with one message.
    setText(editor, "edtport", std::to_string(closedPort()));
    auto* test = child<QPushButton>(&editor, "btntest");
    for (int round = 1; round <= 2; ++round) {
        // Round 2 presses Return on Test again; it must run a second test, counted by the dialogs,
        // and not close the editor.
        ASSERT_TRUE(press_key_on(test, return_keys()[0]));
        EXPECT_TRUE(editor.TestRunning());
        EXPECT_EQ(QApplication::focusWidget(), child<QPushButton>(&editor, "btncancel"));
        ASSERT_TRUE(wait_until([&] { return !editor.TestRunning(); }));
        EXPECT_EQ(QApplication::focusWidget(), test) << "round " << round;
        EXPECT_TRUE(editor.isVisible());
        EXPECT_EQ(dialogs.count(), size_t(round));
    }
    // A third run, during which the user moves the focus to the name; when the test ends the focus
    // must stay there.
    ASSERT_TRUE(press_key_on(test, return_keys()[0]));
    auto* name = child<QLineEdit>(&editor, "edtname");
    name->setFocus();
    ASSERT_TRUE(wait_until([&] { return !editor.TestRunning(); }));
    EXPECT_EQ(QApplication::focusWidget(), name);
}

// The editor opens with the focus in the name, its text chosen, so that a name
// typed at once replaces the default or the stored one.
TEST_F(ServerEditorTest, ANameTypedAtOnceReplacesTheOneShown)
{
    const int stored = addRow("stored");
    // Run for a new server and for a stored one: the name shown is the default in one case and the
    // stored name in the other.
    for (int id : {0, stored}) {
        SCOPED_TRACE(id);
        Tfserveredit editor(id);
        editor.show();
        editor.activateWindow();
        // Focus is reported only for the active window, so the test waits for activation before
        // checking it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
        auto* name = child<QLineEdit>(&editor, "edtname");
        ASSERT_EQ(QApplication::focusWidget(), name);
        QTest::keyClicks(name, "Prod");
        // Because the whole name is selected, typing replaces it; with only the cursor at the end,
        // the text would read "storedProd" instead of "Prod".
        EXPECT_EQ(name->text(), "Prod");
    }
}

TEST_F(ServerEditorTest, AClosedEditorNeverHearsOfItsTest)
{
    auto editor = std::make_unique<Tfserveredit>(0);
    setText(*editor, "edthost", "127.0.0.1");
    setText(*editor, "edtport", std::to_string(closedPort()));
    click(editor.get(), "btntest");
    // The editor is destroyed while its connection test is still running.
    editor.reset();
    // Waiting a second lets events be processed, so any report queued from the test would be
    // delivered; none may show.
    QTest::qWait(1000);
    EXPECT_EQ(dialogs.count(), 0u);
}

class ServerPageTest : public ServerEditorTest {
protected:
    // Stands in for the modal editor: types into a real one and clicks OK.
    std::function<bool(int32_t, QWidget*)> scriptedEditor(std::map<std::string, std::string> typed)
    {
        // typed is captured by value, so it outlives the call to scriptedEditor; each call records
        // the id it was given and returns true only if OK accepted.
        return [this, typed](int32_t id, QWidget*) {
            edited.push_back(id);
            Tfserveredit editor(id);
            for (const auto& [name, text] : typed) setText(editor, name.c_str(), text);
            click(&editor, "btnok");
            return editor.result() == QDialog::Accepted;
        };
    }
    static std::vector<std::string> names(QTableWidget* lv)
    {
        std::vector<std::string> result;
        // Column 0 holds the server name; columns 1 to 3 hold host, port and user, as the test
        // below checks.
        for (int row = 0; row < lv->rowCount(); ++row) result.push_back(lv->item(row, 0)->text().toStdString());
        return result;
    }
    std::vector<int32_t> edited;
};

TEST_F(ServerPageTest, CommandsAddEditAndDeleteRows)
{
    addRow("b-server");
    const int a = addRow("a-server");
    Tfserverman page;
    auto* lv = child<QTableWidget>(&page, "lv");
    // The list is sorted by name: a-server comes first although it was inserted second.
    EXPECT_EQ(names(lv), (std::vector<std::string>{"a-server", "b-server"}));
    EXPECT_EQ(lv->item(0, 1)->text(), "h1");
    EXPECT_EQ(lv->item(0, 2)->text(), "3306");
    EXPECT_EQ(lv->item(0, 3)->text(), "u1");
    EXPECT_EQ(page.SelectedServerId(), 0);

    page.edit_server = scriptedEditor({{"edtname", "c-server"}});
    page.btnnewClick();
    EXPECT_EQ(names(lv), (std::vector<std::string>{"a-server", "b-server", "c-server"}));

    // With no row selected the edit hook is not called, so edited still holds only the 0 from New.
    page.btneditClick();  // nothing selected: nothing happens
    EXPECT_EQ(edited, std::vector<int32_t>{0});
    lv->selectRow(0);
    page.edit_server = scriptedEditor({{"edtname", "d-server"}});
    page.btneditClick();
    EXPECT_EQ(edited, (std::vector<int32_t>{0, a}));
    // Renaming a-server to d-server sorts it to the end of the list.
    EXPECT_EQ(names(lv), (std::vector<std::string>{"b-server", "c-server", "d-server"}));

    // The list rebuilt after the edit has no selection, so Delete asks for one.
    page.btndeleteClick();
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Please select an item ."});
    lv->selectRow(2);
    dialogs.clear();
    // The first confirmation is answered No and deletes nothing; the second, answered Yes, deletes
    // d-server, so the same question shows twice.
    dialogs.answer(DialogButton::No);
    page.btndeleteClick();
    dialogs.answer(DialogButton::Yes);
    page.btndeleteClick();
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"Are you sure to delete selected data?",
                                                         "Are you sure to delete selected data?"}));
    EXPECT_EQ(names(lv), (std::vector<std::string>{"b-server", "c-server"}));
    std::vector<std::string> stored;
    for (const Row& row : rows()) stored.push_back(row.at("servername"));
    EXPECT_EQ(stored, (std::vector<std::string>{"b-server", "c-server"}));

    // The rows are deleted behind the page; only Refresh makes the list read the empty table.
    ASSERT_TRUE(dm->exec_sql("delete from tblserver"));
    page.btnrefreshClick();
    EXPECT_EQ(lv->rowCount(), 0);
}

TEST_F(ServerPageTest, ToolbarCarriesTheFourCommands)
{
    QWidget host;
    std::array<QToolButton*, TToolbarSlots::kButtons> buttons;
    std::array<QWidget*, TToolbarSlots::kDividers> dividers;
    // Buttons and dividers are parented to host, which owns and frees them, and showing host lets
    // isVisible() reflect what the page sets.
    for (int i = 0; i < TToolbarSlots::kButtons; ++i) buttons[i] = new QToolButton(&host);
    for (int i = 0; i < TToolbarSlots::kDividers; ++i) dividers[i] = new QWidget(&host);
    TToolbarSlots toolbar(buttons, dividers);
    host.show();
    Tfserverman page(&host);
    EXPECT_EQ(page.PageTitle(), "MySQL Server");
    toolbar.reset();
    page.AttachToolbar(toolbar);
    const char* captions[4] = {"New Server", "Edit", "Delete", "Refresh"};
    const char* hints[4] = {"Configure new mysql server", "Edit selected mysql server", "Delete configuration",
                            "Reload mysql configurations"};
    for (int i = 0; i < TToolbarSlots::kButtons; ++i) {
        SCOPED_TRACE(i);
        // Only the first four slots are used by this page; every later button is hidden.
        EXPECT_EQ(buttons[i]->isVisible(), i < 4);
        if (i < 4) {
            EXPECT_EQ(buttons[i]->text(), captions[i]);
            EXPECT_EQ(buttons[i]->statusTip(), hints[i]);
        }
    }
    EXPECT_FALSE(dividers[2]->isVisible());
    // Slot 2 carries Delete, so clicking it with nothing selected asks for a selection.
    toolbar.click(2);  // Delete without a selection
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Please select an item ."});
}

}  // namespace
