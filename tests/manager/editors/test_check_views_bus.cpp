// The boxes of the check tree and the check list as a screen reader reads them:
// over the accessibility bus (AT-SPI on D-Bus), from a window of another process
// on a private X server, session bus and accessibility bus of the test's own.
// Run with --show-check-views, this program is that window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QVBoxLayout>
#include <cstring>
#include <memory>
#include <optional>

#include "manager/editors/check_list_view.h"
#include "manager/editors/check_tree_view.h"
#include "platform/qt/object_name_describer.h"
#include "support/atspi_tree.h"
#include "support/desktop_session.h"

namespace {

using namespace halvora::test;

// AT-SPI's state bit of a ticked item (ATSPI_STATE_CHECKED).
constexpr int kStateChecked = 4;

// The window the test reads: a tree "r" (partly) with "a" (checked), "b"
// (unchecked) and "c" (no box), and a list of "one" (checked) and "two".
int show_check_views(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(argc > 2 ? argv[2] : "checkviews");
    install_object_name_describer(app);
    QWidget window;
    auto* tree = new TCheckTreeView(&window);
    tree->setObjectName("tvbus");
    tree->setAccessibleName("tree");
    tree->SetStateImages(true);
    tree->setHeaderHidden(true);
    auto* r = new QTreeWidgetItem(tree, QStringList{"r"});
    for (const char* name : {"a", "b", "c"}) new QTreeWidgetItem(r, QStringList{name});
    SetStateIndex(r, csUnchecked);
    SetStateIndex(r->child(0), csUnchecked);
    SetStateIndex(r->child(1), csUnchecked);
    SetStateIndex(r->child(2), -1);
    tree->ChangeNodeState(r->child(0), csChecked);
    tree->expandAll();
    auto* list = new TCheckListView(&window);
    list->setObjectName("lvbus");
    list->SetStateImages(true);
    list->setHeaderLabels({"Backup"});
    for (const char* name : {"one", "two"}) SetStateIndex(new QTreeWidgetItem(list, QStringList{name}), csUnchecked);
    SetStateIndex(list->topLevelItem(0), csChecked);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(tree);
    layout->addWidget(list);
    window.resize(300, 400);
    window.show();
    return app.exec();
}

class CheckViewsOnTheBus : public AtspiDesktopTest {
protected:
    // Shows the window in a program of its own, named `name` on the bus; with
    // `ids`, as an outside test driver asks for the object names.
    void show_window(SessionProcess& process, const std::string& name, bool ids)
    {
        process.pid = desktop.spawn({"/proc/self/exe", "--show-check-views", name}, bus_environment(ids));
        ASSERT_GT(process.pid, 0);
    }

    // What a screen reader says of a cell's box: "-", "[ ]", "[x]" or "[-]".
    std::string box(const AtspiRef& ref)
    {
        const QList<uint> state = atspi->state(ref);
        if (state.size() != 2) return "?";
        if (state[kStateChecked / 32] & (1u << (kStateChecked % 32))) return "[x]";
        const QString words = atspi->property(ref, "Description").toString();
        return words == "partly checked" ? "[-]" : words == "not checked" ? "[ ]" : "-";
    }

    // The cells of a view as "name box" texts, header cells left out.
    std::vector<std::string> cells(const AtspiRef& view)
    {
        std::vector<std::string> out;
        for (const AtspiRef& cell : atspi->children(view)) {
            if (atspi->role_name(cell).contains("header")) continue;
            out.push_back(atspi->property(cell, "Name").toString().toStdString() + " " + box(cell));
        }
        return out;
    }

    SessionProcess plain, window;  // ended before the desktop
};

// Every box as a screen reader reads it, and no object name for it to speak
// after a name unless a test driver asked for them (which finds the views by
// those names here).
TEST_F(CheckViewsOnTheBus, AScreenReaderReadsEveryBoxAndNoObjectName)
{
    show_window(plain, "checkviews-plain", false);
    show_window(window, "checkviews", true);
    const std::optional<AtspiRef> plain_app = atspi->application("checkviews-plain");
    ASSERT_TRUE(plain_app);
    std::optional<AtspiRef> named_tree;
    ASSERT_TRUE(wait_for([&] {
        named_tree = atspi->find_by("Name", *plain_app, "tree");
        return named_tree.has_value();
    })) << "no view by its accessible name";
    EXPECT_FALSE(atspi->find(*plain_app, "tvbus"));
    EXPECT_FALSE(atspi->find(*plain_app, "lvbus"));
    EXPECT_EQ(cells(*named_tree), (std::vector<std::string>{"r [-]", "a [x]", "b [ ]", "c -"}));

    const std::optional<AtspiRef> app = atspi->application("checkviews");
    ASSERT_TRUE(app);
    std::optional<AtspiRef> tree, list;
    ASSERT_TRUE(wait_for([&] {
        tree = atspi->find(*app, "tvbus");
        list = atspi->find(*app, "lvbus");
        return tree && list;
    }));
    EXPECT_EQ(cells(*tree), (std::vector<std::string>{"r [-]", "a [x]", "b [ ]", "c -"}));
    EXPECT_EQ(cells(*list), (std::vector<std::string>{"one [x]", "two [ ]"}));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--show-check-views") == 0) return show_check_views(argc, argv);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
