// The restore selection panel on the offscreen platform: real clicks and keys on
// the tree and the backup list, over a catalogue with a few backups.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "catalog/settings_xml.h"
#include "manager/editors/check_list_view.h"
#include "manager/editors/check_tree_view.h"
#include "manager/editors/widget_resbackup.h"
#include "support/window_fixture.h"

namespace {

using namespace halvora::test;

// The fixture seeds two servers and five backups, all on db01. There are two database-level
// backups of shop a day apart, one of crm, and table-level backups of shop's orders and items.
class RestorePanelTest : public WindowTest {
protected:
    RestorePanelTest()
    {
        for (const char* server : {"db01", "db02"})
            dm->exec_sql("insert into tblserver (servername, dbhost, port, dbuser, dbpwd, sslconn) "
                         "values (?, '127.0.0.1', 1, 'u', '', 0)",
                         {server});
        newest_shop = add("shop", "", "2024-05-02 00:00:00", "/b/shop2.sql");
        older_shop = add("shop", "", "2024-05-01 00:00:00", "/b/shop1.sql");
        add("crm", "", "2024-05-01 00:00:00", "/b/crm.sql");
        add("shop", "orders", "2024-05-01 00:00:00", "/b/orders.sql");
        add("shop", "items", "2024-05-01 00:00:00", "/b/items.sql");
    }

    int add(const std::string& db, const std::string& table, const std::string& created, const std::string& file)
    {
        // The level is 1 when a table name is given and 0 otherwise.
        dm->exec_sql("insert into tblbackups (jobid, jobname, backuplevel, jobtype, servername, dbname, tablename, "
                     "backupname, creationtime, backup_format, isok, outputfiletype) "
                     "values (1, 'b', ?, 0, 'db01', ?, ?, ?, ?, 1, 1, 0)",
                     {table.empty() ? 0 : 1, db, table, file, created});
        // LastInsertId gives each row's id, so tests can compare the chosen backup with
        // older_shop.
        return static_cast<int>(dm->LastInsertId());
    }

    // The panel, shown, with its tree's nodes findable by caption.
    struct Panel {
        // The panel has no parent and is shown at 900x600, so item rectangles are real places to
        // click.
        explicit Panel() : widget(nullptr)
        {
            widget.resize(900, 600);
            widget.show();
            tree = child<TCheckTreeView>(&widget, "tvbackups");
            list = child<TCheckListView>(&widget, "lvbackups");
            target_db = child<QLineEdit>(&widget, "edttargetdb");
            target_server = child<QComboBox>(&widget, "cmbtargetserver");
        }
        // The n-th node of that caption in display order.
        QTreeWidgetItem* node(const QString& caption, int n = 0)
        {
            const auto found = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
            EXPECT_GT(found.size(), n) << caption.toStdString();
            // value(n) gives nullptr when fewer nodes match, after the EXPECT has recorded the
            // failure.
            return found.value(n);
        }
        void click(QTreeWidgetItem* item)
        {
            // A click on the row's centre selects the node without touching its box. processEvents
            // then runs any call the selection change queued.
            tree->scrollToItem(item);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
            QApplication::processEvents();
        }
        void click_box(QTreeWidgetItem* item)
        {
            // A click on the state icon toggles the node's box.
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->StateIconRect(item).center());
            QApplication::processEvents();
        }
        void click_backup(int row)
        {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->StateIconRect(list->topLevelItem(row)).center());
        }
        std::string backup_states() const
        {
            std::string s;
            // This gives one StateIndex digit per backup row, top to bottom.
            for (int i = 0; i < list->topLevelItemCount(); ++i) s += std::to_string(StateIndex(list->topLevelItem(i)));
            return s;
        }
        // The node's stored settings record, as the panel keeps it.
        const resnode_data& record(QTreeWidgetItem* item) const { return *widget.NodeRecord(item); }

        TWidgetResBackup widget;
        TCheckTreeView* tree;
        TCheckListView* list;
        QLineEdit* target_db;
        QComboBox* target_server;
    };

    int newest_shop = 0, older_shop = 0;
};

TEST_F(RestorePanelTest, StartsWithTheWholeTreeAndNoNodeShown)
{
    Panel p;
    // The count covers every node the seeded catalogue puts in the tree.
    EXPECT_EQ(p.tree->NodeCount(), 10);
    EXPECT_TRUE(p.node("All Backups")->isExpanded());
    // Nothing is shown at first, so the target and backup controls start disabled.
    EXPECT_EQ(p.widget.CurrentNode(), nullptr);
    EXPECT_FALSE(p.target_db->isEnabled());
    EXPECT_FALSE(p.list->isEnabled());
    EXPECT_TRUE(child<QComboBox>(&p.widget, "cmbcharset")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(&p.widget, "btnapplyall")->isEnabled());
    EXPECT_EQ(child<QComboBox>(&p.widget, "cmbcharset")->count(), 37);

    // A node clicked shows its settings and its backups, newest first.
    p.click(p.node("shop"));
    // A click shows the node's record. The target database and server default to the source, and
    // the two shop backups are listed newest first.
    EXPECT_EQ(p.widget.CurrentNode(), p.node("shop"));
    EXPECT_EQ(p.target_db->text(), "shop");
    EXPECT_EQ(p.target_server->currentText(), "db01");
    ASSERT_EQ(p.list->topLevelItemCount(), 2);
    EXPECT_EQ(p.list->topLevelItem(0)->text(1), "/b/shop2.sql");
    // Whatever the font and the scaling, the dates are not cut short.
    EXPECT_GE(p.list->columnWidth(0), static_cast<QAbstractItemView*>(p.list)->sizeHintForColumn(0));
    EXPECT_EQ(p.list->topLevelItem(0)->text(2), "0");
    EXPECT_TRUE(p.target_db->isEnabled());
    // The list stays disabled because the latest-backup option is on.
    EXPECT_FALSE(p.list->isEnabled()) << "the latest backup is chosen";
    // A node without a record turns the edits off and keeps the current node.
    p.click(p.node("Table Level"));
    EXPECT_FALSE(p.target_db->isEnabled());
    EXPECT_EQ(p.widget.CurrentNode(), p.node("shop"));
    EXPECT_TRUE(dialogs.texts().empty());
}

TEST_F(RestorePanelTest, AnEmptyTargetKeepsTheNodeSelected)
{
    Panel p;
    // The node is checked and then its target is cleared. Leaving it for crm is refused with one
    // message, and the selection, the current item and the record all stay on shop.
    p.click_box(p.node("shop"));
    ASSERT_EQ(StateIndex(p.node("shop")), csChecked);
    p.target_db->clear();
    p.click(p.node("crm"));
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"No database specified."});
    EXPECT_EQ(p.widget.CurrentNode(), p.node("shop"));
    EXPECT_EQ(p.tree->currentItem(), p.node("shop"));
    EXPECT_EQ(p.record(p.node("shop")).target_dbname, "shop");

    // An unchecked node's edits are not kept.
    p.target_db->setText("ignored");
    // Once shop is unchecked, its edit "ignored" is not stored, and the move to crm goes through.
    p.click_box(p.node("shop"));
    p.click(p.node("crm"));
    EXPECT_EQ(p.record(p.node("shop")).target_dbname, "shop");
    EXPECT_EQ(p.widget.CurrentNode(), p.node("crm"));
}

// A click whose press and release arrive together: the refusal's box, a real one
// with its own event loop, is up when the selection change's queued call comes.
TEST_F(RestorePanelTest, OneRefusedClickShowsOneRealMessageBox)
{
    // The refusal's box is a real QMessageBox, answered Ok. Only one box may appear, even though
    // the selection change also queues a call while that box's event loop runs.
    Panel p;
    p.click_box(p.node("shop"));
    p.target_db->clear();
    {
        RealMessageBoxes boxes;
        boxes.answer(QMessageBox::Ok);
        p.click(p.node("crm"));
        EXPECT_EQ(boxes.texts(), std::vector<std::string>{"No database specified."});
    }
    EXPECT_EQ(p.widget.CurrentNode(), p.node("shop"));
    EXPECT_EQ(p.tree->currentItem(), p.node("shop"));
    EXPECT_TRUE(p.target_db->isEnabled());

    // With a target again the same click goes through, without a box.
    p.target_db->setText("shop_copy");
    {
        // With a target set, the click passes without a box and stores "shop_copy" on shop before
        // moving to crm.
        RealMessageBoxes boxes;
        p.click(p.node("crm"));
        EXPECT_TRUE(boxes.texts().empty());
    }
    EXPECT_EQ(p.widget.CurrentNode(), p.node("crm"));
    EXPECT_EQ(p.record(p.node("shop")).target_dbname, "shop_copy");
}

TEST_F(RestorePanelTest, AnEditLandsOnItsNodeWhateverTheSelectionDid)
{
    Panel p;
    // Both crm and shop are checked, so both keep edits. crm is shown and edited.
    p.click_box(p.node("crm"));
    p.click_box(p.node("shop"));
    p.click(p.node("crm"));
    p.target_db->setText("crm_copy");
    // The keyboard moves the selection on to shop: the edit was made for crm.
    p.tree->setFocus();
    // Key_Down moves the selection to shop. The edit is stored on crm, the node shown when it was
    // made, and the controls then load shop's settings.
    QTest::keyClick(p.tree, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(p.tree->currentItem(), p.node("shop"));
    EXPECT_EQ(p.record(p.node("crm")).target_dbname, "crm_copy");
    EXPECT_EQ(p.record(p.node("shop")).target_dbname, "shop");
    EXPECT_EQ(p.target_db->text(), "shop") << "the controls follow to the node selected";

    // An expansion selects a node as well; the edit still goes to the node shown.
    p.target_db->setText("shop_copy");
    // Collapsing and expanding "Table Level" changes the selection as well. The pending
    // "shop_copy" must still land on shop.
    p.node("Table Level")->setExpanded(false);
    p.node("Table Level")->setExpanded(true);
    std::string error;
    ASSERT_TRUE(p.widget.ValidateRestoreSelection(error)) << error;
    EXPECT_EQ(p.record(p.node("shop")).target_dbname, "shop_copy");
    EXPECT_EQ(p.record(p.node("crm")).target_dbname, "crm_copy");
    EXPECT_TRUE(dialogs.texts().empty());
}

TEST_F(RestorePanelTest, OneBackupAtMostIsChecked)
{
    Panel p;
    p.click_box(p.node("shop"));
    // The "chosen" option enables the backup list.
    child<QRadioButton>(&p.widget, "rbchosen")->click();
    ASSERT_TRUE(p.list->isEnabled());
    // Clicking row 0 checks it. Clicking row 1 then checks that row and unchecks row 0, so at most
    // one box is checked.
    p.click_backup(0);
    EXPECT_EQ(p.backup_states(), "21");
    p.click_backup(1);
    EXPECT_EQ(p.backup_states(), "12");
    // A double click as the window system sends it: a click, then the double click.
    const QPoint first_row = p.list->visualItemRect(p.list->topLevelItem(0)).center();
    // A plain click beside the box does nothing. The double click that follows toggles row 0 as a
    // box click would, which unchecks row 1.
    QTest::mouseClick(p.list->viewport(), Qt::LeftButton, {}, first_row);
    EXPECT_EQ(p.backup_states(), "12") << "a click beside the box changes nothing";
    QTest::mouseDClick(p.list->viewport(), Qt::LeftButton, {}, first_row);
    EXPECT_EQ(p.backup_states(), "21");
    // Clicking row 0 again unchecks it, leaving no backup. Validation then fails with "No backup
    // selected!".
    p.click_backup(0);
    EXPECT_EQ(p.backup_states(), "11");
    std::string error;
    EXPECT_FALSE(p.widget.ValidateRestoreSelection(error));
    EXPECT_EQ(error, "No backup selected!");

    p.click_backup(1);
    ASSERT_TRUE(p.widget.ValidateRestoreSelection(error)) << error;
    // Choosing row 1 stores selection mode 1 together with the older backup's id and file.
    EXPECT_EQ(p.record(p.node("shop")).backup_selection, 1);
    EXPECT_EQ(p.record(p.node("shop")).backup_id, older_shop);
    EXPECT_EQ(p.record(p.node("shop")).backupset, "/b/shop1.sql");
}

TEST_F(RestorePanelTest, SameSettingsForAllReachTheTablesWithTheirOverwriteBox)
{
    Panel p;
    QTreeWidgetItem* orders = p.node("orders");
    QTreeWidgetItem* items = p.node("items");
    // The second "shop" in display order is the table-level database, and its box checks both
    // tables.
    p.click_box(p.node("shop", 1));  // the table level's database: both tables
    p.click(orders);
    auto* overwrite = child<QCheckBox>(&p.widget, "ckboverwrite");
    // Overwrite is disabled for tables, but setting it still feeds the apply-all.
    EXPECT_FALSE(overwrite->isEnabled()) << "a table never drops its database";
    overwrite->setChecked(true);
    p.target_server->setCurrentIndex(p.target_server->findText("db02"));
    p.target_db->setText("shop_tables");
    child<QComboBox>(&p.widget, "cmbcharset")->setCurrentIndex(1);
    // Apply-all copies the server, database, overwrite and charset to each checked node. The
    // database-level shop is unchecked and keeps db01.
    child<QPushButton>(&p.widget, "btnapplyall")->click();
    for (QTreeWidgetItem* table : {orders, items}) {
        EXPECT_EQ(p.record(table).target_server, "db02");
        EXPECT_EQ(p.record(table).target_dbname, "shop_tables");
        EXPECT_EQ(p.record(table).overwrite, 1);
        EXPECT_EQ(p.record(table).charset, "UTF-8 Unicode");
    }
    EXPECT_EQ(p.record(p.node("shop")).target_server, "db01") << "an unchecked node keeps its own";

    // Apply-all refuses an empty database name and then a missing server, each with its own
    // message.
    p.target_db->clear();
    child<QPushButton>(&p.widget, "btnapplyall")->click();
    p.target_server->setCurrentIndex(-1);
    child<QPushButton>(&p.widget, "btnapplyall")->click();
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"No database specified.", "Please select a target server!"}));

    // "Reset" brings back the source of the node shown.
    child<QPushButton>(&p.widget, "btnreset")->click();
    // Reset loads the shown node's source, which is orders in db01.shop.
    EXPECT_EQ(p.target_server->currentText(), "db01");
    EXPECT_EQ(p.target_db->text(), "shop");

    std::string error;
    ASSERT_TRUE(p.widget.ValidateRestoreSelection(error)) << error;
    p.widget.SaveRestoreSelection();
    // Tables display as "[server->db->table]", with items before orders.
    EXPECT_EQ(p.widget.GetRestoreDisplayText(), "[db01->shop->items],[db01->shop->orders]");
}

TEST_F(RestorePanelTest, NodesCheckedButNeverShownSaveTheirSource)
{
    Panel p;
    std::string error;
    // With nothing checked, validation fails.
    EXPECT_FALSE(p.widget.ValidateRestoreSelection(error));
    EXPECT_EQ(error, "No database or table is selected for restoring.");
    // The server's box checks its databases without showing any of them.
    p.click_box(p.node("db01"));
    // Checking db01 checks its databases but shows no node, so each saved item takes its source:
    // target equal to source, empty charset, no overwrite, latest backup.
    EXPECT_EQ(p.widget.CurrentNode(), nullptr);
    ASSERT_TRUE(p.widget.ValidateRestoreSelection(error)) << error;
    std::vector<TRestoreXmlItem> items;
    ASSERT_TRUE(read_restore_xml(p.widget.SaveRestoreSelection(), items, error)) << error;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].dbname, "crm");
    EXPECT_EQ(items[0].target_server, "db01");
    EXPECT_EQ(items[0].target_dbname, "crm");
    EXPECT_EQ(items[0].charset, "");
    EXPECT_EQ(items[0].overwrite, 0);
    EXPECT_EQ(items[0].backup_selection, 0);
    EXPECT_EQ(p.widget.GetRestoreDisplayText(), "[db01->crm],[db01->shop]");
}

TEST_F(RestorePanelTest, AStoredSelectionComesBackWithItsMessages)
{
    std::vector<TRestoreXmlItem> stored(3);
    // The three stored items cover a chosen older backup with a target server missing from the
    // catalogue, a database on an unknown server, and a table with an unknown charset whose chosen
    // backup id 99 does not exist.
    stored[0] = {"",          0, "db01", "shop",         "",        "Big5 Traditional Chinese", "gone_server",
                 "shop_copy", 1, 1,      "/b/shop1.sql", older_shop};
    stored[1] = {"", 0, "db09", "lost", ""};
    stored[2] = {"", 1, "db01", "shop", "orders", "no such charset", "db02", "t", 0, 1, "/b/removed.sql", 99};
    {
        Panel p;
        ASSERT_TRUE(p.widget.LoadRestoreSelection(restore_xml_text(stored)));
        QApplication::processEvents();
        // Loading reports the lost item and the missing server, one message each.
        EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{
                                       "Backup of the job dose not exist any more . (Server : db09 , Database : lost",
                                       "MySQL Server : gone_server has been renamed or deleted.",
                                   }));
        EXPECT_EQ(p.widget.CurrentNode(), p.node("shop"));
        EXPECT_EQ(StateIndex(p.node("shop")), csChecked);
        EXPECT_EQ(StateIndex(p.node("orders")), csChecked);
        // orders is checked and items is not, so their parent shop is partly checked.
        EXPECT_EQ(StateIndex(p.node("shop", 1)), csPartlyChecked);
        // The unknown target server leaves the combo with no selection, but the target name and
        // the charset keep their stored values.
        EXPECT_EQ(p.target_server->currentIndex(), -1);
        EXPECT_EQ(p.target_db->text(), "shop_copy");
        EXPECT_EQ(child<QComboBox>(&p.widget, "cmbcharset")->currentText(), "Big5 Traditional Chinese");
        // The older backup, row 1, comes back checked.
        EXPECT_EQ(p.backup_states(), "12");

        // The table's chosen backup is gone: it shows unchecked, and OK stops there.
        dialogs.clear();
        // db01 is picked as the target so that leaving shop is not refused. saved[0] shows it was
        // stored.
        p.target_server->setCurrentIndex(0);
        // Showing orders reports its missing backup and shows the list unchecked. The unknown
        // charset falls back to index 0.
        p.click(p.node("orders"));
        EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Backup : /b/removed.sql has been renamed or deleted."});
        EXPECT_EQ(child<QComboBox>(&p.widget, "cmbcharset")->currentIndex(), 0);
        std::string error;
        EXPECT_FALSE(p.widget.ValidateRestoreSelection(error));
        EXPECT_EQ(error, "No backup selected!");
        // Switching orders to the latest backup makes the selection valid.
        child<QRadioButton>(&p.widget, "rblatest")->click();
        ASSERT_TRUE(p.widget.ValidateRestoreSelection(error)) << error;
        std::vector<TRestoreXmlItem> saved;
        ASSERT_TRUE(read_restore_xml(p.widget.SaveRestoreSelection(), saved, error));
        // Saving drops the item whose server is gone and keeps shop's chosen backup.
        ASSERT_EQ(saved.size(), 2u) << "the lost item is dropped";
        EXPECT_EQ(saved[0].target_server, "db01");
        EXPECT_EQ(saved[0].backup_id, older_shop);
        EXPECT_EQ(saved[1].tablename, "orders");
        EXPECT_EQ(saved[1].backup_selection, 0);
    }
    dialogs.clear();
    Panel p;
    // A non-numeric backuplevel makes loading fail with one message, and the tree is left
    // unchecked.
    EXPECT_FALSE(p.widget.LoadRestoreSelection("<restore><x><backuplevel>one</backuplevel></x></restore>"));
    EXPECT_EQ(dialogs.count(), 1u);
    EXPECT_EQ(StateIndex(p.node("All Backups")), csUnchecked);
}

}  // namespace
