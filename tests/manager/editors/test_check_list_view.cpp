// The check list on the offscreen platform: the list reports clicks and leaves
// every state change to its user.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QTest>

#include "manager/editors/check_list_view.h"
#include "support/window_fixture.h"

namespace {

// Three unchecked top-level rows named one, two and three, with state images on; every item click
// is recorded as "item" after checking that its sender is the list.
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

    // Members are built in declaration order, so this must stay above list for the application to
    // exist before the widget.
    QApplication& app_ = halvora::test::window_app();  // before any widget
    TCheckListView list;
    std::vector<std::string> events;
};

TEST_F(CheckList, ClickOnABoxWithoutHandlerChangesNothing)
{
    // With no OnStateClick handler, a click on the box still reports an item click but leaves the
    // state as it was.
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
    // Clicks on the row's text and on empty space give only "item"; Space on the current item
    // gives a state event and then an item event.
    click(QPoint(list.visualItemRect(item(1)).right() - 3, box.center().y()));  // the row, not the box
    click(QPoint(box.center().x(), list.viewport()->height() - 4));             // empty space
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
    const std::pair<int, int> cases[] = {
        {csUnchecked, csChecked}, {csChecked, csUnchecked}, {csPartlyChecked, csUnchecked}, {-1, csUnchecked}};
    // Every value other than unchecked, even -1, turns to unchecked; only unchecked turns to
    // checked.
    for (auto [from, to] : cases) {
        SetStateIndex(item(0), from);
        TCheckListView::ChangeCheckState(item(0));
        EXPECT_EQ(StateIndex(item(0)), to) << from;
    }
}

TEST_F(CheckList, AssistiveToolsReadEachItemsTick)
{
    auto read = [this] {
        std::vector<std::string> out;
        QAccessibleTableInterface* table = QAccessible::queryAccessibleInterface(&list)->tableInterface();
        for (int row = 0; row < list.topLevelItemCount(); ++row) {
            const QAccessible::State state = table->cellAt(row, 0)->state();
            out.push_back(!state.checkable ? "-" : state.checked ? "[x]" : "[ ]");
        }
        return out;
    };
    SetStateIndex(item(1), csChecked);
    EXPECT_EQ(read(), (std::vector<std::string>{"[ ]", "[x]", "[ ]"}));
    list.OnStateClick = [](QTreeWidgetItem* it) { TCheckListView::ChangeCheckState(it); };
    click(list.StateIconRect(item(0)).center());
    list.setCurrentItem(item(1));
    QTest::keyClick(&list, Qt::Key_Space);
    // Item 0 was ticked by its box and item 1 unticked by Space, and the accessibility cells
    // report both changes.
    EXPECT_EQ(read(), (std::vector<std::string>{"[x]", "[ ]", "[ ]"}));
    // A click on the box reaches the list's own rule only: Qt's check handling stays off.
    EXPECT_EQ(StateIndex(item(0)), csChecked);
    EXPECT_EQ(StateIndex(item(1)), csUnchecked);
}

}  // namespace
