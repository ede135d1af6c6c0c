// The check list on the offscreen platform: the list reports clicks and leaves
// every state change to its user.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "manager/editors/check_list_view.h"

namespace {

QApplication& app()
{
    static int argc = 1;
    static char name[] = "test_check_list_view";
    static char* argv[] = {name, nullptr};
    // Kept to the end of the process: Qt cannot tear it down after main has returned.
    static QApplication* instance = (setenv("QT_QPA_PLATFORM", "offscreen", 1), new QApplication(argc, argv));
    return *instance;
}

class CheckList : public ::testing::Test {
protected:
    void SetUp() override
    {
        list.SetStateImages(true);
        list.setHeaderLabels({"Backup", "Size ( Bytes )"});
        list.resize(400, 300);
        for (const char* name : {"one", "two", "three"}) {
            auto* item = new QTreeWidgetItem(&list, QStringList{name, "10"});
            SetStateIndex(item, csUnchecked);
        }
        list.show();
        list.OnItemClick = [this](QObject* sender) {
            EXPECT_EQ(sender, &list);
            events.push_back("item");
        };
    }

    void click(const QPoint& pos) { QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, pos); }
    QTreeWidgetItem* item(int i) { return list.topLevelItem(i); }

    QApplication& app_ = app();   // before any widget
    TCheckListView list;
    std::vector<std::string> events;
};

TEST_F(CheckList, ClickOnABoxWithoutHandlerChangesNothing)
{
    click(list.StateIconRect(item(1)).center());
    EXPECT_EQ(StateIndex(item(1)), csUnchecked);
    EXPECT_EQ(events, std::vector<std::string>{"item"});
}

TEST_F(CheckList, StateClickThenItemClickForEveryClick)
{
    list.OnStateClick = [this](QTreeWidgetItem* it) {
        events.push_back("state " + it->text(0).toStdString());
        TCheckListView::ChangeCheckState(it);
    };
    const QRect box = list.StateIconRect(item(1));
    click(box.center());
    click(QPoint(list.visualItemRect(item(1)).right() - 3, box.center().y()));   // the row, not the box
    click(QPoint(box.center().x(), list.viewport()->height() - 4));               // empty space
    list.setCurrentItem(item(2));
    QTest::keyClick(&list, Qt::Key_Space);

    const std::vector<std::string> expected = {"state two", "item", "item", "item", "state three", "item"};
    EXPECT_EQ(events, expected);
    EXPECT_EQ(StateIndex(item(0)), csUnchecked);
    EXPECT_EQ(StateIndex(item(1)), csChecked);
    EXPECT_EQ(StateIndex(item(2)), csChecked);
}

TEST_F(CheckList, ChangeCheckStateTurnsAnythingButUncheckedToUnchecked)
{
    const std::pair<int, int> cases[] = {{csUnchecked, csChecked}, {csChecked, csUnchecked},
                                         {csPartlyChecked, csUnchecked}, {-1, csUnchecked}};
    for (auto [from, to] : cases) {
        SetStateIndex(item(0), from);
        TCheckListView::ChangeCheckState(item(0));
        EXPECT_EQ(StateIndex(item(0)), to) << from;
    }
}

}  // namespace
