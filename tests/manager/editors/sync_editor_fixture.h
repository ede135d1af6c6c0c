#pragma once
// What the synchronisation editor's window tests share: server rows, the editor
// driven through its controls, and the rows it leaves.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "manager/editors/check_tree_view.h"
#include "manager/editors/sync_editor.h"
#include "manager/editors/widget_sync.h"
#include "support/job_rows.h"
#include "support/window_fixture.h"

namespace halvora::test {

class SyncEditorTest : public WindowTest {
protected:
    SyncEditorTest() { module->reopen_delay_ms = 0; }

    void add_server(const std::string& name, int port, const std::string& user, const std::string& password)
    {
        ASSERT_TRUE(dm->exec_sql("insert into tblserver (servername, dbhost, port, dbuser, dbpwd, sslconn) "
                                 "values (?, '127.0.0.1', ?, ?, ?, 0)",
                                 {name, port, user, password}));
    }
    // A server row for the fixture's MariaDB.
    void add_fixture_server(const std::string& name)
    {
        const Services& s = services();
        add_server(name, s.mysqlPort, s.mysqlUser, s.mysqlPassword);
    }
    // Loads an existing job at once and waits for its source server.
    static void load_now(Tfsyncedit& editor)
    {
        shorten_timer(&editor, "loadtimer", 0);
        ASSERT_TRUE(wait_until([&] { return !editor.Loading() && !editor.SyncPanel()->Busy(); }, 20000));
    }
    static void choose(QComboBox* combo, const QString& text)
    {
        const int index = combo->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    // Picks the source server as a user does and waits for its tree.
    static void choose_source(Tfsyncedit& editor, const QString& server)
    {
        choose(child<QComboBox>(&editor, "cmbsource"), server);
        ASSERT_TRUE(wait_until([&] { return !editor.SyncPanel()->Busy(); }, 20000));
    }
    // The node of a database, or of a table in it, below the server node.
    static QTreeWidgetItem* node(Tfsyncedit& editor, const QString& database, const QString& table = {})
    {
        QTreeWidgetItem* root = child<TCheckTreeView>(&editor, "tv")->topLevelItem(0);
        for (int d = 0; root && d < root->childCount(); ++d) {
            QTreeWidgetItem* db = root->child(d);
            if (db->text(0) != database) continue;
            if (table.isEmpty()) return db;
            for (int t = 0; t < db->childCount(); ++t)
                if (db->child(t)->text(0) == table) return db->child(t);
        }
        ADD_FAILURE() << "no node " << database.toStdString() << "." << table.toStdString();
        throw MissingChild("node");
    }
    static void show_source_tab(Tfsyncedit& editor)
    {
        editor.show();
        child<QTabWidget>(&editor, "pc")->setCurrentIndex(1);
    }
    static void click_box(Tfsyncedit& editor, QTreeWidgetItem* item)
    {
        auto* tv = child<TCheckTreeView>(&editor, "tv");
        tv->scrollToItem(item);
        QTest::mouseClick(tv->viewport(), Qt::LeftButton, {}, tv->StateIconRect(item).center());
    }
    static void click_node(Tfsyncedit& editor, QTreeWidgetItem* item)
    {
        auto* tv = child<TCheckTreeView>(&editor, "tv");
        tv->scrollToItem(item);
        QTest::mouseClick(tv->viewport(), Qt::LeftButton, {}, tv->visualItemRect(item).center());
    }
    static void type_target(Tfsyncedit& editor, const QString& name)
    {
        auto* edit = child<QLineEdit>(&editor, "edtdb");
        edit->clear();
        QTest::keyClicks(edit, name);
    }
    static void click_ok(Tfsyncedit& editor)
    {
        QTest::mouseClick(child<QPushButton>(&editor, "btnok"), Qt::LeftButton);
    }
};

}  // namespace halvora::test
