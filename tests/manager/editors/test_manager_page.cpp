// The toolbar slots a page puts its commands on, the page factories, the combo
// histories, and the window fixture's catalogue and dialogs working together.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFrame>
#include <QTest>
#include <QToolButton>

#include "manager/editors/combo_history.h"
#include "manager/editors/manager_page.h"
#include "support/window_fixture.h"

namespace {

using namespace halvora::test;

// The fixture gives the toolbar slots real buttons and dividers on a host that is shown. Because
// the host is visible, isVisible() reflects each slot's own state, and QTest clicks reach live
// widgets.
class ToolbarTest : public WindowTest {
protected:
    ToolbarTest()
    {
        // Both arrays are sized by the slot counts that the TToolbarSlots constructor takes, so
        // the loops below fill every slot.
        std::array<QToolButton*, TToolbarSlots::kButtons> buttons;
        std::array<QWidget*, TToolbarSlots::kDividers> dividers;
        for (int i = 0; i < TToolbarSlots::kButtons; ++i) {
            buttons[i] = new QToolButton(&host);
            // The names "sb0", "sb1" and so on let child<QToolButton> find a button again inside a
            // test.
            buttons[i]->setObjectName(QString("sb%1").arg(i));
        }
        for (int i = 0; i < TToolbarSlots::kDividers; ++i) dividers[i] = new QFrame(&host);
        toolbar = std::make_unique<TToolbarSlots>(buttons, dividers);
        // Every button's clicked signal goes to toolbar->click(i), so a mouse click and a direct
        // click(i) run the same handler.
        for (int i = 0; i < TToolbarSlots::kButtons; ++i)
            QObject::connect(buttons[i], &QToolButton::clicked, [this, i] { toolbar->click(i); });
        host.show();
    }

    QWidget host;
    std::unique_ptr<TToolbarSlots> toolbar;
};

TEST_F(ToolbarTest, AClickRunsOnlyTheLatestHandler)
{
    std::vector<std::string> ran;
    // The second set_button on slot 0 replaces the handler, the text and the status tip together.
    // It passes no tip, so the earlier "Create a job" is gone and statusTip() reads "".
    toolbar->set_button(
        0, "New", QIcon(), [&] { ran.push_back("first page"); }, "Create a job");
    toolbar->set_button(0, "Add", QIcon(), [&] { ran.push_back("second page"); });
    QToolButton* sb0 = child<QToolButton>(&host, "sb0");
    QTest::mouseClick(sb0, Qt::LeftButton);
    EXPECT_EQ(ran, std::vector<std::string>{"second page"});
    EXPECT_EQ(sb0->text(), "Add");
    EXPECT_EQ(sb0->statusTip(), "");

    // A handler that replaces itself while it runs (a page switch from a button).
    toolbar->set_handler(1, [&] {
        ran.push_back("switch");
        toolbar->set_handler(1, [&] { ran.push_back("after switch"); });
    });
    // The first click runs "switch", which installs a new handler for slot 1. The second click
    // runs only that new one, which gives three entries in all.
    toolbar->click(1);
    toolbar->click(1);
    EXPECT_EQ(ran, (std::vector<std::string>{"second page", "switch", "after switch"}));

    // reset hides every button and divider and leaves no command behind, so click(0) afterwards
    // adds nothing and ran keeps its 3 entries.
    toolbar->reset();
    for (int i = 0; i < TToolbarSlots::kButtons; ++i) EXPECT_FALSE(toolbar->button(i)->isVisible()) << i;
    for (int i = 0; i < TToolbarSlots::kDividers; ++i) EXPECT_FALSE(toolbar->divider(i)->isVisible()) << i;
    toolbar->click(0);  // no command: nothing runs
    EXPECT_EQ(ran.size(), 3u);
}

TEST_F(ToolbarTest, PageFactoriesByIndex)
{
    // A local page overrides only the title and the toolbar hook, and puts a "Run" button on slot
    // 2.
    class Page : public TManagerPage {
    public:
        using TManagerPage::TManagerPage;
        QString PageTitle() const override { return "Restore"; }
        void AttachToolbar(TToolbarSlots& bar) override { bar.set_button(2, "Run", QIcon(), {}); }
    };
    // No factory is registered for kRestorePage here, so the lookup gives an empty function.
    EXPECT_FALSE(page_factory(kRestorePage));
    set_page_factory(kRestorePage, [](const TPageHost& into) { return new Page(into.area); });
    // The host passed is {&host, {}}, so the factory's into.area is host and the page is parented
    // to it.
    TManagerPage* page = page_factory(kRestorePage)({&host, {}});
    EXPECT_EQ(page->parent(), &host);
    EXPECT_EQ(page->PageTitle(), "Restore");
    page->AttachToolbar(*toolbar);
    EXPECT_EQ(toolbar->button(2)->text(), "Run");
    // Registering an empty function clears the factory again for later tests.
    set_page_factory(kRestorePage, {});
}

class ComboHistoryTest : public WindowTest {};

TEST_F(ComboHistoryTest, NewTextsGoFirstAndRepeatsWriteNothing)
{
    QComboBox combo;
    combo.setEditable(true);
    // The history file is the data folder plus the given name.
    const std::string path = combo_history_path("emailto.txt");
    EXPECT_EQ(path, data.dataFolder() + "emailto.txt");

    // An empty or whitespace-only text writes no file at all.
    for (const char* text : {"", "   "}) {
        combo.setEditText(text);
        save_combo_history(&combo, "emailto.txt");
        EXPECT_FALSE(fileExists(path)) << "'" << text << "'";
    }
    combo.setEditText("a@example.com");
    save_combo_history(&combo, "emailto.txt");
    combo.setEditText("b@example.com");
    save_combo_history(&combo, "emailto.txt");
    // The newest text goes first and each entry ends in CRLF: after "a" then "b" the file is
    // "b\r\na\r\n".
    EXPECT_EQ(readFile(path), "b@example.com\r\na@example.com\r\n");
    combo.setEditText("A@Example.COM");  // differs only in case: nothing written
    // The marker shows that a repeat differing only in case leaves the file untouched rather than
    // rewriting it.
    writeFile(path, "marker");
    save_combo_history(&combo, "emailto.txt");
    EXPECT_EQ(readFile(path), "marker");

    writeFile(path, "x@example.com\r\ny@example.com\r\n");
    QComboBox other;
    other.setEditable(true);
    other.addItem("stale");
    // Loading replaces the combo's items, so "stale" is dropped, and each stored line becomes one
    // item.
    load_combo_history(&other, "emailto.txt");
    ASSERT_EQ(other.count(), 2);
    EXPECT_EQ(other.itemText(0), "x@example.com");
    EXPECT_EQ(other.itemText(1), "y@example.com");
    load_combo_history(&other, "missing.txt");  // no file: the items stay
    EXPECT_EQ(other.count(), 2);
}

TEST_F(ComboHistoryTest, TheFixturesCatalogueErrorsReachTheDialogs)
{
    // The fixture's dm is the module's object.
    ASSERT_EQ(dm, module.get());
    // A failing query gives nullptr, and its error text reaches the dialog recorder as exactly one
    // message.
    EXPECT_EQ(dm->open_query("select * from nosuchtable"), nullptr);
    ASSERT_EQ(dialogs.count(), 1u);
    EXPECT_EQ(dialogs.last_text(), "no such table: nosuchtable");
    EXPECT_TRUE(fileExists(data.dataFolder() + "catalog.dat"));
}

}  // namespace
