// The MySQL server list as page 6 of the real main window: registered by the
// shell's page table, its commands on the main window's tool buttons, and the
// page the server check brings to the front.
#include <gtest/gtest.h>

#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "manager/editors/server_page.h"
#include "manager/shell/fmain.h"
#include "manager/shell/manager_pages.h"
#include "support/window_fixture.h"

namespace {

using namespace halvora::test;

class ServerPageInMainWindow : public WindowTest {};

TEST_F(ServerPageInMainWindow, TheServerCheckShowsTheListWithItsCommands)
{
    register_manager_pages();
    Tfmain window;
    window.show();
    EXPECT_FALSE(window.CheckServerConfigured());
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"No MySQL Server is configured, please add MySQL Server "
                                                        "information here."});
    auto* page = qobject_cast<Tfserverman*>(window.Page(kServerPage));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible());
    const char* captions[4] = {"New Server", "Edit", "Delete", "Refresh"};
    for (int i = 0; i < 7; ++i) {
        QToolButton* button = child<QToolButton>(&window, QString("sb%1").arg(i));
        EXPECT_EQ(button->isVisible(), i < 4) << i;
        EXPECT_EQ(button->text(), i < 4 ? captions[i] : "") << i;
    }

    // A row added elsewhere shows after Refresh, and Delete asks before it removes it.
    ASSERT_TRUE(dm->exec_sql("insert into tblserver (servername, dbhost, port, dbuser) values ('db01', 'h', 1, 'u')"));
    QTest::mouseClick(child<QToolButton>(&window, "sb3"), Qt::LeftButton);
    auto* lv = child<QTableWidget>(page, "lv");
    ASSERT_EQ(lv->rowCount(), 1);
    lv->selectRow(0);
    dialogs.clear();
    dialogs.answer(DialogButton::Yes);
    QTest::mouseClick(child<QToolButton>(&window, "sb2"), Qt::LeftButton);
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Are you sure to delete selected data?"});
    EXPECT_EQ(lv->rowCount(), 0);
    EXPECT_FALSE(window.CheckServerConfigured());
}

TEST_F(ServerPageInMainWindow, AFailedDeleteShowsTheStatementWithTheId)
{
    register_manager_pages();
    ASSERT_TRUE(dm->exec_sql("insert into tblserver (servername, dbhost, port, dbuser) values ('db01', 'h', 1, 'u')"));
    const int64_t id = dm->LastInsertId();
    ASSERT_TRUE(dm->exec_sql("create trigger keep before delete on tblserver begin select raise(abort, 'kept'); end"));
    Tfmain window;
    window.show();
    window.ShowServerPage();
    auto* lv = child<QTableWidget>(window.Page(kServerPage), "lv");
    lv->selectRow(0);
    dialogs.answer(DialogButton::Yes);
    QTest::mouseClick(child<QToolButton>(&window, "sb2"), Qt::LeftButton);
    ASSERT_EQ(dialogs.count(), 3u);  // the question, the catalogue's message, the page's
    EXPECT_EQ(dialogs.texts()[2], "Failed to delete data , sql=delete from tblserver where id=" + std::to_string(id));
    EXPECT_EQ(lv->rowCount(), 1);
}

}  // namespace
