// The manager by keyboard alone, with real key events on the offscreen platform:
// Tab leaves every list and tree; the row or node the keys move to is the chosen
// one, as a click makes it, so Manage Backup and Import Backup work without a
// mouse; Tab goes through each window as it reads; every Tab stop tells an
// assistive tool what it is.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <ostream>

#include "manager/base/manager_texts.h"
#include "manager/base/page_table.h"
#include "manager/editors/backup_editor.h"
#include "manager/editors/check_list_view.h"
#include "manager/editors/check_tree_view.h"
#include "manager/editors/restore_editor.h"
#include "manager/editors/server_editor.h"
#include "manager/editors/sync_editor.h"
#include "manager/editors/widget_mysqldbs.h"
#include "manager/editors/widget_sync.h"
#include "manager/shell/about_box.h"
#include "manager/shell/change_backup_info.h"
#include "manager/shell/convert_dialog.h"
#include "manager/shell/convert_progress_window.h"
#include "manager/shell/delete_backup.h"
#include "manager/shell/fmain.h"
#include "manager/shell/get_latest_version.h"
#include "manager/shell/import_page.h"
#include "manager/shell/jobreport_settings.h"
#include "manager/shell/mail_recipient_dialog.h"
#include "manager/shell/mail_server_list.h"
#include "manager/shell/mail_setting_dialog.h"
#include "manager/shell/managebackup_page.h"
#include "manager/shell/manager_pages.h"
#include "manager/shell/rename_backup.h"
#include "page_test_support.h"
#include "support/button_keys.h"
#include "support/focus_walk.h"
#include "support/window_fixture.h"

// Failures show texts as texts.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

using namespace halvora::test;

QString name_of(const QWidget* w) { return w ? w->objectName() : QStringLiteral("(none)"); }

QStringList names(const std::vector<QWidget*>& widgets)
{
    QStringList out;
    for (const QWidget* w : widgets) out.append(name_of(w));
    return out;
}

int rows(const QAbstractItemView* view) { return view->model() ? view->model()->rowCount() : 0; }

// Picks an item as a user does, so that what hangs on the choice runs.
void choose(QComboBox* combo, const QString& text)
{
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// Moves through a tree by the keys alone until `caption` is the current node:
// Right opens a closed node, Down goes on.
bool arrow_to(QTreeWidget* tree, const QString& caption)
{
    for (int i = 0; i < 40; ++i) {
        QTreeWidgetItem* at = tree->currentItem();
        if (at && at->text(0) == caption) return true;
        const bool closed = at && at->childCount() > 0 && !at->isExpanded();
        QTest::keyClick(tree, closed ? Qt::Key_Right : Qt::Key_Down);
    }
    return false;
}

class KeyboardOnlyTest : public WindowTest {
protected:
    KeyboardOnlyTest()
    {
        module->reopen_delay_ms = 0;
        const Services& s = services();
        dm->exec_sql(
            "insert into tblserver (servername, dbhost, port, dbuser, dbpwd, sslconn) values ('src', ?, ?, ?, ?, 0)",
            {s.mysqlHost, s.mysqlPort, s.mysqlUser, s.mysqlPassword});
        for (const char* db : {"crm", "shop"}) add_backup(db, "", dir.file(std::string(db) + ".sql"));
        add_backup("crm", "leads", dir.file("leads.sql"));
        for (int type = 0; type < 3; ++type)
            dm->exec_sql("insert into tbljob (jobtype, jobname, servername, databases) values (?, ?, 'src', 'shop')",
                         {type, "job" + std::to_string(type)});
        dm->exec_sql("insert into mailsettings (id, setting_alias, mailserver, mailport, mailauth, mailaccount, "
                     "mailpassword, postrider, usessl) values (7, 'office', '127.0.0.1', 25, 1, 'me', '', 'me@x', 0)");
        register_manager_pages();
    }

    void add_backup(const std::string& db, const std::string& table, const std::string& path)
    {
        writeFile(path, "-- dump\n");
        ASSERT_TRUE(dm->exec_sql("insert into tblbackups (jobid, jobname, backuplevel, jobtype, servername, dbname, "
                                 "tablename, backupname, creationtime, backup_format, isok, outputfiletype) "
                                 "values (1, 'j', ?, 0, 'src', ?, ?, ?, '2024-05-01 00:00:00', 1, 1, 0)",
                                 {table.empty() ? 0 : 1, db, table, path}));
    }

    // Each list and tree of the window that holds rows: Tab and Shift+Tab leave
    // it, and the row the focus comes to is the chosen one. Returns the names
    // of the lists checked.
    QStringList check_lists(QWidget* window)
    {
        QStringList checked;
        for (QAbstractItemView* view : item_views(window)) {
            if (rows(view) == 0) continue;
            const std::string id = name_of(view).toStdString() + " (" + view->metaObject()->className() + ")";
            SCOPED_TRACE(id);
            for (const KeyStroke& key : tab_keys()) {
                SCOPED_TRACE(key.name);
                if (!tab_into(view)) continue;
                const QModelIndex current = view->currentIndex();
                EXPECT_TRUE(current.isValid());
                if (view->selectionMode() == QAbstractItemView::SingleSelection) {
                    EXPECT_TRUE(view->selectionModel()->isSelected(current)) << "the row the focus came to";
                }
                QTest::keyClick(view, Qt::Key_Down);
                QTest::keyClick(QApplication::focusWidget(), key.key, key.modifiers);
                QWidget* now = QApplication::focusWidget();
                EXPECT_TRUE(now && now != view && !view->isAncestorOf(now)) << "the focus stays in " << id;
            }
            checked.append(name_of(view));
        }
        return checked;
    }

    TempDir dir;
};

TEST_F(KeyboardOnlyTest, TabLeavesEveryListAndTreeAndTheRowItComesToIsChosen)
{
    QStringList checked;
    {
        Tfmain window;
        window.resize(1100, 750);
        window.show();
        for (int page = 0; page < kPageCount; ++page) {
            window.ShowPage(page);
            if (auto* manage = qobject_cast<Tfmanagebackup*>(window.Page(page))) {
                auto* tree = manage->Tree();
                for (int i = 0; i < tree->NodeCount(); ++i)
                    if (tree->NodeAt(i)->text(0) == "shop") manage->ListNodeBackups(tree->NodeAt(i));
            }
            if (auto* import = qobject_cast<Tfimportbackup*>(window.Page(page)))
                import->AddBackupFile(dir.file("shop.sql"));
            checked += check_lists(&window);
        }
    }
    {
        Tfmailman list;
        checked += check_lists(&list);
    }
    {
        Tfconvert_backup convert(0, dir.file("Halvora.ini"));
        convert.SetFiles({dir.file("shop.sql"), dir.file("crm.sql")});
        checked += check_lists(&convert);
    }
    {
        Tfdelete_backup remove({dir.file("shop.sql")});
        checked += check_lists(&remove);
    }
    const auto busy = [](QWidget& e) {
        auto* databases = e.findChild<TWidgetMySQLDB*>();
        auto* sync = e.findChild<TWidgetSync*>();
        return (databases && databases->Busy()) || (sync && sync->Busy());
    };
    {
        Tfbackupedit editor(0, false);
        editor.show();
        choose(child<QComboBox>(&editor, "cmbserver"), "src");
        ASSERT_TRUE(wait_until([&] { return !busy(editor); }, 20000));
        checked += check_lists(&editor);
    }
    {
        Tfrestoreedit editor(0, false);
        editor.show();
        auto* tree = child<TCheckTreeView>(&editor, "tvbackups");
        tree->setCurrentItem(tree->findItems("shop", Qt::MatchExactly | Qt::MatchRecursive).value(0));
        QApplication::processEvents();
        child<QRadioButton>(&editor, "rbchosen")->click();  // its backups can be chosen
        child<QLineEdit>(&editor, "edtpwd")->setText("one");
        child<QPushButton>(&editor, "btnadd")->click();
        checked += check_lists(&editor);
    }
    {
        Tfsyncedit editor(0, false);
        editor.show();
        choose(child<QComboBox>(&editor, "cmbsource"), "src");
        ASSERT_TRUE(wait_until([&] { return !busy(editor); }, 20000));
        checked += check_lists(&editor);
    }
    checked.sort();
    checked.removeDuplicates();
    // The mail server list, the job lists and the server list, the trees and
    // lists of Manage Backup, Import, the reports and the editors' panels.
    for (const char* name :
         {"lvdata", "lv", "tv", "lvbackup", "tvlog", "lstbackups", "tvdatabases", "tvbackups", "lvbackups", "pwdlist"})
        EXPECT_TRUE(checked.contains(name)) << name << " in " << checked.join(' ').toStdString();
}

// With a server listed, Tab goes on from the list to the five links and back.
TEST_F(KeyboardOnlyTest, TheMailServerListLetsTabReachEveryLink)
{
    Tfmailman list;
    auto* view = child<QAbstractItemView>(&list, "lvdata");
    ASSERT_EQ(rows(view), 1);
    ASSERT_TRUE(tab_into(view));
    for (const KeyStroke& key : tab_keys()) {
        const QStringList round = names(tab_round(key));
        EXPECT_EQ(round.size(), 5) << key.name << ": " << round.join(' ').toStdString();
        for (const char* link : {"lblnew", "lbledit", "lbldelete", "lblrefresh", "lblclose"})
            EXPECT_TRUE(round.contains(link)) << key.name << " " << link;
    }
}

// Manage Backup by the keys alone: the arrows reach a database, which lists its
// backups; Tab goes to the list, Space ticks the row the focus is on, and
// Rename, Delete and Convert open their dialogs for it.
TEST_F(KeyboardOnlyTest, ManageBackupWorksByTheKeysAlone)
{
    PageToolbar toolbar;
    Tfmanagebackup page;
    page.resize(1000, 600);
    page.show();
    toolbar.attach(page);
    ASSERT_TRUE(tab_into(page.Tree()));
    ASSERT_TRUE(arrow_to(page.Tree(), "shop"));
    ASSERT_EQ(page.List()->topLevelItemCount(), 1) << "the database's backups are listed";
    EXPECT_EQ(page.List()->topLevelItem(0)->text(0).toStdString(), dir.file("shop.sql"));
    // The table level: a table lists its own backups.
    ASSERT_TRUE(arrow_to(page.Tree(), "leads"));
    ASSERT_EQ(page.List()->topLevelItemCount(), 1);
    EXPECT_EQ(page.List()->topLevelItem(0)->text(0).toStdString(), dir.file("leads.sql"));

    QTest::keyClick(page.Tree(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), page.List());
    QTest::keyClick(page.List(), Qt::Key_Space);
    EXPECT_EQ(StateIndex(page.List()->topLevelItem(0)), csChecked);

    const struct {
        int button;
        const char* dialog;
    } commands[] = {{1, "frename_backup"}, {2, "fdelete_backup"}, {4, "fconvert_backup"}, {5, "fconvert_backup"}};
    for (const auto& c : commands) {
        ClosedDialogs closed;
        toolbar.click(c.button);
        EXPECT_EQ(closed.take(), QStringList{c.dialog}) << toolbar.caption(c.button).toStdString();
    }
    EXPECT_TRUE(dialogs.texts().empty()) << dialogs.last_text();
}

// Import Backup by the keys alone: Add from its link, Tab to the list, whose
// row is then the chosen one, so Correct opens for it; Space ticks it and
// Import records it.
TEST_F(KeyboardOnlyTest, ImportBackupWorksByTheKeysAlone)
{
    const std::string file = dir.file("shop-monday.sql");
    writeFile(file, "-- dump\n");
    Tfimportbackup page;
    page.resize(1000, 700);
    page.show();
    auto* add = child<QLabel>(&page, "lnkadd");
    ASSERT_TRUE(tab_into(add));
    dialogs.choose(QStringList{QString::fromStdString(file)});
    QTest::keyClick(add, Qt::Key_Return);
    ASSERT_EQ(page.ItemCount(), 1);

    auto* list = child<QTreeWidget>(&page, "lvbackup");
    ASSERT_TRUE(tab_into(list));
    EXPECT_TRUE(page.Item(0)->isSelected());
    EXPECT_EQ(child<QLabel>(&page, "lbdirtitle")->text().toStdString(), mtext::kImportError);
    on_next_modal([](QDialog* dialog) {
        ASSERT_NE(qobject_cast<Tfchangebackupinfo*>(dialog), nullptr);
        child<QLineEdit>(dialog, "edtserver")->setText("src");
        child<QLineEdit>(dialog, "edtdb")->setText("shop");
        child<QComboBox>(dialog, "cmblevel")->setCurrentIndex(0);
        child<QComboBox>(dialog, "cmbformat")->setCurrentIndex(1);
        QTest::mouseClick(child<QPushButton>(dialog, "btnok"), Qt::LeftButton);
    });
    QTest::keyClick(list, Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(name_of(QApplication::focusWidget()), "lnkcorrect");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(page.Item(0)->text(3).toStdString(), "shop");

    ASSERT_TRUE(tab_into(list));
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(page.Item(0)->checkState(0), Qt::Checked);
    auto* import = child<QPushButton>(&page, "btnimport");
    import->setFocus(Qt::TabFocusReason);
    QTest::keyClick(import, Qt::Key_Return);
    EXPECT_EQ(dialogs.last_text(), "Done");
    auto q = dm->open_query("select servername, dbname, backup_format from tblbackups where backupname = ?", {file});
    ASSERT_TRUE(q && !q->Eof());
    EXPECT_EQ(Tdm::field_as_string(*q, "dbname"), "shop");
    EXPECT_EQ(Tdm::field_as_int(*q, "backup_format"), 1);
}

// In the main window Tab goes through Import Backup as it reads: the links
// above the list, the list, the choices and Import last, and then on.
TEST_F(KeyboardOnlyTest, TheImportPagesTabGoesAsItReads)
{
    Tfmain window;
    window.resize(1100, 750);
    window.show();  // it shows its first page
    window.ShowImportBackupPage();
    auto* page = window.Page(kImportBackupPage);
    ASSERT_TRUE(tab_into(child<QWidget>(page, "lnkadd")));
    const QStringList round = names(tab_round(tab_keys()[0]));
    EXPECT_EQ(round.mid(0, 6), (QStringList{"lnkremove", "lnktoggle", "lnkcorrect", "lvbackup", "rbori", "btnimport"}));
    // Before the first link, Shift+Tab leaves the page.
    ASSERT_TRUE(tab_into(child<QWidget>(page, "lnkadd")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_FALSE(page->isAncestorOf(QApplication::focusWidget())) << name_of(QApplication::focusWidget()).toStdString();
}

// The mail server editor: Tab from the last edit lands on the ticked
// authentication, then Test Settings, OK and Cancel, as they stand in the row.
TEST_F(KeyboardOnlyTest, TheMailEditorsTabGoesAsItReads)
{
    for (int ticked : {1, 2, 0}) {
        SCOPED_TRACE(ticked);
        Tfmailsetting editor;
        mailsever_setting record;
        record.mailauth = ticked;
        editor.LoadRecord(record);
        ASSERT_TRUE(tab_into(child<QLineEdit>(&editor, "edtconfirm")));
        QStringList round = names(tab_round(tab_keys()[0]));
        EXPECT_EQ(round.mid(0, 4), (QStringList{QString("authtype%1").arg(ticked), "btntest", "btnok", "btncancel"}));
        ASSERT_TRUE(tab_into(child<QPushButton>(&editor, "btntest")));
        round = names(tab_round(tab_keys()[1]));
        EXPECT_EQ(round.value(0), QString("authtype%1").arg(ticked));
    }
}

TEST_F(KeyboardOnlyTest, RenameBackupOpensWithTheFocusOnTheNewName)
{
    Tfrename_backup dialog("/b/old.sql");
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    ASSERT_EQ(name_of(QApplication::focusWidget()), "edtnew");
    QTest::keyClicks(QApplication::focusWidget(), "new.sql");
    EXPECT_EQ(dialog.NewName(), "new.sql");
}

// Every stop of Tab in every window and on every page tells an assistive tool
// what it is by a name: its caption, or the text of the label beside it; and
// no stop has an internal object name for a screen reader to speak.
TEST_F(KeyboardOnlyTest, EveryTabStopHasAnAccessibleName)
{
    TabStops stops;
    {
        Tfmain window;
        window.resize(1100, 750);
        for (int page = 0; page < kPageCount; ++page) {
            window.ShowPage(page);
            walk_tab_stops(&window, "main window " + window.Page(page)->PageTitle(), stops);
        }
    }
    const std::string ini = dir.file("Halvora.ini");
    const std::vector<std::pair<QString, std::function<std::unique_ptr<QWidget>()>>> windows = {
        {"backup editor", [] { return std::make_unique<Tfbackupedit>(0, false); }},
        {"restore editor", [] { return std::make_unique<Tfrestoreedit>(0, false); }},
        {"sync editor", [] { return std::make_unique<Tfsyncedit>(0, false); }},
        {"mail servers", [] { return std::make_unique<Tfmailman>(); }},
        {"mail server", [] { return std::make_unique<Tfmailsetting>(); }},
        {"recipient", [] { return std::make_unique<Tfget_email_address>(); }},
        {"convert", [ini] { return std::make_unique<Tfconvert_backup>(1, ini); }},
        {"rename", [] { return std::make_unique<Tfrename_backup>("/b/old.sql"); }},
        {"delete", [] { return std::make_unique<Tfdelete_backup>(std::vector<std::string>{"/b/old.sql"}); }},
        {"backup info", [] { return std::make_unique<Tfchangebackupinfo>(TBackupInfo{}); }},
        {"report settings", [ini] { return std::make_unique<Tfjobreportsettings>(ini); }},
        {"conversion progress", [] { return std::make_unique<Tfconvet_msgwidnow>(); }},
        {"server editor", [] { return std::make_unique<Tfserveredit>(0); }},
        {"about", [] { return std::make_unique<Tfabout>(); }},
        {"update check", [ini] { return std::make_unique<Tfgetlatestversion>(ini); }},
    };
    for (const auto& [where, open] : windows) {
        auto window = open();
        walk_tab_stops(window.get(), where, stops);
    }
    EXPECT_GT(stops.count, 150);
    EXPECT_TRUE(stops.unnamed.isEmpty()) << stops.unnamed.join("\n").toStdString();
    EXPECT_TRUE(stops.described_by_id.isEmpty()) << stops.described_by_id.join("\n").toStdString();

    // The two numbers of the dump options, in one group, each by its own caption.
    Tfbackupedit editor(0, false);
    const QString buffer = accessible_name(child<QWidget>(&editor, "edtbuffer"));
    const QString rows = accessible_name(child<QWidget>(&editor, "edtrows"));
    EXPECT_TRUE(buffer.startsWith("Change maximum size of the buffer")) << buffer.toStdString();
    EXPECT_TRUE(rows.startsWith("When creating multiple-row-insert statements")) << rows.toStdString();
}

}  // namespace
