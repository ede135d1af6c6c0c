// The check tree on the offscreen platform: real clicks on real boxes.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <sstream>

#include "manager/editors/check_tree_view.h"
#include "support/window_fixture.h"

namespace {

// A tree written as "name:state" words in display order, one leading "." per
// level: "r:3 .a:2 .b:1" is a root r with the children a and b.
class Tree {
public:
    // path keeps the last node seen at each depth: for "..x:2" depth is 2, colon is 3, the name is
    // "x", the state is 2 and the parent is path[1]; path is then cut to depth and x is pushed, so
    // it becomes the parent of a following "...y" word.
    explicit Tree(const std::string& layout)
    {
        tree.SetStateImages(true);
        tree.setHeaderHidden(true);
        tree.resize(300, 400);
        std::istringstream words(layout);
        std::vector<QTreeWidgetItem*> path;
        for (std::string word; words >> word;) {
            size_t depth = word.find_first_not_of('.');
            size_t colon = word.find(':');
            // A word at depth 0 is a new top-level node; a word more than one level deeper than
            // the one before it would read past the end of path.
            auto* node = depth == 0 ? new QTreeWidgetItem(&tree) : new QTreeWidgetItem(path[depth - 1]);
            node->setText(0, QString::fromStdString(word.substr(depth, colon - depth)));
            SetStateIndex(node, std::stoi(word.substr(colon + 1)));
            path.resize(depth);
            path.push_back(node);
        }
        // Every node is expanded so that clicks and display order reach nested nodes.
        tree.expandAll();
        tree.show();
    }

    QTreeWidgetItem* node(const std::string& name)
    {
        auto found = tree.findItems(QString::fromStdString(name), Qt::MatchExactly | Qt::MatchRecursive);
        EXPECT_EQ(found.size(), 1) << name;
        // Returns a null pointer if nothing matched.
        return found.value(0);
    }

    // The state indexes in display order, e.g. "3 2 1".
    std::string states()
    {
        std::string out;
        // Layouts write 1 for unchecked, 2 checked, 3 partly checked and -1 for no box, and the
        // output uses the same numbers.
        for (int i = 0; i < tree.NodeCount(); ++i) out += (i ? " " : "") + std::to_string(StateIndex(tree.NodeAt(i)));
        return out;
    }

    void click(const QPoint& viewport_pos) { QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, viewport_pos); }
    void click_box(const std::string& name)
    {
        QRect box = tree.StateIconRect(node(name));
        // A node without a box has an empty rect, so a click there would miss.
        ASSERT_FALSE(box.isEmpty()) << name;
        click(box.center());
    }

    QApplication& app_ = halvora::test::window_app();  // before any widget
    TCheckTreeView tree;
};

enum class Act { Click, Space, Set };

// One cascade case: the layout to build, what is done to the target node, the tree's three
// switches, and the expected states() after it.
struct CascadeCase {
    const char* what;
    const char* layout;
    Act act;
    const char* target;
    int state = 0;  // for Set
    bool three_state = false;
    bool change_parent = true;
    bool change_children = true;
    const char* expected;
};

// First case traced: clicking a (partly) unchecks a, x and y; r's children a and b are then both
// unchecked, so r is 1; g's children are r (1) and s (2), so g is 3, giving "3 1 1 1 1 1 2".
const CascadeCase kCascades[] = {
    {"partly checked clicked: unchecked with its subtree, ancestors to the root",
     "g:3 .r:3 ..a:3 ...x:2 ...y:1 ..b:1 .s:2", Act::Click, "a", 0, false, true, true, "3 1 1 1 1 1 2"},
    {"checked clicked: whole subtree unchecked", "r:2 .a:2 ..x:2 ..y:2 .b:2", Act::Click, "a", 0, false, true, true,
     "3 1 1 1 2"},
    {"unchecked clicked completes its parent", "g:3 .r:3 ..a:1 ..b:2 .s:2", Act::Click, "a", 0, false, true, true,
     "2 2 2 2 2"},
    {"three-state: checked becomes partly, children kept, parent partly", "r:2 .a:2 ..x:2 .b:2", Act::Click, "a", 0,
     true, true, true, "3 3 2 2"},
    {"three-state: partly becomes unchecked with its subtree", "r:3 .a:3 ..x:2 ..y:1", Act::Click, "a", 0, true, true,
     true, "1 1 1 1"},
    {"a root changes only itself and its subtree", "r:1 .a:1 s:2 .t:2", Act::Click, "r", 0, false, true, true,
     "2 2 2 2"},
    {"two checked children beside one without a box: partly", "r:1 .a:1 .b:2 .c:-1", Act::Click, "a", 0, false, true,
     true, "3 2 2 -1"},
    {"a node without a box clicked on its box place: nothing", "r:2 .a:-1 .b:2", Act::Click, "a", 0, false, true, true,
     "2 -1 2"},
    {"Space on the current node acts as a click on its box", "r:1 .a:1 ..x:1 .b:2", Act::Space, "a", 0, false, true,
     true, "2 2 2 2"},
    {"a click cascades even with ChangeParent and ChangeChildren off", "r:1 .a:1 ..x:1 .b:1", Act::Click, "a", 0, false,
     false, false, "3 2 2 1"},
    {"set: both ways", "r:1 .a:1 ..x:1 .b:2", Act::Set, "a", csChecked, false, true, true, "2 2 2 2"},
    {"set with ChangeParent off leaves the ancestors", "r:1 .a:1 ..x:1 .b:1", Act::Set, "a", csChecked, false, false,
     true, "1 2 2 1"},
    {"set with ChangeChildren off leaves the subtree", "r:1 .a:1 ..x:1 .b:2", Act::Set, "a", csChecked, false, true,
     false, "2 2 1 2"},
    {"set partly leaves the subtree as it is", "r:1 .a:1 ..x:1 ..y:2 .b:1", Act::Set, "a", csPartlyChecked, false, true,
     true, "3 3 1 2 1"},
    {"set 0 removes the boxes of the subtree", "r:2 .a:2 ..x:2 ..y:2 .b:2", Act::Set, "a", csNone, false, true, true,
     "3 -1 -1 -1 2"},
    {"children all without a box: parent unchecked", "r:2 .a:2 .b:-1", Act::Set, "a", csNone, false, true, true,
     "1 -1 -1"},
};

// Failure messages name the case by its what text instead of dumping the struct.
void PrintTo(const CascadeCase& c, std::ostream* os) { *os << c.what; }

class Cascade : public ::testing::TestWithParam<CascadeCase> {};

TEST_P(Cascade, FollowsTheRules)
{
    const CascadeCase& c = GetParam();
    Tree t(c.layout);
    t.tree.ThreeState = c.three_state;
    t.tree.ChangeParent = c.change_parent;
    t.tree.ChangeChildren = c.change_children;
    std::vector<QTreeWidgetItem*> state_clicks;
    int node_clicks = 0;
    t.tree.OnStateClick = [&](QTreeWidgetItem* node) { state_clicks.push_back(node); };
    t.tree.OnNodeClick = [&](QObject*) { ++node_clicks; };
    QTreeWidgetItem* target = t.node(c.target);

    switch (c.act) {
    case Act::Click:
        // A node without a box has an empty box rect, so the next sibling's box is moved into the
        // target's row; the layouts of such cases always give the target a later sibling.
        if (StateIndex(target) == -1) {
            // Where the box would be: take it from a sibling that has one.
            QRect box = t.tree.StateIconRect(target->parent()->child(target->parent()->indexOfChild(target) + 1));
            box.moveTop(t.tree.visualItemRect(target).top() + 1);
            t.click(box.center());
        } else {
            t.click_box(c.target);
        }
        break;
    case Act::Space:
        t.tree.setCurrentItem(target);
        QTest::keyClick(&t.tree, Qt::Key_Space);
        break;
    case Act::Set: t.tree.ChangeNodeState(target, static_cast<TCheckState>(c.state)); break;
    }

    EXPECT_EQ(t.states(), c.expected);
    // A state event comes only from a click or Space on a real box, never from ChangeNodeState; a
    // node event comes only from a click that missed a box, so Space gives none.
    const bool on_box = c.act != Act::Set && StateIndex(target) != -1;
    EXPECT_EQ(state_clicks, on_box ? std::vector<QTreeWidgetItem*>{target} : std::vector<QTreeWidgetItem*>{});
    EXPECT_EQ(node_clicks, c.act == Act::Click && !on_box ? 1 : 0);
}

// Cases are named case0, case1 and so on by their index.
INSTANTIATE_TEST_SUITE_P(CheckTree, Cascade, ::testing::ValuesIn(kCascades),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(CheckTree, ClickOnBoxTextIndentOrEmptySpace)
{
    Tree t("r:1 .a:1 .b:2");
    QTreeWidgetItem* a = t.node("a");
    const QRect row = t.tree.visualItemRect(a);
    const QRect box = t.tree.StateIconRect(a);
    // Each spot is tried on a fresh tree so that the box click's changes do not reach the later
    // spots.
    ASSERT_TRUE(row.contains(box)) << "the box lies in the node's row";

    struct Spot {
        const char* what;
        QPoint pos;
        int state_clicks, node_clicks;
        const char* states;
    };
    const Spot spots[] = {
        {"box", box.center(), 1, 0, "2 2 2"},
        {"text", QPoint(row.right() - 4, row.center().y()), 0, 1, "1 1 2"},
        {"indentation", QPoint(row.left() - t.tree.indentation() / 2, row.center().y()), 0, 1, "1 1 2"},
        {"below every node", QPoint(box.center().x(), t.tree.viewport()->height() - 5), 0, 0, "1 1 2"},
    };
    for (const Spot& s : spots) {
        SCOPED_TRACE(s.what);
        Tree fresh("r:1 .a:1 .b:2");
        QObject* sender = nullptr;
        int state_clicks = 0, node_clicks = 0;
        fresh.tree.OnStateClick = [&](QTreeWidgetItem*) { ++state_clicks; };
        // The comma operator counts the click and keeps the sender in one statement.
        fresh.tree.OnNodeClick = [&](QObject* from) { ++node_clicks, sender = from; };
        fresh.click(s.pos);
        EXPECT_EQ(state_clicks, s.state_clicks);
        EXPECT_EQ(node_clicks, s.node_clicks);
        EXPECT_EQ(fresh.states(), s.states);
        // The sender is set only by a node click, and it must then be the tree itself.
        EXPECT_EQ(sender, node_clicks ? &fresh.tree : nullptr);
    }
}

TEST(CheckTree, BoxIsDrawnWhereTheClickFindsIt)
{
    // a carries -1, so its box rect is empty.
    Tree t("r:2 .a:-1");
    QTreeWidgetItem* r = t.node("r");
    const QRect box = t.tree.StateIconRect(r);
    ASSERT_FALSE(box.isEmpty());
    EXPECT_TRUE(t.tree.StateIconRect(t.node("a")).isEmpty());

    QImage with_box = t.tree.viewport()->grab().toImage();
    t.tree.SetStateImages(false);
    QImage without_box = t.tree.viewport()->grab().toImage();
    int changed_inside = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            changed_inside += with_box.pixel(x, y) != without_box.pixel(x, y);
    // More than one eighth of the box's pixels must change when the images are off: a 16 by 16 box
    // needs more than 32.
    EXPECT_GT(changed_inside, box.width() * box.height() / 8);

    // Without state images nothing is a box: a click there is a node click.
    EXPECT_TRUE(t.tree.StateIconRect(r).isEmpty());
    int node_clicks = 0;
    t.tree.OnNodeClick = [&](QObject*) { ++node_clicks; };
    t.click(box.center());
    EXPECT_EQ(node_clicks, 1);
    EXPECT_EQ(t.states(), "2 -1");
}

TEST(CheckTree, StatesByAbsoluteIndexOutOfRangeAreNone)
{
    Tree t("r:2 .a:1 ..x:3 s:-1");
    // x is hidden once r collapses, yet it still has index 2 and is counted among the 4 nodes.
    t.tree.collapseAll();  // the absolute order covers hidden nodes too
    ASSERT_EQ(t.tree.NodeCount(), 4);
    struct Read {
        int index;
        TCheckState state;
    };
    // Indexes -1 and 4 lie outside the tree and read as no box, as does s at index 3, which has
    // none.
    for (Read r : {Read{-1, csNone}, Read{0, csChecked}, Read{1, csUnchecked}, Read{2, csPartlyChecked},
                   Read{3, csNone}, Read{4, csNone}})
        EXPECT_EQ(t.tree.FReadCheckState(r.index), r.state) << r.index;

    t.tree.FWriteCheckState(-1, csChecked);
    // Writes outside the range change nothing.
    t.tree.FWriteCheckState(4, csChecked);
    EXPECT_EQ(t.states(), "2 1 3 -1");
    // x loses its box while a and r keep their states, and s gains a box without touching anything
    // else.
    t.tree.FWriteCheckState(2, csNone);  // no cascade either way
    t.tree.FWriteCheckState(3, csUnchecked);
    EXPECT_EQ(t.states(), "2 1 -1 1");
    EXPECT_EQ(t.tree.AbsoluteIndex(t.node("x")), 2);
    EXPECT_EQ(t.tree.NodeAt(2), t.node("x"));
}

TEST(CheckTree, ExpandingCopiesTheStateOnlyThroughAHandler)
{
    struct Case {
        const char* what;
        const char* layout;
        bool handler;
        bool allow;
        const char* expected;  // after the handler added one child to r
        bool expanded;
    };
    // With a handler, a checked r passes its state to the old child and to the new one; a partly
    // checked r leaves a as it was and the new child shows -1; even a refused expansion copies the
    // state, but r stays collapsed.
    const Case cases[] = {
        {"no handler: nothing copied", "r:2 .a:1", false, true, "2 1", true},
        {"handler: new and old children take the state", "r:2 .a:1", true, true, "2 2 2", true},
        {"partly checked node keeps its children", "r:3 .a:1", true, true, "3 1 -1", true},
        {"refused expansion", "r:2 .a:1", true, false, "2 2 2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tree t(c.layout);
        QTreeWidgetItem* r = t.node("r");
        t.tree.collapseItem(r);
        int collapsed_events = 0;
        t.tree.OnNodeCollapsed = [&](QObject*, QTreeWidgetItem*, bool&) { ++collapsed_events; };
        if (c.handler) {
            t.tree.OnNodeExpanding = [&](QObject* sender, QTreeWidgetItem* node, bool& allow) {
                EXPECT_EQ(sender, &t.tree);
                EXPECT_EQ(node, r);
                new QTreeWidgetItem(node, QStringList{"new"});
                allow = c.allow;
            };
        }
        t.tree.expandItem(r);
        EXPECT_EQ(t.states(), c.expected);
        EXPECT_EQ(r->isExpanded(), c.expanded);
        // The collapse handler is set only after collapseItem, so expanding must not call it.
        EXPECT_EQ(collapsed_events, 0);
    }
}

TEST(CheckTree, CollapseAndExpandSetThePicturesUnlessAHandlerKeepsThem)
{
    Tree t("r:1 .a:1 s:1");
    QIcon closed(QPixmap(16, 16)), open(QPixmap(16, 16));
    // Index 0 of the list is an empty icon, 1 is shown for a collapsed node and 2 for an expanded
    // one.
    t.tree.SetImages({QIcon(), closed, open});
    QTreeWidgetItem* r = t.node("r");
    t.tree.collapseItem(r);
    EXPECT_EQ(TCheckTreeView::ImageIndex(r), 1);
    EXPECT_EQ(r->icon(0).cacheKey(), closed.cacheKey());
    t.tree.expandItem(r);
    EXPECT_EQ(TCheckTreeView::ImageIndex(r), 2);

    // Both events of the panels keep the pictures; the expanded node becomes the selected one.
    auto keep = [](QObject*, QTreeWidgetItem*, bool& allow) { allow = false; };
    t.tree.OnNodeCollapsed = keep;
    t.tree.OnNodeExpanded = keep;
    t.tree.setCurrentItem(t.node("s"));
    t.tree.collapseItem(r);
    EXPECT_EQ(TCheckTreeView::ImageIndex(r), 2);
    t.tree.expandItem(r);
    EXPECT_EQ(TCheckTreeView::ImageIndex(r), 2);
    EXPECT_EQ(t.tree.currentItem(), r);
}

// What an assistive tool reads of a visible node's box: "-" none, "[ ]", "[x]", "[-]".
std::string box_read(TCheckTreeView& tree, int row)
{
    QAccessibleInterface* cell = QAccessible::queryAccessibleInterface(&tree)->tableInterface()->cellAt(row, 0);
    // A row without an accessibility cell, and a cell whose words disagree with its state, both
    // read as "?".
    if (!cell) return "?";
    const QAccessible::State state = cell->state();
    if (!state.checkable) return "-";
    const QString words = cell->text(QAccessible::Description);
    if (state.checkStateMixed || words == "partly checked") return "[-]";
    if (state.checked == (words == "not checked")) return "?";  // the words and the state disagree
    return state.checked ? "[x]" : "[ ]";
}

std::string boxes_read(TCheckTreeView& tree)
{
    std::string out;
    for (int row = 0; row < tree.NodeCount(); ++row) out += (row ? " " : "") + box_read(tree, row);
    return out;
}

TEST(CheckTree, AssistiveToolsReadEveryBoxAsItIsDrawn)
{
    Tree t("r:3 .a:2 .b:1 .c:-1");
    // Clicking a (checked) unchecks it; r's children are then a and b unchecked beside c without a
    // box, so r turns unchecked too.
    EXPECT_EQ(boxes_read(t.tree), "[-] [x] [ ] -");
    t.click_box("a");  // the rules change the states; the tools read them anew
    EXPECT_EQ(t.states(), "1 1 1 -1");
    EXPECT_EQ(boxes_read(t.tree), "[ ] [ ] [ ] -");
    t.tree.ChangeNodeState(t.node("b"), csChecked);
    // Only b is checked, so r becomes partly checked.
    EXPECT_EQ(boxes_read(t.tree), "[-] [ ] [x] -");
    t.tree.setCurrentItem(t.node("a"));
    QTest::keyClick(&t.tree, Qt::Key_Space);
    // Space on a checks it as a click on its box would.
    EXPECT_EQ(boxes_read(t.tree), "[-] [x] [x] -");  // checked children beside one without a box

    // A tree without state images draws no box, whatever its nodes carry.
    Tree plain("r:1 .a:2");
    plain.tree.SetStateImages(false);
    // With state images off every node reads as having no box, a node added later too; turning
    // them back on shows the states the nodes kept meanwhile.
    EXPECT_EQ(boxes_read(plain.tree), "- -");
    auto* later = new QTreeWidgetItem(plain.node("r"), QStringList{"later"});
    SetStateIndex(later, csChecked);
    EXPECT_EQ(boxes_read(plain.tree), "- - -");
    plain.tree.SetStateImages(true);
    EXPECT_EQ(boxes_read(plain.tree), "[ ] [x] [x]");
}

}  // namespace
