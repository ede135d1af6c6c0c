// Return and Enter in the server and job editors and the panels they embed, with
// real key events to the focused control: on a push button they press that
// button and no other; in a line edit, a list or a tree they press OK. After a
// job's load, typing goes where the user put the focus, or into the name.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

#include "catalog/settings_xml.h"
#include "manager/editors/backup_editor.h"
#include "manager/editors/check_tree_view.h"
#include "manager/editors/mail_server_hook.h"
#include "manager/editors/restore_editor.h"
#include "manager/editors/server_editor.h"
#include "manager/editors/sync_editor.h"
#include "manager/editors/widget_mysqldbs.h"
#include "manager/editors/widget_sync.h"
#include "support/button_keys.h"
#include "support/job_rows.h"
#include "support/window_fixture.h"

namespace {

using namespace halvora::test;
using Texts = std::vector<std::string>;
using Prepare = std::function<void(QDialog&)>;

enum class Outcome { Open, Saved, Cancelled };

// What one focused button does on Return: the dialogs of the seam it shows (a
// file dialog by its caption, cancelled), the dialogs of our own it opens, and
// whether the editor saves, stays open or is cancelled.
struct ButtonCase {
    const char* button;
    Prepare prepare;
    Texts seam;
    QStringList opened;
    Outcome outcome = Outcome::Open;
    std::function<void(QDialog&)> check;
};

struct EditorCase {
    const char* name;
    std::function<std::unique_ptr<QDialog>()> open;
    Prepare fill_valid;
    std::vector<ButtonCase> buttons;
};

int row_count()
{
    auto jobs = dm->open_query("select (select count(*) from tbljob) + (select count(*) from tblserver)");
    return jobs ? jobs->Field(0).AsInteger() : -1;
}

template <typename T = QWidget>
T* find(QDialog& editor, const char* name)
{
    return child<T>(&editor, name);
}

void set_text(QDialog& editor, const char* name, const QString& text) { find<QLineEdit>(editor, name)->setText(text); }

// Picks an item as a user does, so that what hangs on the choice runs.
void choose(QComboBox* combo, const QString& text)
{
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

QTreeWidgetItem* tree_node(QDialog& editor, const char* tree, const QString& caption)
{
    const auto found = find<TCheckTreeView>(editor, tree)->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    if (found.isEmpty()) ADD_FAILURE() << "no node " << caption.toStdString();
    return found.value(0);
}

void click_node(QDialog& editor, const char* tree_name, const QString& caption)
{
    auto* tree = find<TCheckTreeView>(editor, tree_name);
    auto* pages = find<QTabWidget>(editor, "pc");
    for (int i = 0; i < pages->count(); ++i)
        if (pages->widget(i)->isAncestorOf(tree)) pages->setCurrentIndex(i);
    QTreeWidgetItem* node = tree_node(editor, tree_name, caption);
    // The server may hold more databases than the tree shows at once.
    tree->scrollToItem(node);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
}

bool editor_busy(QDialog& editor)
{
    auto* databases = editor.findChild<TWidgetMySQLDB*>("widgetmysqldb");
    auto* sync = editor.findChild<TWidgetSync*>("widgetsync");
    auto* server = qobject_cast<Tfserveredit*>(&editor);
    return (databases && databases->Busy()) || (sync && sync->Busy()) || (server && server->TestRunning());
}

void wait_idle(QDialog& editor)
{
    ASSERT_TRUE(wait_until([&] { return !editor_busy(editor); }, 20000));
}

class EditorKeysTest : public WindowTest {
protected:
    EditorKeysTest()
    {
        module->reopen_delay_ms = 0;
        const Services& s = services();
        for (const char* name : {"src", "dst"})
            dm->exec_sql("insert into tblserver (servername, dbhost, port, dbuser, dbpwd, sslconn) "
                         "values (?, ?, ?, ?, ?, 0)",
                         {name, s.mysqlHost, s.mysqlPort, s.mysqlUser, s.mysqlPassword});
        for (const char* db : {"crm", "shop"})
            dm->exec_sql("insert into tblbackups (jobid, jobname, backuplevel, jobtype, servername, dbname, tablename, "
                         "backupname, creationtime, backup_format, isok, outputfiletype) "
                         "values (1, 'b', 0, 0, 'src', ?, '', ?, '2024-05-01 00:00:00', 1, 1, 0)",
                         {db, std::string("/b/") + db + ".sql"});
        dm->exec_sql("insert into tblbackups (jobid, jobname, backuplevel, jobtype, servername, dbname, tablename, "
                     "backupname, creationtime, backup_format, isok, outputfiletype) "
                     "values (1, 'b', 1, 0, 'src', 'crm', 'leads', '/b/leads.sql', '2024-05-01 00:00:00', 1, 1, 0)");
        set_mail_server_dialog([this](QWidget*) { mail_servers_shown.append("mail servers"); });
    }
    ~EditorKeysTest() override { set_mail_server_dialog({}); }

    static std::vector<EditorCase> editors(const std::string& backup_path);

    QStringList mail_servers_shown;
    TempDir backups;
};

std::vector<EditorCase> EditorKeysTest::editors(const std::string& backup_path)
{
    const QString path = QString::fromStdString(backup_path);
    const Prepare notify_always = [](QDialog& e) { find<QRadioButton>(e, "rbemailnotifyalways")->click(); };
    const Texts browse = {"Please select a backup path"};
    // The chosen database's node in front: its target edits are on.
    const Prepare shop_in_front = [](QDialog& e) { click_node(e, "tvbackups", "shop"); };
    return {
        {"server",
         [] { return std::make_unique<Tfserveredit>(0); },
         [](QDialog& e) {
             const Services& s = services();
             set_text(e, "edtname", "keys");
             set_text(e, "edthost", QString::fromStdString(s.mysqlHost));
             set_text(e, "edtport", QString::number(s.mysqlPort));
             set_text(e, "edtuser", QString::fromStdString(s.mysqlUser));
             set_text(e, "edtpwd", QString::fromStdString(s.mysqlPassword));
             set_text(e, "edtconfirm", QString::fromStdString(s.mysqlPassword));
         },
         {{"btntest", {}, {"Settings is OK."}},
          {"btnok", {}, {}, {}, Outcome::Saved},
          {"btncancel", {}, {}, {}, Outcome::Cancelled}}},
        {"backup",
         [] { return std::make_unique<Tfbackupedit>(0, false); },
         [path](QDialog& e) {
             set_text(e, "edtjobname", "keys");
             choose(find<QComboBox>(e, "cmbserver"), "src");
             wait_idle(e);
             find<QComboBox>(e, "cmbselection")->setCurrentIndex(1);  // exclude: nothing to check
             find<QComboBox>(e, "edtbackuppath")->setEditText(path);
         },
         {{"Button1", {}, {}, {"fserverlistdialog"}},
          {"btnbrowse", {}, browse},
          {"btnmailserver", notify_always, {}, {"mail servers"}},
          {"btnok", {}, {}, {}, Outcome::Saved},
          {"btncancel", {}, {}, {}, Outcome::Cancelled}}},
        {"restore",
         [] { return std::make_unique<Tfrestoreedit>(0, false); },
         [](QDialog& e) {
             find<TCheckTreeView>(e, "tvbackups")->ChangeNodeState(tree_node(e, "tvbackups", "shop"), csChecked);
         },
         {{"btnadd",
           [](QDialog& e) { set_text(e, "edtpwd", "secret"); },
           {},
           {},
           Outcome::Open,
           [](QDialog& e) { EXPECT_EQ(find<QListWidget>(e, "pwdlist")->count(), 1); }},
          {"btndelete",
           [](QDialog& e) {
               auto* list = find<QListWidget>(e, "pwdlist");
               list->addItem("old");
               list->setCurrentRow(0);
           },
           {},
           {},
           Outcome::Open,
           [](QDialog& e) { EXPECT_EQ(find<QListWidget>(e, "pwdlist")->count(), 0); }},
          {"btnapplyall", shop_in_front, {}},
          {"btnreset", shop_in_front, {}},
          {"btnmailserver", notify_always, {}, {"mail servers"}},
          {"btnok", {}, {}, {}, Outcome::Saved},
          {"btncancel", {}, {}, {}, Outcome::Cancelled}}},
        {"sync",
         [] { return std::make_unique<Tfsyncedit>(0, false); },
         [](QDialog& e) {
             set_text(e, "edtjobname", "keys");
             choose(find<QComboBox>(e, "cmbsource"), "src");
             wait_idle(e);
             find<TCheckTreeView>(e, "tv")->ChangeNodeState(tree_node(e, "tv", "shop"), csChecked);
             choose(find<QComboBox>(e, "cmbtarget"), "dst");
         },
         {{"btnreset", [](QDialog& e) { click_node(e, "tv", "shop"); }, {}},
          {"btnbrowse", {}, browse},
          {"btnmailserver", notify_always, {}, {"mail servers"}},
          {"btnok", {}, {}, {}, Outcome::Saved},
          {"btncancel", {}, {}, {}, Outcome::Cancelled}}},
    };
}

TEST_F(EditorKeysTest, AFocusedButtonTakesReturnAndEnterForItself)
{
    for (const EditorCase& e : editors(backups.path())) {
        SCOPED_TRACE(e.name);
        {
            // Every push button of the editor and its panels is in the table.
            auto editor = e.open();
            QStringList listed;
            for (const ButtonCase& b : e.buttons) listed.append(b.button);
            listed.sort();
            EXPECT_EQ(push_button_names(editor.get()), listed);
        }
        for (const ButtonCase& b : e.buttons) {
            for (const KeyStroke& key : return_keys()) {
                SCOPED_TRACE(std::string(b.button) + " " + key.name);
                auto editor = e.open();
                editor->show();
                e.fill_valid(*editor);
                if (b.prepare) b.prepare(*editor);
                ASSERT_TRUE(dialogs.texts().empty()) << dialogs.last_text();
                if (b.seam == Texts{"Please select a backup path"}) dialogs.choose(QString());
                const int rows = row_count();
                PressedButtons pressed(editor.get());
                ClosedDialogs closed;
                ASSERT_TRUE(press_key_on(child<QPushButton>(editor.get(), b.button), key));
                wait_idle(*editor);

                EXPECT_EQ(pressed.take(), QStringList{b.button});
                EXPECT_EQ(dialogs.texts(), b.seam);
                EXPECT_EQ(closed.take() + std::exchange(mail_servers_shown, {}), b.opened);
                EXPECT_EQ(row_count(), rows + (b.outcome == Outcome::Saved ? 1 : 0));
                EXPECT_EQ(editor->isVisible(), b.outcome == Outcome::Open);
                if (b.outcome != Outcome::Open)
                    EXPECT_EQ(editor->result(), b.outcome == Outcome::Saved ? QDialog::Accepted : QDialog::Rejected);
                if (b.check) b.check(*editor);
                dialogs.clear();
                dm->exec_sql("delete from tbljob");
                dm->exec_sql("delete from tblserver where servername not in ('src', 'dst')");
            }
        }
    }
}

TEST_F(EditorKeysTest, ReturnInALineEditListOrTreePressesOk)
{
    for (const EditorCase& e : editors(backups.path())) {
        SCOPED_TRACE(e.name);
        auto editor = e.open();
        editor->show();
        e.fill_valid(*editor);
        // Every control that can be turned on, so that its inputs are reachable.
        for (QCheckBox* box : editor->findChildren<QCheckBox*>())
            if (box->isEnabled()) box->setChecked(true);
        if (auto* always = editor->findChild<QRadioButton*>("rbemailnotifyalways")) always->click();
        // A name that fails the first check keeps the editor open and says so once.
        auto* name = editor->findChild<QLineEdit*>("edtjobname");
        if (!name) name = find<QLineEdit>(*editor, "edtname");
        name->clear();
        find<QPushButton>(*editor, "btnok")->click();
        ASSERT_EQ(dialogs.count(), 1u);
        const Texts first_check = dialogs.texts();
        dialogs.clear();

        const std::vector<QWidget*> fields = return_fields(editor.get());
        EXPECT_GE(fields.size(), 6u);
        PressedButtons pressed(editor.get());
        ClosedDialogs closed;
        for (QWidget* field : fields) {
            for (const KeyStroke& key : return_keys()) {
                SCOPED_TRACE(field->objectName().toStdString() + " (" + field->metaObject()->className() + ") " +
                             key.name);
                if (!press_key_on(field, key)) continue;
                // Qt's inline completion of a list with typing takes one Return to
                // accept the text it offers; the next one is the dialog's.
                QStringList by_key = pressed.take();
                auto* combo = qobject_cast<QComboBox*>(field);
                if (combo && combo->isEditable() && by_key.isEmpty()) {
                    QTest::keyClick(field, key.key, key.modifiers);
                    by_key = pressed.take();
                }
                EXPECT_EQ(by_key, QStringList{"btnok"});
                EXPECT_EQ(dialogs.texts(), first_check);
                EXPECT_TRUE(closed.take().isEmpty());
                EXPECT_TRUE(editor->isVisible());
                dialogs.clear();
            }
        }
        EXPECT_TRUE(mail_servers_shown.isEmpty());
    }
}

// The restore editor's target database: Return saves the job as it stands and
// does not give every chosen item that target first.
TEST_F(EditorKeysTest, ReturnInTheRestoreTargetSavesOnlyThatItemsTarget)
{
    Tfrestoreedit editor(0, false);
    editor.show();
    auto* tree = child<TCheckTreeView>(&editor, "tvbackups");
    tree->ChangeNodeState(tree_node(editor, "tvbackups", "shop"), csChecked);
    tree->ChangeNodeState(tree_node(editor, "tvbackups", "leads"), csChecked);
    click_node(editor, "tvbackups", "shop");
    PressedButtons pressed(&editor);
    auto* target = child<QLineEdit>(&editor, "edttargetdb");
    ASSERT_TRUE(target->isEnabled());
    target->setText("shop_new");
    ASSERT_TRUE(press_key_on(target, return_keys()[0]));

    EXPECT_EQ(pressed.take(), QStringList{"btnok"});
    ASSERT_EQ(editor.result(), QDialog::Accepted) << dialogs.last_text();
    const std::string stored = job_row(last_job_id()).at("resbackups");
    EXPECT_NE(stored.find("shop_new"), std::string::npos) << stored;
    EXPECT_EQ(stored.find("shop_new"), stored.rfind("shop_new")) << "only shop goes to shop_new: " << stored;
}

// The backup editor's database tree: Return saves the job with its server, and
// opens no server list that would clear the server.
TEST_F(EditorKeysTest, ReturnInTheDatabaseTreeSavesTheBackupJob)
{
    Tfbackupedit editor(0, false);
    editor.show();
    editors(backups.path())[1].fill_valid(editor);
    auto* tree = child<TCheckTreeView>(&editor, "tvdatabases");
    tree->setCurrentItem(tree->topLevelItem(0));
    PressedButtons pressed(&editor);
    ClosedDialogs closed;
    ASSERT_TRUE(press_key_on(tree, return_keys()[0]));

    EXPECT_EQ(pressed.take(), QStringList{"btnok"});
    EXPECT_TRUE(closed.take().isEmpty());
    ASSERT_EQ(editor.result(), QDialog::Accepted) << dialogs.last_text();
    EXPECT_EQ(job_row(last_job_id()).at("servername"), "src");
}

// With real message boxes: Return on "Add" with no password says so in a box of
// its own, and stores nothing.
TEST_F(EditorKeysTest, ReturnOnAddWithoutPasswordShowsARealBox)
{
    RealMessageBoxes boxes;
    boxes.answer(QMessageBox::Ok);
    Tfrestoreedit editor(0, false);
    editor.show();
    PressedButtons pressed(&editor);
    ASSERT_TRUE(press_key_on(child<QPushButton>(&editor, "btnadd"), return_keys()[0]));
    EXPECT_EQ(pressed.take(), QStringList{"btnadd"});
    EXPECT_EQ(boxes.texts(), Texts{"No password entered."});
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(row_count(), 2);
}

// After a job's load the focus is in the name, or where the user put it, and
// typing goes there; Tab then follows the page's order.
TEST_F(EditorKeysTest, TypingAfterTheLoadGoesWhereTheFocusWas)
{
    const struct {
        const char* name;
        int jobtype;
        std::function<std::unique_ptr<QDialog>(int)> open;
        QStringList tab_order;
    } cases[] = {
        {"backup",
         0,
         [](int id) { return std::make_unique<Tfbackupedit>(id, false); },
         {"edtjobname", "edtdesc", "rbdefault"}},
        {"sync", 2, [](int id) { return std::make_unique<Tfsyncedit>(id, false); }, {"edtjobname", "edtdesc"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool on_cancel : {false, true}) {
            dm->exec_sql("delete from tbljob");
            dm->exec_sql("insert into tbljob (jobtype, jobname, servername, databases, resbackups, backuppath, "
                         "backup_format, defcharset) values (?, 'stored', 'src', '', '', '/stored', 2, '<Default>')",
                         {c.jobtype});
            auto editor = c.open(last_job_id());
            auto* timer = child<QTimer>(editor.get(), "loadtimer");
            editor->show();
            editor->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
            auto* name = child<QLineEdit>(editor.get(), "edtjobname");
            ASSERT_TRUE(timer->isActive());
            QTest::mouseClick(name, Qt::LeftButton);  // no input while it loads
            auto* cancel = child<QPushButton>(editor.get(), "btncancel");
            if (on_cancel) cancel->setFocus(Qt::TabFocusReason);
            timer->setInterval(0);
            ASSERT_TRUE(wait_until([&] { return !timer->isActive() && !editor_busy(*editor); }, 20000));

            QWidget* focused = QApplication::focusWidget();
            ASSERT_NE(focused, nullptr);
            EXPECT_EQ(focused, on_cancel ? static_cast<QWidget*>(cancel) : name) << focused->objectName().toStdString();
            if (on_cancel) continue;
            QTest::keyClicks(focused, "_x");
            EXPECT_EQ(name->text(), "stored_x");
            QStringList order;
            for (QWidget* w = focused; order.size() < c.tab_order.size(); w = QApplication::focusWidget()) {
                order.append(w->objectName());
                QTest::keyClick(w, Qt::Key_Tab);
            }
            EXPECT_EQ(order, c.tab_order);
        }
    }
}

}  // namespace

namespace {

const KeyStroke kTab{Qt::Key_Tab, Qt::NoModifier, "Tab"};
const KeyStroke kShiftTab{Qt::Key_Backtab, Qt::ShiftModifier, "Shift+Tab"};

// The three job editors, new.
std::vector<std::pair<const char*, std::function<std::unique_ptr<QDialog>()>>> job_editors()
{
    return {{"backup", [] { return std::make_unique<Tfbackupedit>(0, false); }},
            {"restore", [] { return std::make_unique<Tfrestoreedit>(0, false); }},
            {"sync", [] { return std::make_unique<Tfsyncedit>(0, false); }}};
}

// Tab and Shift+Tab move on from every memo of the job editors and type no TAB
// into it; the extra options are stored as typed.
TEST_F(EditorKeysTest, TabMovesOnFromEveryMemo)
{
    const std::map<std::string, QStringList> memos = {{"backup", {"edtdesc", "mmextra", "mmfilter"}},
                                                      {"restore", {"edtdesc"}},
                                                      {"sync", {"edtdesc", "mmextra", "mmfilter"}}};
    for (const auto& [name, open] : job_editors()) {
        SCOPED_TRACE(name);
        auto editor = open();
        editor->show();
        // The filters show in filter mode.
        if (auto* filter = editor->findChild<QRadioButton*>("rbfilter")) filter->setChecked(true);
        QStringList found;
        for (QPlainTextEdit* memo : editor->findChildren<QPlainTextEdit*>()) {
            if (memo->isReadOnly()) continue;
            found.append(memo->objectName());
            for (const KeyStroke& key : {kTab, kShiftTab}) {
                SCOPED_TRACE(memo->objectName().toStdString() + " " + key.name);
                memo->setPlainText("a");
                memo->moveCursor(QTextCursor::End);
                ASSERT_TRUE(press_key_on(memo, key));
                EXPECT_NE(QApplication::focusWidget(), memo);
                EXPECT_EQ(memo->toPlainText(), "a");
            }
        }
        found.sort();
        EXPECT_EQ(found, memos.at(name));
    }

    // Typed in the backup editor's extra options, a Tab between two options
    // leaves them as typed.
    Tfbackupedit editor(0, false);
    editor.show();
    editors(backups.path())[1].fill_valid(editor);
    auto* extra = child<QPlainTextEdit>(&editor, "mmextra");
    extra->clear();
    ASSERT_TRUE(press_key_on(extra, kTab));
    extra->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(extra, "--opt");
    QTest::keyClick(extra, Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), "x");
    find<QPushButton>(editor, "btnok")->click();
    ASSERT_EQ(editor.result(), QDialog::Accepted) << dialogs.last_text();
    EXPECT_EQ(job_row(last_job_id()).at("extra_options"), "--opt");
}

// Return in the decryption password adds it, as "Add" does, and a password left
// typed in the field is saved with the job as well: none is dropped unseen.
TEST_F(EditorKeysTest, ATypedDecryptionPasswordIsNeverDropped)
{
    const auto open = [] {
        auto editor = std::make_unique<Tfrestoreedit>(0, false);
        editor->show();
        find<TCheckTreeView>(*editor, "tvbackups")->ChangeNodeState(tree_node(*editor, "tvbackups", "shop"), csChecked);
        return editor;
    };
    const auto stored = [] { return job_row(last_job_id()).at("descryptpwdlist"); };
    for (const KeyStroke& key : return_keys()) {
        SCOPED_TRACE(key.name);
        auto editor = open();
        auto* field = find<QLineEdit>(*editor, "edtpwd");
        auto* list = find<QListWidget>(*editor, "pwdlist");
        field->setText("s3cret");
        PressedButtons pressed(editor.get());
        ASSERT_TRUE(press_key_on(field, key));
        // Held, the key adds once and presses nothing.
        for (int i = 0; i < 3; ++i) send_repeated_key(field, key.key, key.modifiers);
        EXPECT_TRUE(pressed.take().isEmpty());
        EXPECT_TRUE(editor->isVisible());
        ASSERT_EQ(list->count(), 1);
        EXPECT_TRUE(field->text().isEmpty());
        // Empty, the field presses OK as every field does.
        QTest::keyClick(field, key.key, key.modifiers);
        EXPECT_EQ(pressed.take(), QStringList{"btnok"});
        ASSERT_EQ(editor->result(), QDialog::Accepted) << dialogs.last_text();
        EXPECT_EQ(stored(), "s3cret\r\n");
        dm->exec_sql("delete from tbljob");
    }
    // Typed but not added, the password is saved with the job by OK.
    auto editor = open();
    find<QLineEdit>(*editor, "edtpwd")->setText("typed");
    find<QPushButton>(*editor, "btnok")->click();
    ASSERT_EQ(editor->result(), QDialog::Accepted) << dialogs.last_text();
    EXPECT_EQ(stored(), "typed\r\n");
}

// A new editor opens with the focus in the name, its text chosen, so a name
// typed at once replaces the one shown; so does an edited restore job, read
// before the window shows.
TEST_F(EditorKeysTest, EditorsOpenWithTheFocusInTheName)
{
    dm->exec_sql("insert into tbljob (jobtype, jobname, resbackups) values (1, 'stored', '')");
    const int stored = last_job_id();
    auto cases = job_editors();
    cases.push_back({"restore edit", [stored] { return std::make_unique<Tfrestoreedit>(stored, false); }});
    for (const auto& [name, open] : cases) {
        SCOPED_TRACE(name);
        auto editor = open();
        editor->show();
        editor->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
        auto* edit = find<QLineEdit>(*editor, "edtjobname");
        ASSERT_EQ(QApplication::focusWidget(), edit) << QApplication::focusWidget()->objectName().toStdString();
        QTest::keyClicks(edit, "_x");
        EXPECT_EQ(edit->text(), "_x");
    }
}

// Ctrl+PageDown and Ctrl+Tab turn to the next page, Ctrl+PageUp and
// Ctrl+Shift+Tab to the previous one, round from the last to the first, from
// every place of the dialog: the tab row, a field, a list, OK and Cancel.
TEST_F(EditorKeysTest, CtrlPageKeysAndCtrlTabTurnThePages)
{
    const KeyStroke turns[] = {{Qt::Key_PageDown, Qt::ControlModifier, "Ctrl+PageDown"},
                               {Qt::Key_Tab, Qt::ControlModifier, "Ctrl+Tab"},
                               {Qt::Key_PageUp, Qt::ControlModifier, "Ctrl+PageUp"},
                               {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+Tab"}};
    const std::map<std::string, std::vector<const char*>> places = {
        {"backup", {"edtjobname", "cmbserver", "cmbselection", "btnok", "btncancel"}},
        {"restore", {"edtjobname", "pwdlist", "btnok", "btncancel"}},
        {"sync", {"edtjobname", "cmbsource", "cmbselection", "cmbtarget", "btnok", "btncancel"}}};
    for (const auto& [name, open] : job_editors()) {
        SCOPED_TRACE(name);
        auto editor = open();
        editor->show();
        auto* pages = find<QTabWidget>(*editor, "pc");
        const int count = pages->count();
        std::vector<QWidget*> controls = {pages->tabBar()};
        for (const char* place : places.at(name)) controls.push_back(find(*editor, place));
        for (QWidget* control : controls) {
            for (const KeyStroke& turn : turns) {
                SCOPED_TRACE(control->objectName().toStdString() + " " + turn.name);
                if (control == pages->tabBar()) pages->setCurrentIndex(count - 1);
                const bool forward = turn.key == Qt::Key_PageDown || turn.key == Qt::Key_Tab;
                // press_key_on brings the control's page to the front first.
                QWidget* page = nullptr;
                for (int i = 0; i < count; ++i)
                    if (pages->widget(i)->isAncestorOf(control)) page = pages->widget(i);
                const int from = page ? pages->indexOf(page) : pages->currentIndex();
                ASSERT_TRUE(press_key_on(control, turn));
                EXPECT_EQ(pages->currentIndex(), (from + (forward ? 1 : -1) + count) % count);
            }
        }
    }
}

// Tab reaches "Use Schedule", at the top left of the schedule page, before the
// schedule below it.
TEST_F(EditorKeysTest, UseScheduleIsTheSchedulePagesFirstStop)
{
    for (const auto& [name, open] : job_editors()) {
        SCOPED_TRACE(name);
        auto editor = open();
        auto* pages = find<QTabWidget>(*editor, "pc");
        auto* use = find(*editor, "ckbuseschedule");
        for (int i = 0; i < pages->count(); ++i)
            if (pages->widget(i)->isAncestorOf(use)) pages->setCurrentIndex(i);
        ASSERT_TRUE(press_key_on(pages->tabBar(), kTab));
        // The tab row's own scroll arrows, where it scrolls, are part of the row.
        while (pages->tabBar()->isAncestorOf(QApplication::focusWidget()))
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), use) << QApplication::focusWidget()->objectName().toStdString();
    }
}

}  // namespace
