// The Manage Backup page on the offscreen platform over a real catalogue and
// real files: the tree of successful backups, the list of a node's files, and
// renaming, deleting and refreshing.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <filesystem>
#include <functional>

#include "../../conversion/conversion_test_support.h"
#include "../../converter/paced_source.h"
#include "conversion/qt/convert_thread.h"
#include "manager/base/backup_tree.h"
#include "manager/editors/check_list_view.h"
#include "manager/editors/check_tree_view.h"
#include "manager/shell/convert_dialog.h"
#include "manager/shell/convert_progress_window.h"
#include "manager/shell/managebackup_page.h"
#include "manager/shell/rename_backup.h"
#include "page_test_support.h"
#include "platform/qt/password_lines.h"
#include "support/window_fixture.h"

namespace {

using namespace halvora::test;

// Each test fills the catalogue first and opens the page after, since the tree is built from the
// rows at that point.
class ManageBackupPage : public WindowTest {
protected:
    // Rows with no table name get backup level 0, others 1; every row carries job id 1, job name
    // "j" and job type 0.
    int add_backup(const std::string& server, const std::string& db, const std::string& table, const std::string& path,
                   const std::string& created = "2024-01-01 00:00:00", int isok = 1, int format = 1)
    {
        EXPECT_TRUE(dm->exec_sql("insert into tblbackups (jobid, jobname, backuplevel, jobtype, servername, dbname, "
                                 "tablename, backupname, creationtime, backup_format, isok) "
                                 "values (1, 'j', ?, 0, ?, ?, ?, ?, ?, ?, ?)",
                                 {table.empty() ? 0 : 1, server, db, table, path, created, format, isok}));
        // The catalogue's last id, narrowed to int, used to find the row again.
        return static_cast<int>(dm->LastInsertId());
    }
    // Writes size bytes of 'x', so the default file lists as "10".
    std::string backup_file(const std::string& name, size_t size = 10)
    {
        const std::string path = dir.file(name);
        writeFile(path, std::string(size, 'x'));
        return path;
    }
    // The page is shown at 1000 x 600 before the toolbar is attached, and the toolbar then drives
    // its commands.
    void open_page()
    {
        page = std::make_unique<Tfmanagebackup>();
        page->resize(1000, 600);
        page->show();
        toolbar.attach(*page);
    }

    // The tree as indented captions, every node expanded or not.
    std::string tree_text()
    {
        // Walks the nodes in NodeCount order and indents two spaces per ancestor: "o'brien" under
        // the root, Database Level and its server has three ancestors and six spaces.
        std::string text;
        for (int i = 0; i < page->Tree()->NodeCount(); ++i) {
            QTreeWidgetItem* node = page->Tree()->NodeAt(i);
            int depth = 0;
            for (QTreeWidgetItem* p = node->parent(); p; p = p->parent()) ++depth;
            text += std::string(depth * 2, ' ') + node->text(0).toStdString() + "\n";
        }
        return text;
    }
    // Starts at the root and matches each caption without case; a missing step leaves null, which
    // stays null and fails the check.
    QTreeWidgetItem* node(const std::vector<QString>& path)
    {
        QTreeWidgetItem* at = page->Tree()->topLevelItem(0);
        for (const QString& caption : path) {
            QTreeWidgetItem* next = nullptr;
            for (int i = 0; at && i < at->childCount(); ++i)
                if (at->child(i)->text(0).compare(caption, Qt::CaseInsensitive) == 0) next = at->child(i);
            at = next;
        }
        EXPECT_NE(at, nullptr);
        return at;
    }
    void click_node(const std::vector<QString>& path)
    {
        QTreeWidgetItem* n = node(path);
        // Ancestors are expanded so the node has a visible rectangle to click.
        for (QTreeWidgetItem* p = n->parent(); p; p = p->parent()) p->setExpanded(true);
        click_item(page->Tree(), n);
    }
    std::vector<std::string> listed(int column = 0)
    {
        std::vector<std::string> out;
        for (int i = 0; i < page->List()->topLevelItemCount(); ++i)
            out.push_back(page->List()->topLevelItem(i)->text(column).toStdString());
        return out;
    }
    // Sets the state directly, with no click event.
    void tick(int row) { SetStateIndex(page->List()->topLevelItem(row), csChecked); }
    // By id, which is insertion order.
    std::vector<std::string> catalogued()
    {
        std::vector<std::string> names;
        auto q = dm->open_query("select backupname from tblbackups order by id");
        for (; q && !q->Eof(); q->Next()) names.push_back(Tdm::field_as_string(*q, "backupname"));
        return names;
    }

    // Declared before the page, so the page is destroyed first and the folder removed after it.
    TempDir dir;
    PageToolbar toolbar;
    std::unique_ptr<Tfmanagebackup> page;
};

TEST_F(ManageBackupPage, OnlyFailedBackupsShowJustTheRoot)
{
    // Only a failed backup: no server node is made.
    add_backup("srv", "shop", "", "/nowhere/a.sql", "2024-01-01 00:00:00", 0);
    open_page();
    EXPECT_EQ(tree_text(), "All Backups\n");
    // fmanagebackup points at the page that is open.
    EXPECT_EQ(fmanagebackup, page.get());
    const std::vector<QString> captions = {"Toggle All", "Rename",         "Delete",
                                           "Refresh",    "Convert to Raw", "Convert to GZ file"};
    // Six commands, slot 6 hidden, and a divider after slot 2.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(toolbar.caption(i), captions[i]);
    EXPECT_FALSE(toolbar.shown(6));
    EXPECT_TRUE(toolbar.divider_shown(2));
}

TEST_F(ManageBackupPage, TreeOfNamesWithQuotesAndListsNewestFirst)
{
    // 1234 bytes, listed as "1,234".
    const std::string small = backup_file("small.sql", 1234);
    add_backup("srv'1", "o'brien", "", small, "2024-01-01 00:00:00");
    // This path is never written and lists with size 0.
    add_backup("srv'1", "o'brien", "", dir.file("gone.sql"), "2024-03-01 00:00:00");
    // Failed rows build no node, as server "b" shows, but they are still listed under a node
    // another row made.
    add_backup("SRV'1", "o'brien", "", backup_file("failed.sql"), "2024-02-01 00:00:00", 0);
    add_backup("Srv'1", "crm", "", backup_file("crm.sql"));
    add_backup("b", "x", "", backup_file("bx.sql"), "2024-01-01 00:00:00", 0);
    add_backup("tsrv", "shop", "orders", backup_file("orders.sql"));
    add_backup("tsrv", "shop", "it's", backup_file("its.sql"));
    open_page();
    // Server names compare without case: one node, in either spelling.
    EXPECT_EQ(QString::fromStdString(tree_text()).toLower().toStdString(), "all backups\n"
                                                                           "  database level\n"
                                                                           "    srv'1\n"
                                                                           "      crm\n"
                                                                           "      o'brien\n"
                                                                           "  table level\n"
                                                                           "    tsrv\n"
                                                                           "      shop\n"
                                                                           "        it's\n"
                                                                           "        orders\n");

    // Newest first: gone (March), failed (February), small (January).
    click_node({"Database Level", "srv'1", "o'brien"});
    EXPECT_EQ(listed(), (std::vector<std::string>{dir.file("gone.sql"), dir.file("failed.sql"), small}));
    EXPECT_EQ(listed(1), (std::vector<std::string>{"0", "10", "1,234"}));
    EXPECT_EQ(listed(2)[0], "2024-03-01 00:00:00");
    // The status column tells failed rows apart.
    EXPECT_EQ(listed(3), (std::vector<std::string>{"OK", "Created by failed job", "OK"}));
    // New rows start unticked.
    EXPECT_EQ(StateIndex(page->List()->topLevelItem(0)), csUnchecked);

    // A database node under "Table Level" lists nothing and changes nothing.
    click_node({"Table Level", "tsrv", "shop"});
    // The list still holds the previous node's three rows.
    EXPECT_EQ(listed().size(), 3u);
    click_node({"Table Level", "tsrv", "shop", "it's"});
    EXPECT_EQ(listed(), std::vector<std::string>{dir.file("its.sql")});

    // The listed node again does nothing, even after a new row; Refresh lists anew.
    add_backup("tsrv", "shop", "it's", backup_file("its2.sql"), "2024-05-01 00:00:00");
    click_node({"Table Level", "tsrv", "shop", "it's"});
    // Clicking the listed node again does not query; the new row stays out until Refresh.
    EXPECT_EQ(listed().size(), 1u);
    toolbar.click(3);
    // Refresh (slot 3) lists the node again, newest first, and keeps it current and listed.
    EXPECT_EQ(listed(), (std::vector<std::string>{dir.file("its2.sql"), dir.file("its.sql")}));
    ASSERT_NE(page->Tree()->currentItem(), nullptr);
    EXPECT_EQ(page->Tree()->currentItem()->text(0), "it's");
    EXPECT_EQ(page->ListedNode(), page->Tree()->currentItem());
    // No message came from any of these steps.
    EXPECT_TRUE(dialogs.texts().empty());
}

TEST_F(ManageBackupPage, BoxesToggleOneByOneAndAllAtOnce)
{
    // Three rows with the same time; their order is not checked.
    for (int i = 0; i < 3; ++i) add_backup("srv", "shop", "", backup_file("b" + std::to_string(i) + ".sql"));
    open_page();
    click_node({"Database Level", "srv", "shop"});
    TCheckListView* lv = page->List();
    for (int i : {0, 2}) {
        // Scrolling first puts the row's box in the viewport, then the click lands on the box's
        // center.
        lv->scrollToItem(lv->topLevelItem(i));
        QTest::mouseClick(lv->viewport(), Qt::LeftButton, {}, lv->StateIconRect(lv->topLevelItem(i)).center());
    }
    EXPECT_EQ(StateIndex(lv->topLevelItem(0)), csChecked);
    EXPECT_EQ(StateIndex(lv->topLevelItem(1)), csUnchecked);
    EXPECT_EQ(StateIndex(lv->topLevelItem(2)), csChecked);
    // A click on a box also makes its row current.
    EXPECT_EQ(lv->currentItem(), lv->topLevelItem(2));
    // Toggle All inverts every box: ticked, unticked, ticked becomes unticked, ticked, unticked.
    toolbar.click(0);
    EXPECT_EQ(StateIndex(lv->topLevelItem(0)), csUnchecked);
    EXPECT_EQ(StateIndex(lv->topLevelItem(1)), csChecked);
    EXPECT_EQ(StateIndex(lv->topLevelItem(2)), csUnchecked);
    // A double click toggles the row's box.
    double_click_item(lv, lv->topLevelItem(0));
    EXPECT_EQ(StateIndex(lv->topLevelItem(0)), csChecked);

    // Converting needs a ticked backup before any dialog opens.
    toolbar.click(0);
    toolbar.click(0);
    // Two Toggle All clicks restore the earlier state, then every box is cleared so none is
    // ticked.
    for (int i = 0; i < 3; ++i) SetStateIndex(lv->topLevelItem(i), csUnchecked);
    toolbar.click(4);
    // Convert (slot 4) only says so when nothing is ticked; no dialog opens.
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Please click on checkbox to select one backup at lease."});
}

TEST_F(ManageBackupPage, RenameNeverReplacesAFile)
{
    const std::string a = backup_file("a.sql", 5);
    const std::string b = backup_file("b.sql", 7);
    const int id = add_backup("srv", "shop", "", a);
    open_page();
    // With no current row, Rename only says so.
    toolbar.click(1);
    EXPECT_EQ(dialogs.last_text(), "No backup is selected");

    click_node({"Database Level", "srv", "shop"});
    // Rename works on the current row, chosen by a click, not on ticked boxes.
    click_item(page->List(), page->List()->topLevelItem(0));
    // The handler runs once the rename dialog is open.
    on_next_modal([&](QDialog* dialog) {
        EXPECT_EQ(child<QLineEdit>(dialog, "edtold")->text().toStdString(), a);
        // The new name is a file that already exists.
        child<QLineEdit>(dialog, "edtnew")->setText(QString::fromStdString(b));
        QTest::mouseClick(child<QPushButton>(dialog, "btnok"), Qt::LeftButton);
    });
    toolbar.click(1);
    // Refused: both files keep their contents, and list and catalogue keep the old name.
    EXPECT_EQ(dialogs.last_text(), "File exists");
    EXPECT_EQ(readFile(a), "xxxxx");
    EXPECT_EQ(readFile(b), "xxxxxxx");
    EXPECT_EQ(listed(), std::vector<std::string>{a});
    EXPECT_EQ(catalogued(), std::vector<std::string>{a});

    // A quote in the new name must pass through to the catalogue as well.
    const std::string renamed = dir.file("c's.sql");
    on_next_modal([&](QDialog* dialog) {
        // The answer is queued for the file chooser that Button1 opens, which then fills edtnew.
        dialogs.choose(QString::fromStdString(renamed));
        QTest::mouseClick(child<QPushButton>(dialog, "Button1"), Qt::LeftButton);
        EXPECT_EQ(child<QLineEdit>(dialog, "edtnew")->text().toStdString(), renamed);
        QTest::mouseClick(child<QPushButton>(dialog, "btnok"), Qt::LeftButton);
    });
    toolbar.click(1);
    EXPECT_EQ(dialogs.last_text(), "Backup renamed.");
    // The file moves, the old one is gone, and the row keeps its id with the new name.
    EXPECT_EQ(readFile(renamed), "xxxxx");
    EXPECT_FALSE(std::filesystem::exists(a));
    EXPECT_EQ(listed(), std::vector<std::string>{renamed});
    auto q = dm->open_query("select backupname from tblbackups where id=?", {id});
    ASSERT_TRUE(q && !q->Eof());
    EXPECT_EQ(Tdm::field_as_string(*q, "backupname"), renamed);
}

TEST_F(ManageBackupPage, RenameDialogRefusesAnEmptyOrTheSameName)
{
    Tfrename_backup dialog("/b/Nightly.sql");
    dialog.show();
    auto* edtnew = child<QLineEdit>(&dialog, "edtnew");
    // Spaces alone count as empty, and a name differing only in case counts as the same name.
    const std::pair<QString, std::string> cases[] = {
        {"   ", "New name is empty."},
        {"/b/NIGHTLY.SQL", "The two names must be different."},
    };
    for (const auto& [typed, message] : cases) {
        edtnew->setText(typed);
        QTest::mouseClick(child<QPushButton>(&dialog, "btnok"), Qt::LeftButton);
        EXPECT_EQ(dialogs.last_text(), message);
        // A refused name leaves the dialog open.
        EXPECT_TRUE(dialog.isVisible());
    }
    edtnew->setText(" /b/other.sql");
    QTest::mouseClick(child<QPushButton>(&dialog, "btnok"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The leading space passes the empty check and is kept as typed.
    EXPECT_EQ(dialog.NewName(), " /b/other.sql");
}

TEST_F(ManageBackupPage, TheOldNameShowsWhereALongPathBegins)
{
    // A path of more than 300 characters, far wider than the field.
    Tfrename_backup dialog("/srv/backups/" + QString(300, 'x') + ".sql");
    dialog.show();
    // The field needs real geometry before the cursor rectangle is read.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const auto* edtold = child<QLineEdit>(&dialog, "edtold");
    // The cursor, at the start, is drawn at the field's left edge only when the
    // field shows the start.
    EXPECT_EQ(edtold->cursorPosition(), 0);
    // The cursor rectangle starts within 10 px of the field's left edge.
    EXPECT_LT(edtold->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), 10);
}

TEST_F(ManageBackupPage, DeleteStopsAtAFileItCannotDelete)
{
    const std::string first = backup_file("1.sql");
    const std::string second = dir.file("2.sql");
    // A folder under the second name cannot be deleted as a file.
    std::filesystem::create_directories(second);  // cannot be deleted as a file
    const std::string third = backup_file("3.sql");
    const std::string kept = backup_file("kept.sql");
    // Times go down from first to kept, so the list shows first, second, third, kept.
    add_backup("srv", "shop", "", first, "2024-01-04 00:00:00");
    add_backup("srv", "shop", "", second, "2024-01-03 00:00:00");
    add_backup("srv", "shop", "", third, "2024-01-02 00:00:00");
    add_backup("srv", "shop", "", kept, "2024-01-01 00:00:00");
    open_page();
    // With nothing ticked, Delete only says so.
    toolbar.click(2);
    EXPECT_EQ(dialogs.last_text(), "No backup is selected");

    click_node({"Database Level", "srv", "shop"});
    // The top three rows are ticked; kept is left.
    for (int i = 0; i < 3; ++i) tick(i);
    on_next_modal([&](QDialog* dialog) {
        auto* names = child<QListWidget>(dialog, "lstbackups");
        // The confirmation lists the ticked names in list order.
        EXPECT_EQ(names->count(), 3);
        EXPECT_EQ(names->item(1)->text().toStdString(), second);
        // Button2 leaves everything in place, as the count of four below shows.
        QTest::mouseClick(child<QPushButton>(dialog, "Button2"), Qt::LeftButton);
    });
    toolbar.click(2);
    EXPECT_EQ(catalogued().size(), 4u);

    // The first goes completely, the second loses its row but keeps its file, and
    // the walk stops there: the third stays ticked, on the disk and in the catalogue.
    dialogs.clear();
    // Button1 confirms.
    on_next_modal([](QDialog* dialog) { QTest::mouseClick(child<QPushButton>(dialog, "Button1"), Qt::LeftButton); });
    toolbar.click(2);
    // The error text from the system follows "\r\nError=".
    EXPECT_EQ(dialogs.texts(),
              std::vector<std::string>{"Failed to delete backup : " + second + "\r\nError=Is a directory"});
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_TRUE(std::filesystem::is_directory(second));
    EXPECT_TRUE(std::filesystem::exists(third));
    EXPECT_TRUE(std::filesystem::exists(kept));
    EXPECT_EQ(catalogued(), (std::vector<std::string>{third, kept}));
    EXPECT_EQ(listed(), (std::vector<std::string>{third, kept}));
    // The third row stays ticked after the list is rebuilt.
    EXPECT_EQ(StateIndex(page->List()->topLevelItem(0)), csChecked);
}

TEST_F(ManageBackupPage, ARowAnotherProcessRemovedDeletesNoFile)
{
    const std::string gone_row = backup_file("1.sql");
    const std::string second = backup_file("2.sql");
    const int id = add_backup("srv", "shop", "", gone_row, "2024-01-02 00:00:00");
    add_backup("srv", "shop", "", second, "2024-01-01 00:00:00");
    open_page();
    click_node({"Database Level", "srv", "shop"});
    tick(0);
    tick(1);
    // Another manager or an agent's expiry removed the row meanwhile; the file
    // name may already belong to a newer backup.
    TSqliteConnection other;
    other.Open(data.dataFolder() + "catalog.dat");
    other.Execute("delete from tblbackups where id=" + std::to_string(id));
    on_next_modal([](QDialog* dialog) { QTest::mouseClick(child<QPushButton>(dialog, "Button1"), Qt::LeftButton); });
    toolbar.click(2);
    // No message: the missing row is skipped without touching its file, and the other row is
    // deleted as usual.
    EXPECT_TRUE(dialogs.texts().empty());
    EXPECT_EQ(readFile(gone_row), std::string(10, 'x'));
    EXPECT_FALSE(std::filesystem::exists(second));
    EXPECT_TRUE(catalogued().empty());
    EXPECT_TRUE(listed().empty());
}

TEST_F(ManageBackupPage, ARenameWithoutAFolderStaysInTheBackupsFolder)
{
    const std::string a = backup_file("a.sql", 5);
    const int id = add_backup("srv", "shop", "", a);
    std::filesystem::create_directories(dir.file("sub"));
    open_page();
    click_node({"Database Level", "srv", "shop"});
    const struct {
        std::string typed;
        std::string expected;
    } cases[] = {
        {"new.sql.gz", dir.file("new.sql.gz")},
        {"sub/deeper.sql", dir.file("sub/deeper.sql")},
        {"../back.sql", dir.file("back.sql")},  // from the folder of sub/deeper.sql
    };
    // current follows the file as it moves so each step checks the previous path is gone.
    std::string current = a;
    for (const auto& c : cases) {
        // The row is clicked again each time, as the list is rebuilt after a rename.
        click_item(page->List(), page->List()->topLevelItem(0));
        on_next_modal([&](QDialog* dialog) {
            child<QLineEdit>(dialog, "edtnew")->setText(QString::fromStdString(c.typed));
            QTest::mouseClick(child<QPushButton>(dialog, "btnok"), Qt::LeftButton);
        });
        toolbar.click(1);
        EXPECT_EQ(dialogs.last_text(), "Backup renamed.") << c.typed;
        EXPECT_EQ(readFile(c.expected), "xxxxx") << c.typed;
        EXPECT_FALSE(std::filesystem::exists(current)) << c.typed;
        EXPECT_EQ(listed(), std::vector<std::string>{c.expected});
        auto q = dm->open_query("select backupname from tblbackups where id=?", {id});
        ASSERT_TRUE(q && !q->Eof());
        EXPECT_EQ(Tdm::field_as_string(*q, "backupname"), c.expected);
        current = c.expected;
    }

    // The same file under a bare name is no new name.
    click_item(page->List(), page->List()->topLevelItem(0));
    on_next_modal([&](QDialog* dialog) {
        // Resolved against the file's folder, BACK.sql differs from back.sql only in case, so it
        // counts as the same name.
        child<QLineEdit>(dialog, "edtnew")->setText("BACK.sql");
        QTest::mouseClick(child<QPushButton>(dialog, "btnok"), Qt::LeftButton);
        // Refused, the dialog stays open.
        EXPECT_TRUE(dialog->isVisible());
    });
    toolbar.click(1);
    EXPECT_EQ(dialogs.last_text(), "The two names must be different.");
    // The list still shows the file under its last name.
    EXPECT_EQ(listed(), std::vector<std::string>{dir.file("back.sql")});
}

TEST_F(ManageBackupPage, ACatalogueRowThatCannotBeDeletedStopsTheWalk)
{
    const std::string first = backup_file("1.sql");
    const std::string second = backup_file("2.sql");
    add_backup("srv", "shop", "", first, "2024-01-02 00:00:00");
    add_backup("srv", "shop", "", second, "2024-01-01 00:00:00");
    open_page();
    click_node({"Database Level", "srv", "shop"});
    tick(0);
    tick(1);
    // The catalogue refuses every delete.
    ASSERT_TRUE(dm->exec_sql("create trigger keep before delete on tblbackups begin "
                             "select raise(abort, 'kept'); end"));
    on_next_modal([](QDialog* dialog) { QTest::mouseClick(child<QPushButton>(dialog, "Button1"), Qt::LeftButton); });
    toolbar.click(2);
    const std::vector<std::string> texts = dialogs.texts();
    ASSERT_EQ(texts.size(), 2u);  // the catalogue's own message, then the page's
    // rfind from 0 checks the page's message starts with this text.
    EXPECT_EQ(texts[1].rfind("Failed to delete information in catalog. sql=delete from tblbackups where id=", 0), 0u);
    // Neither file is deleted: a row that cannot go stops the walk before its file is touched.
    EXPECT_TRUE(std::filesystem::exists(first));
    EXPECT_TRUE(std::filesystem::exists(second));
    EXPECT_EQ(listed().size(), 2u);
}

// The conversion dialog as a user fills it: passwords, the output folder, OK.
void confirm_conversion(const std::string& folder, const std::vector<std::string>& passwords, ScriptedDialogs& dialogs)
{
    // Folder and passwords are copied because the handler runs later; dialogs is held by reference
    // and must outlive it.
    on_next_modal([folder, passwords, &dialogs](QDialog* dialog) {
        EXPECT_NE(qobject_cast<Tfconvert_backup*>(dialog), nullptr);
        // One password per line, tried in order.
        child<TPasswordLines>(dialog, "mmpwd")->SetLines(passwords);
        // Queued for the folder chooser that Button3 opens.
        dialogs.choose(QString::fromStdString(folder));
        QTest::mouseClick(child<QPushButton>(dialog, "Button3"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(dialog, "OK"), Qt::LeftButton);
    });
}

TEST_F(ManageBackupPage, ConvertingTickedBackupsGivesTheDump)
{
    // 300000 bytes of dump, written as a set protected by "secret".
    const std::string dump = sample_dump(300000);
    const std::string set = dir.file("nightly.bak");
    write_set(set, dump, true, "secret");
    const std::string plain = backup_file("plain.sql");
    // The two rows carry different stored format codes; only the set row is ticked.
    add_backup("srv", "shop", "", set, "2024-01-02 00:00:00", 1, 0);
    add_backup("srv", "shop", "", plain, "2024-01-01 00:00:00", 1, 1);
    open_page();
    click_node({"Database Level", "srv", "shop"});
    tick(0);

    // Cancelled in the dialog: nothing starts.
    on_next_modal([](QDialog* dialog) { QTest::mouseClick(child<QPushButton>(dialog, "Cancel"), Qt::LeftButton); });
    toolbar.click(4);
    // Cancel starts no conversion and opens no progress window.
    EXPECT_EQ(page->ProgressWindow(), nullptr);

    TempDir out;
    // A wrong password comes before the right one.
    confirm_conversion(out.path(), {"wrong", "secret"}, dialogs);
    toolbar.click(4);
    Tfconvet_msgwidnow* window = page->ProgressWindow();
    ASSERT_NE(window, nullptr);
    // The page may change while the thread works on its own copy of the list.
    toolbar.click(3);
    // Up to 30 s for the thread to finish.
    ASSERT_TRUE(wait_until([&] { return window->Done(); }, 30000));
    // The output takes the set's name with ".sql".
    EXPECT_EQ(readFile(out.file("nightly.sql")), dump);

    // Closing the window ends the conversion and frees the window.
    QPointer<Tfconvet_msgwidnow> gone = window;
    window->close();
    ASSERT_TRUE(wait_until([&] { return gone.isNull(); }));
    // The page forgets a window that is gone.
    EXPECT_EQ(page->ProgressWindow(), nullptr);
}

// A stored code of no form reads as 7-Zip, as everywhere else: a file that is no
// archive fails, and is never reported as converted.
TEST_F(ManageBackupPage, AnUnknownStoredFormIsNeverReportedConverted)
{
    // A row with stored format code 9 over a plain file.
    add_backup("srv", "shop", "", backup_file("odd.sql"), "2024-01-01 00:00:00", 1, 9);
    open_page();
    click_node({"Database Level", "srv", "shop"});
    tick(0);
    TempDir out;
    // No passwords are given.
    confirm_conversion(out.path(), {}, dialogs);
    toolbar.click(4);
    Tfconvet_msgwidnow* window = page->ProgressWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(wait_until([&] { return window->Done(); }, 30000));
    const std::string log = child<QTextEdit>(window, "mmmsg")->toPlainText().toStdString();
    // The log must not report the file converted, and must report a failure.
    EXPECT_EQ(log.find("OK , bytes written"), std::string::npos) << log;
    EXPECT_NE(log.find("Failed to "), std::string::npos) << log;
    // No output file is left.
    EXPECT_FALSE(std::filesystem::exists(out.file("odd.sql")));
}

TEST_F(ManageBackupPage, ClosingAnOlderProgressWindowLeavesTheNewConversionRunning)
{
    const std::string dump = sample_dump(4000000);  // about 0.7 s through the paced pipe
    const std::string small = backup_file("small.sql", 1000);
    // The dump is served slowly from slow.sql.
    PacedSource slow(dir.file("slow.sql"), dump);
    add_backup("srv", "shop", "", small, "2024-01-02 00:00:00");
    add_backup("srv", "shop", "", slow.path(), "2024-01-01 00:00:00");
    open_page();
    click_node({"Database Level", "srv", "shop"});

    TempDir first_out, second_out;
    // Row 0 is the small file, the newer row.
    tick(0);
    confirm_conversion(first_out.path(), {}, dialogs);
    // Slot 5 converts to GZ.
    toolbar.click(5);
    QPointer<Tfconvet_msgwidnow> older = page->ProgressWindow();
    ASSERT_FALSE(older.isNull());
    // The first conversion ends before the second starts.
    ASSERT_TRUE(wait_until([&] { return older->Done(); }, 30000));

    // The small row is unticked and the slow one ticked.
    SetStateIndex(page->List()->topLevelItem(0), csUnchecked);
    tick(1);
    confirm_conversion(second_out.path(), {}, dialogs);
    toolbar.click(5);
    QPointer<Tfconvet_msgwidnow> newer = page->ProgressWindow();
    ASSERT_FALSE(newer.isNull());
    // The second conversion has a window of its own.
    ASSERT_NE(newer.data(), older.data());
    // Its current-file bar follows the bytes it has converted.
    ASSERT_TRUE(wait_until([&] { return child<QProgressBar>(newer.data(), "pbcurrent")->value() > 0; }));

    // Closing the older window must not stop the newer conversion.
    older->close();
    ASSERT_TRUE(wait_until([&] { return older.isNull(); }));
    ASSERT_FALSE(newer.isNull());
    EXPECT_FALSE(newer->Done()) << "the second conversion ended before the first window was closed";
    // The page keeps the newer window as its progress window.
    EXPECT_EQ(page->ProgressWindow(), newer.data());
    ASSERT_TRUE(wait_until([&] { return newer->Done(); }, 60000));
    // Both outputs decompress to their sources.
    EXPECT_EQ(gunzip(second_out.file("slow.gz")), dump);
    EXPECT_EQ(gunzip(first_out.file("small.gz")), std::string(1000, 'x'));
}

}  // namespace
