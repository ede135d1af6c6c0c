// The main window on the offscreen platform over a temporary data folder:
// page switching and the toolbar, the skin and view settings across restarts,
// the server check, the status bar and the menu's messages.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <filesystem>
#include <regex>

#include "manager/base/manager_texts.h"
#include "manager/shell/fmain.h"
#include "manager/shell/import_page.h"
#include "manager/shell/manager_pages.h"
#include "platform/ini_file.h"
#include "platform/qt/desktop_browser.h"
#include "ribbon_links.h"
#include "support/button_keys.h"
#include "support/focus_walk.h"
#include "support/window_fixture.h"

namespace {

using namespace halvora::test;

// A page that records what reaches it.
class RecordingPage : public TManagerPage {
public:
    // Keeps a reference to the caller's vector, so that vector must outlive the page; each
    // construction bumps the shared count.
    RecordingPage(QString title, std::vector<QString>& clicks, QWidget* parent)
        : TManagerPage(parent), title_(std::move(title)), clicks_(clicks)
    {
        // The count is static and never reset, so the expected value of 2 holds only while this is
        // the one test that builds RecordingPages.
        ++made;
    }
    QString PageTitle() const override { return title_; }
    // Runs each time the window puts this page in front, so attached counts showings; slot 0
    // becomes a command that appends this page's title to the shared vector.
    void AttachToolbar(TToolbarSlots& bar) override
    {
        ++attached;
        // The lambda captures this, so a click that reached a page after its removal would touch a
        // freed page; the test checks that the hidden slot no longer runs any page's command.
        bar.set_button(
            0, title_ + " new", QIcon(), [this] { clicks_.push_back(title_); }, title_ + " hint");
        bar.set_divider_visible(0, true);
    }
    // Shared by every instance and set up once per run.
    static inline int made = 0;
    // Per instance, unlike made: counts toolbar attachments of one page only.
    int attached = 0;

private:
    QString title_;
    std::vector<QString>& clicks_;
};

// Builds on WindowTest, whose data folder, dialogs and catalogue the tests below read.
class MainWindowTest : public WindowTest {
protected:
    // No separator is added, so dataFolder() is expected to end with one.
    std::string ini() const { return data.dataFolder() + "Halvora.ini"; }

    // The skin items that carry a tick, by caption.
    static std::vector<std::string> ticked_skins(Tfmain& window)
    {
        // Disable Skin is checkable too and is left out, so an empty result means no skin carries
        // a tick, whatever Disable Skin shows.
        std::vector<std::string> ticked;
        QMenu* menu = action(&window, "Skin")->menu();
        for (QAction* item : menu->actions())
            if (item->isChecked() && item->text() != "Disable Skin") ticked.push_back(item->text().toStdString());
        return ticked;
    }
};

// Backup and Restore get recording pages while Synchronize keeps the window's own page, so the
// test can check that a page without commands clears whatever the previous page put in the
// toolbar.
TEST_F(MainWindowTest, AToolbarClickRunsOnlyTheCurrentPagesCommand)
{
    std::vector<QString> clicks;
    set_page_factory(kBackupPage,
                     [&](const TPageHost& host) { return new RecordingPage("Backup", clicks, host.area); });
    set_page_factory(kRestorePage,
                     [&](const TPageHost& host) { return new RecordingPage("Restore", clicks, host.area); });
    // fmain points at this window because it is the first main window built in this test.
    Tfmain window;
    EXPECT_EQ(fmain, &window);
    window.show();  // the first display shows the backup page
    ASSERT_EQ(window.CurrentPage(), kBackupPage);
    // sb0 is toolbar slot 0; one button object serves every page and only its caption and command
    // change.
    QToolButton* sb0 = child<QToolButton>(&window, "sb0");
    EXPECT_EQ(sb0->text(), "Backup new");
    // Records "Backup" through the backup page's lambda.
    QTest::mouseClick(sb0, Qt::LeftButton);

    // Switching pages attaches the restore page to the same button, which now shows its caption.
    window.ShowPage(kRestorePage);
    EXPECT_EQ(sb0->text(), "Restore new");
    QTest::mouseClick(sb0, Qt::LeftButton);
    window.ShowPage(kBackupPage);
    QTest::mouseClick(sb0, Qt::LeftButton);
    // Three clicks, and each ran only the command of the page in front at the time.
    EXPECT_EQ(clicks, (std::vector<QString>{"Backup", "Restore", "Backup"}));
    EXPECT_EQ(RecordingPage::made, 2);  // each page made once
    // The backup page was attached twice, at the first show and again on the switch back, though
    // it was built only once.
    EXPECT_EQ(static_cast<RecordingPage*>(window.Page(kBackupPage))->attached, 2);

    // A page that does not exist yet: its title, no commands, no dividers.
    window.ShowPage(kSyncPage);
    // No factory was set for Synchronize, so the window builds its own page here with its own
    // title.
    EXPECT_EQ(window.Page(kSyncPage)->PageTitle(), "Synchronize");
    // Neither Backup's caption nor its divider stays behind once a page with no commands is in
    // front.
    EXPECT_FALSE(sb0->isVisible());
    EXPECT_FALSE(child<QWidget>(&window, "sbd0")->isVisible());
    // click() also fires a hidden button, so this proves slot 0 no longer holds the Backup
    // command: the count stays at 3.
    sb0->click();
    EXPECT_EQ(clicks.size(), 3u);
    // Status panel 1, the page's ribbon tab and the bold navigation link all follow the current
    // page.
    EXPECT_EQ(window.StatusPanelText(1), "Synchronize");
    auto* ribbon = child<QTabWidget>(&window, "pctoolbar");
    EXPECT_EQ(ribbon->tabText(ribbon->currentIndex()), "Synchronize");
    EXPECT_TRUE(child<QToolButton>(&window, "lnksync")->font().bold());
    EXPECT_FALSE(child<QToolButton>(&window, "lnkbackup")->font().bold());
}

// Both ways of opening a page must reach each of the seven pages and show that page's title in the
// status bar.
TEST_F(MainWindowTest, PagesOpenFromTheNavigationAndTheActionsMenu)
{
    Tfmain window;
    window.show();
    const std::pair<const char*, int> links[] = {{"lnkserver", kServerPage},      {"lnkbackup", kBackupPage},
                                                 {"lnkrestore", kRestorePage},    {"lnksync", kSyncPage},
                                                 {"lnkreport", kJobReportPage},   {"lnkmanage", kManageBackupPage},
                                                 {"lnkimport", kImportBackupPage}};
    // Each link is clicked in turn, and panel 1 must equal the page's entry in kPageTitles.
    for (const auto& [name, page] : links) {
        QTest::mouseClick(child<QToolButton>(&window, name), Qt::LeftButton);
        EXPECT_EQ(window.CurrentPage(), page) << name;
        EXPECT_EQ(window.StatusPanelText(1).toStdString(), mtext::kPageTitles[page]) << name;
    }
    // The menu's captions differ from the links' own, for example "Configure MySQL Server" against
    // "MySQL Server".
    const std::pair<const char*, int> items[] = {{"Configure MySQL Server", kServerPage},
                                                 {"Backup", kBackupPage},
                                                 {"Restore", kRestorePage},
                                                 {"Synchronize", kSyncPage},
                                                 {"Job Report", kJobReportPage},
                                                 {"Manage Backup", kManageBackupPage},
                                                 {"Import Backup", kImportBackupPage}};
    QMenu* actions = action(&window, "Actions")->menu();
    for (const auto& [text, page] : items) {
        // Starting from some other page means a trigger that did nothing would fail: for Backup
        // the start is Restore, for every other item it is Backup.
        window.ShowPage(page == kBackupPage ? kRestorePage : kBackupPage);
        action(actions, text)->trigger();
        EXPECT_EQ(window.CurrentPage(), page) << text;
    }
}

// The window is never shown; the order is read straight from the layouts and the menu.
TEST_F(MainWindowTest, TheNavigationAndTheActionsMenuListThePagesInTheirOrder)
{
    Tfmain window;
    // Top to bottom: each group's header, its frame and the frame's links.
    std::vector<std::string> nav;
    // fbnav's column holds group headers and frames, one above the other, with a stretch at the
    // end.
    QLayout* column = child<QWidget>(&window, "fbnav")->layout();
    for (int i = 0; i < column->count(); ++i) {
        QWidget* widget = column->itemAt(i)->widget();
        if (!widget) continue;  // the stretch below the groups
        // Headers are tool buttons and get a trailing ":" so they can be told from frame names in
        // the expected list.
        if (auto* header = qobject_cast<QToolButton*>(widget)) {
            nav.push_back(header->text().toStdString() + ":");
            continue;
        }
        // Every other widget in the column is taken to be a frame whose layout holds only
        // tool-button links.
        nav.push_back(widget->objectName().toStdString());
        for (int j = 0; j < widget->layout()->count(); ++j) {
            QWidget* link = widget->layout()->itemAt(j)->widget();
            nav.push_back(link->objectName().toStdString() + " " +
                          qobject_cast<QToolButton*>(link)->text().toStdString());
        }
    }
    // The link caption "Manage backup" differs in case from the menu's "Manage Backup"; both are
    // checked as they stand.
    EXPECT_EQ(nav, (std::vector<std::string>{
                       "Configure:", "fconfigframe", "lnkserver MySQL Server", "Quick Start:", "fquickFrame",
                       "lnkbackup Backup", "lnkrestore Restore", "lnksync Synchronize", "lnkreport Job Report",
                       "Utilities:", "futiltiesFrame", "lnkmanage Manage backup", "lnkimport Import Backup"}));

    std::vector<std::string> items;
    for (QAction* item : action(&window, "Actions")->menu()->actions())
        items.push_back(item->isSeparator() ? "-" : item->text().toStdString());
    EXPECT_EQ(items, (std::vector<std::string>{"Configure MySQL Server", "-", "Backup", "Restore", "Synchronize",
                                               "Job Report", "-", "Manage Backup", "Import Backup"}));
}

TEST_F(MainWindowTest, TheImportPageShowsTheInstructionsInPlaceOfTheButtons)
{
    Tfmain window;
    window.show();
    // The backup page is in front after show(), and there the instructions panel is hidden.
    QWidget* instructions = child<QWidget>(&window, "plinstruction");
    EXPECT_FALSE(instructions->isVisible());
    window.ShowImportBackupPage();
    EXPECT_TRUE(instructions->isVisible());
    // Joins every label's text, one per line, so each instruction can be found whichever label
    // holds it.
    const QString text = [&] {
        QString all;
        for (QLabel* l : instructions->findChildren<QLabel*>()) all += l->text() + "\n";
        return all;
    }();
    for (const char* line : mtext::kImportInstructions) EXPECT_TRUE(text.contains(line)) << line;
    // Leaving the import page hides the instructions again.
    window.ShowServerPage();
    EXPECT_FALSE(instructions->isVisible());
}

// The hue set by the buttons is written to the ini file when the window goes and read back by the
// next window.
TEST_F(MainWindowTest, ChangeHueFiveTimesIsSavedAndRestored)
{
    {
        Tfmain window;
        window.show();
        // Five clicks must leave an offset of 200.
        for (int i = 0; i < 5; ++i) QTest::mouseClick(child<QToolButton>(&window, "btnchangehue"), Qt::LeftButton);
        EXPECT_EQ(window.SkinManager().HueOffset(), 200);
    }
    // The default -1 tells a missing key apart from a saved 0.
    EXPECT_EQ(TIniFile(ini()).ReadInteger("Skin", "hue", -1), 200);
    {
        Tfmain window;
        // The second window reads the saved hue without being shown.
        EXPECT_EQ(window.SkinManager().HueOffset(), 200);
        QTest::mouseClick(child<QToolButton>(&window, "btnresethue"), Qt::LeftButton);
        EXPECT_EQ(window.SkinManager().HueOffset(), 0);
    }
    // The reset is saved as 0, not as a removed key.
    EXPECT_EQ(TIniFile(ini()).ReadInteger("Skin", "hue", -1), 0);
}

TEST_F(MainWindowTest, TheSkinMenuListsTheBuiltInSkins)
{
    Tfmain window;
    std::vector<std::string> captions;
    for (QAction* item : action(&window, "Skin")->menu()->actions())
        captions.push_back(item->isSeparator() ? "-" : item->text().toStdString());
    // Skin captions keep a trailing space, after Disable Skin and a separator.
    EXPECT_EQ(captions,
              (std::vector<std::string>{"Disable Skin", "-", "AlterMetro ", "Aluminium ", "Android OS ", "BlueGauze ",
                                        "iOS4 ", "Notes Wood ", "Office2010 Blue ", "Topaz ", "Winter2003 "}));
    // The "(internal)" suffix is dropped but its space is kept, a ".asz" extension goes with no
    // space left, and a plain name is unchanged.
    EXPECT_EQ(skin_menu_caption("Topaz (internal)"), "Topaz ");
    EXPECT_EQ(skin_menu_caption("Custom.asz"), "Custom");
    EXPECT_EQ(skin_menu_caption("Plain"), "Plain");
    // A fresh data folder: the skin is off, as "disable" defaults to on.
    EXPECT_TRUE(window.SkinDisabled());
    // With the skin off, the manager reports inactive and no skin item is ticked.
    EXPECT_FALSE(window.SkinManager().Active());
    EXPECT_TRUE(ticked_skins(window).empty());
}

// Three windows in turn over one data folder: each window's choices must be read back by the next.
TEST_F(MainWindowTest, TheSkinTickAndTheViewSettingsSurviveARestart)
{
    {
        Tfmain window;
        window.show();
        action(&window, "Winter2003")->trigger();
        EXPECT_EQ(ticked_skins(window), std::vector<std::string>{"Winter2003 "});
        EXPECT_FALSE(window.SkinDisabled());
        EXPECT_TRUE(window.SkinManager().Active());
        // The saved name keeps "(internal)", which the menu caption drops.
        EXPECT_EQ(window.SkinManager().SkinName(), "Winter2003 (internal)");
        // Each item hides its part, since all three start out shown.
        for (const char* item : {"Toolbar", "Navigation", "Status Bar"}) action(&window, item)->trigger();
        EXPECT_FALSE(child<QWidget>(&window, "pctoolbar")->isVisible());
        EXPECT_FALSE(child<QWidget>(&window, "fbnav")->isVisible());
        EXPECT_FALSE(child<QStatusBar>(&window, "sb")->isVisible());
    }
    const TIniFile saved(ini());
    EXPECT_FALSE(saved.ValueExists("view", "toolbar"));  // only the status bar is remembered
    EXPECT_FALSE(saved.ValueExists("view", "navigation"));
    EXPECT_EQ(saved.ReadString("view", "statusbar", ""), "0");
    EXPECT_EQ(saved.ReadString("Skin", "skin", ""), "Winter2003 (internal)");
    EXPECT_EQ(saved.ReadString("Skin", "disable", ""), "0");
    {
        // Toolbar and navigation come back, because only the status bar's setting was saved.
        Tfmain window;
        window.show();
        EXPECT_EQ(ticked_skins(window), std::vector<std::string>{"Winter2003 "});
        EXPECT_TRUE(window.SkinManager().Active());
        EXPECT_TRUE(child<QWidget>(&window, "pctoolbar")->isVisible());
        EXPECT_TRUE(child<QWidget>(&window, "fbnav")->isVisible());
        EXPECT_FALSE(child<QStatusBar>(&window, "sb")->isVisible());
        EXPECT_FALSE(action(&window, "Status Bar")->isChecked());
        EXPECT_TRUE(action(&window, "Toolbar")->isChecked());

        // Disabling ticks Disable Skin, stops the manager and removes every skin's tick.
        action(&window, "Disable Skin")->trigger();
        EXPECT_TRUE(window.SkinDisabled());
        EXPECT_FALSE(window.SkinManager().Active());
        EXPECT_TRUE(ticked_skins(window).empty());
        action(&window, "Disable Skin")->trigger();  // already off: stays ticked
        EXPECT_TRUE(window.SkinDisabled());
        // The status bar is turned back on, and that is what this window saves.
        action(&window, "Status Bar")->trigger();
    }
    {
        // This window is never shown, so isHidden below tests the bar's own flag; isVisible would
        // be false for any child of a hidden window.
        Tfmain window;
        EXPECT_TRUE(window.SkinDisabled());
        EXPECT_FALSE(window.SkinManager().Active());
        EXPECT_TRUE(ticked_skins(window).empty());
        EXPECT_FALSE(child<QStatusBar>(&window, "sb")->isHidden());
        // Choosing a skin turns off the disabled state by itself.
        action(&window, "Topaz")->trigger();
        EXPECT_EQ(ticked_skins(window), std::vector<std::string>{"Topaz "});
        EXPECT_FALSE(window.SkinDisabled());
    }
}

// The check tells an empty server table from a catalogue that cannot answer.
TEST_F(MainWindowTest, NoConfiguredServerShowsTheServerPageAndSaysSo)
{
    Tfmain window;
    window.show();
    // With no server row the check fails, brings the server page forward and shows one message.
    EXPECT_FALSE(window.CheckServerConfigured());
    EXPECT_EQ(window.CurrentPage(), kServerPage);
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{mtext::kNoServerConfigured});

    window.ShowBackupPage();
    ASSERT_TRUE(dm->exec_sql("insert into tblserver (servername) values (?)", {"local"}));
    // With a server row the check passes, stays on the page and adds no message.
    EXPECT_TRUE(window.CheckServerConfigured());
    EXPECT_EQ(window.CurrentPage(), kBackupPage);
    EXPECT_EQ(dialogs.count(), 1u);

    // The catalogue cannot answer: its own message only.
    dm->close_catalog();
    EXPECT_FALSE(window.CheckServerConfigured());
    EXPECT_EQ(dialogs.count(), 2u);
    // Unlike the empty table, the failed query leaves the backup page in front.
    EXPECT_EQ(window.CurrentPage(), kBackupPage);
}

// A job page asks the window that holds it, not the first main window there was,
// for a configured server.
TEST_F(MainWindowTest, NewOnAJobPageAsksItsOwnWindowForAServer)
{
    // The pages are registered before either window is built, so slot 0 on the backup page is the
    // real page's command.
    register_manager_pages();
    Tfmain first;
    Tfmain second;
    // fmain keeps the first window even after a second is built.
    ASSERT_EQ(fmain, &first);
    // Only the second window is shown, so only it has a page in front.
    second.show();
    ASSERT_EQ(second.CurrentPage(), kBackupPage);
    second.ToolSlots().click(0);  // New
    EXPECT_EQ(second.CurrentPage(), kServerPage);
    // -1 is what CurrentPage reports for a window that never showed a page.
    EXPECT_EQ(first.CurrentPage(), -1);
    // Only one message, from the second window's check.
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{mtext::kNoServerConfigured});
}

// Each link of the "Links" sheet, clicked or pressed by the keys, goes out
// through the program's one way to a browser, which a test replaces, and
// nowhere else; Tab stops once on each.
TEST_F(MainWindowTest, TheRibbonsLinksOpenTheirAddressesThroughTheBrowserHook)
{
    std::vector<std::string> opened;
    // The hook is swapped for one that records addresses, and the previous one is put back at the
    // end.
    BrowserHandler previous = set_browser_handler(
        [&](const QUrl& url) { opened.push_back(url.toString().toStdString()); });
    Tfmain window;
    // A fixed size gives the ribbon's labels a known layout before their text is measured.
    window.resize(1000, 700);
    window.show();
    // Waiting for exposure gives the labels real geometry and lets key focus work.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* ribbon = child<QTabWidget>(&window, "pctoolbar");
    ribbon->setCurrentWidget(child<QWidget>(&window, "sTabSheet3"));
    for (const RibbonLink& link : kRibbonLinks) {
        SCOPED_TRACE(link.name);
        auto* label = child<QLabel>(&window, link.name);
        ASSERT_TRUE(label->isVisible());
        // The address stands after the caption, on the label's middle line.
        const QFontMetrics metrics(label->font());
        // x falls in the middle of the address: with a caption 60 px wide and an address 100 px
        // wide it is 60 + 50 = 110; the text is taken to start at the label's left edge.
        const QPoint on_address(metrics.horizontalAdvance(link.caption) + metrics.horizontalAdvance(link.url) / 2,
                                label->height() / 2);
        // Cleared before each action so each check sees only what that action opened.
        opened.clear();
        QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, on_address);
        EXPECT_EQ(opened, std::vector<std::string>{link.url});
        // By the keys: one Tab stop, which Return presses.
        ASSERT_TRUE(tab_into(label));
        opened.clear();
        QTest::keyClick(label, Qt::Key_Return);
        EXPECT_EQ(opened, std::vector<std::string>{link.url});
        // One more Tab must leave the label, so a label is a single stop however its text is
        // split.
        QTest::keyClick(label, Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), label);
    }
    set_browser_handler(previous);
}

// Title, status panels and clock of a freshly shown window, and how status hints reach panel 0.
TEST_F(MainWindowTest, CaptionStatusBarAndClock)
{
    Tfmain window;
    window.show();
    EXPECT_EQ(window.objectName(), "fmain");
    // The title must read "Halvora ( v" then three dotted numbers and " )".
    EXPECT_TRUE(std::regex_match(window.windowTitle().toStdString(), std::regex(R"(Halvora \( v\d+\.\d+\.\d+ \))")))
        << window.windowTitle().toStdString();
    EXPECT_EQ(child<QLabel>(&window, "lbtitle")->text(), window.windowTitle());
    // On X11 Qt appends a display name set for the program to every window's
    // title ("Halvora ( v1.0.0 ) — Halvora"): none is set, the name stands in.
    const QString name = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName("renamed");
    // The display name follows the application name, which shows that no display name of its own
    // is set.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), "renamed");
    // The original name goes back so later tests see it.
    QCoreApplication::setApplicationName(name);
    // 800 x 600 where the screen leaves room for that and the desktop's frame
    // (test_editors_fit holds the window on a screen of 800 x 600).
    const QSize room = window.screen()->availableGeometry().size() - QSize(10, 40);
    EXPECT_EQ(window.size(), QSize(800, 600).boundedTo(room));
    EXPECT_EQ(window.StatusPanelText(0), "Ready");
    EXPECT_EQ(window.StatusPanelText(1), "Backup");
    // Panel 2 holds the weekday and month by name, the day, the year and a 12-hour time with AM or
    // PM.
    EXPECT_TRUE(std::regex_match(window.StatusPanelText(2).toStdString(),
                                 std::regex(R"([A-Z][a-z]+day, [A-Z][a-z]+ \d{1,2}, \d{4} \d\d:\d\d (AM|PM))")))
        << window.StatusPanelText(2).toStdString();

    // A control's hint reaches panel 0 from wherever the control sits; none gives "Ready".
    QStatusTipEvent hint("Create a new backup job");
    // Sent straight to a toolbar button, the hint still lands in panel 0.
    QApplication::sendEvent(child<QToolButton>(&window, "sb3"), &hint);
    EXPECT_EQ(window.StatusPanelText(0), "Create a new backup job");
    QStatusTipEvent none("");
    // An empty hint, here sent to the main panel, brings back "Ready".
    QApplication::sendEvent(child<QWidget>(&window, "plmain"), &none);
    EXPECT_EQ(window.StatusPanelText(0), "Ready");

    // With the clock's timer at 1 ms, the cleared panel must be filled again by the timer and not
    // by any other step.
    shorten_timer(&window, "timetimer", 1);
    child<QLabel>(&window, "sbpanel2")->clear();
    EXPECT_TRUE(wait_until([&] { return !window.StatusPanelText(2).isEmpty(); }));
}

TEST_F(MainWindowTest, TheHelpMenusMessagesAndExit)
{
    Tfmain window;
    window.show();
    // The message comes from the window itself; nothing is opened.
    action(&window, "Content")->trigger();  // no help file beside the program
    EXPECT_EQ(dialogs.last_text(), mtext::kNoHelpFile);

    // The answer is queued before the action, so the question is declined as it is asked.
    dialogs.answer(DialogButton::No);
    action(&window, "Check latest version")->trigger();
    ASSERT_EQ(dialogs.count(), 2u);
    EXPECT_EQ(dialogs.last_text(), mtext::kCheckLatestVersionQuestion);
    // The question uses the Information kind with Yes and No buttons.
    EXPECT_EQ(dialogs.requests().back().kind, DialogKind::Information);
    EXPECT_EQ(dialogs.requests().back().buttons, DialogButton::Yes | DialogButton::No);

    // The Help sheet's buttons do the same.
    dialogs.answer(DialogButton::No);
    // btnhelp2 is expected to ask the same question.
    QTest::mouseClick(child<QWidget>(&window, "btnhelp2"), Qt::LeftButton);
    EXPECT_EQ(dialogs.last_text(), mtext::kCheckLatestVersionQuestion);

    std::vector<std::string> top;
    for (QAction* item : child<QMenu>(&window, "pmm")->actions())
        top.push_back(item->isSeparator() ? "-" : item->text().toStdString());
    // Captions are compared exactly as they stand, including "About Halvora... ...".
    EXPECT_EQ(top, (std::vector<std::string>{"Open configuration directory ...", "View", "Actions", "Skin", "Help", "-",
                                             "About Halvora... ...", "-", "Exit"}));
    // Exit hides the window.
    action(&window, "Exit")->trigger();
    EXPECT_FALSE(window.isVisible());
}

// The names of the controls Tab (or Shift+Tab) visits from the focused one until
// it is back; "(stuck)" when it never comes back.
std::vector<std::string> tab_round(Qt::Key key)
{
    // The round ends once focus is back on the widget focused at the start, which is not itself
    // recorded.
    QWidget* start = QApplication::focusWidget();
    std::vector<std::string> visited;
    // 80 keystrokes bound the walk; a cycle that never comes back ends with "(stuck)" after 80
    // names.
    for (int i = 0; i < 80; ++i) {
        // Each key goes to whatever has focus now, as a real keyboard would.
        QTest::keyClick(QApplication::focusWidget(), key);
        QWidget* now = QApplication::focusWidget();
        if (now == start) return visited;
        // "(none)" records a step that left no widget focused.
        visited.push_back(now ? now->objectName().toStdString() : "(none)");
    }
    visited.push_back("(stuck)");
    return visited;
}

// Linear search; the rounds are at most 81 names long.
bool visits(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The real pages over two jobs and two servers, so the lists have rows to hold focus and the
// commands have something to act on.
TEST_F(MainWindowTest, TheKeyboardReachesAndPressesTheMenuTheRibbonTheNavigationAndTheList)
{
    register_manager_pages();
    for (const char* name : {"nightly", "weekly"}) {
        ASSERT_TRUE(dm->exec_sql("insert into tbljob (jobtype, jobname) values (0, ?)", {name}));
        ASSERT_TRUE(dm->exec_sql("insert into tblserver (servername) values (?)", {name}));
    }
    Tfmain window;
    window.show();
    window.activateWindow();
    // Key focus needs the active window, which the offscreen platform gives only after activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* list = child<QAbstractItemView>(window.Page(kBackupPage), "lv");
    list->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), list);

    // Both ways round the window and back to the list, through every part of it.
    for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        const std::vector<std::string> round = tab_round(key);
        // An empty round means the first key left focus on the list.
        ASSERT_FALSE(round.empty()) << "the list keeps " << (key == Qt::Key_Tab ? "Tab" : "Shift+Tab");
        EXPECT_FALSE(visits(round, "(stuck)"));
        for (const char* name : {"tbmenu", "sb0", "sb5", "lnkbackup", "lnkserver", "lnkimport", "mmmsg"})
            EXPECT_TRUE(visits(round, name)) << name << (key == Qt::Key_Tab ? " by Tab" : " by Shift+Tab");
        EXPECT_FALSE(visits(round, "sb6")) << "a hidden button is no stop";
    }

    // Return, Enter and Space press the focused link or button.
    const struct {
        const char* control;
        Qt::Key key;
        int page;
    } links[] = {{"lnkrestore", Qt::Key_Return, kRestorePage},
                 {"lnkserver", Qt::Key_Space, kServerPage},
                 {"lnkmanage", Qt::Key_Enter, kManageBackupPage},
                 {"lnkbackup", Qt::Key_Return, kBackupPage}};
    for (const auto& l : links) {
        auto* link = child<QToolButton>(&window, l.control);
        link->setFocus();
        QTest::keyClick(link, l.key);
        EXPECT_EQ(window.CurrentPage(), l.page) << l.control;
    }
    // The server list lets Tab go on as well.
    window.ShowServerPage();
    // The server list has rows because of the inserts above.
    auto* servers = child<QAbstractItemView>(window.Page(kServerPage), "lv");
    servers->setFocus();
    // With a current cell, Tab could move between cells; it must leave the list instead.
    servers->setCurrentIndex(servers->model()->index(0, 0));
    QTest::keyClick(servers, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), servers);
    window.ShowBackupPage();

    list->clearSelection();  // the commands then only say so
    // sb1 and sb5 are pressed with Return and Space.
    for (const auto& [name, key] : {std::pair{"sb1", Qt::Key_Return}, std::pair{"sb5", Qt::Key_Space}}) {
        auto* button = child<QToolButton>(&window, name);
        button->setFocus();
        QTest::keyClick(button, key);
    }
    // One message per press, each command's own, in order.
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"Please select a job.", "Please select a job to run."}));
    dialogs.clear();

    // The menu opens from the keyboard.
    auto* menu_button = child<QToolButton>(&window, "tbmenu");
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        QWidget* popped = nullptr;
        // The timer fires from the event loop while the menu is open; it records and closes the
        // popup so the key press returns.
        QTimer::singleShot(0, [&] {
            popped = QApplication::activePopupWidget();
            if (popped) popped->close();
        });
        menu_button->setFocus();
        QTest::keyClick(menu_button, key);
        // Both keys must open pmm itself.
        EXPECT_EQ(popped, child<QMenu>(&window, "pmm")) << (key == Qt::Key_Return ? "Return" : "Space");
    }
}

TEST_F(MainWindowTest, AHeldReturnPressesTheFocusedButtonOnce)
{
    register_manager_pages();
    // With a server configured, the command gets as far as its own job check.
    ASSERT_TRUE(dm->exec_sql("insert into tblserver (servername) values ('db01')"));
    Tfmain window;
    // The window is not shown; the keys go straight to the button.
    auto* edit = child<QToolButton>(&window, "sb1");
    for (const KeyStroke& key : return_keys()) {
        // One press then three repeats of the same key must give one message: repeats press
        // nothing.
        ASSERT_TRUE(press_key_on(edit, key));
        for (int i = 0; i < 3; ++i) send_repeated_key(edit, key.key, key.modifiers);
        EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Please select a job."}) << key.name;
        // Cleared so each stroke is checked on its own.
        dialogs.clear();
    }
}

// Where a list's column ends, in its viewport; beyond the viewport's width it is cut off.
int column_end(QAbstractItemView* view, int column)
{
    // A table view's horizontal header, otherwise the view is treated as a tree view and its
    // header is used.
    QHeaderView* header = qobject_cast<QTableView*>(view) ? static_cast<QTableView*>(view)->horizontalHeader()
                                                          : static_cast<QTreeView*>(view)->header();
    // Section positions are in viewport coordinates: a column starting at 600 and 150 wide ends at
    // 750, so in a viewport 740 wide it is cut off.
    return header->sectionViewportPosition(column) + header->sectionSize(column);
}

TEST_F(MainWindowTest, EveryPageFitsAWindowOf800PixelsWithTheListsLastColumnsInView)
{
    register_manager_pages();
    // One job row, so the backup list has a row and its columns get content.
    ASSERT_TRUE(dm->exec_sql("insert into tbljob (jobtype, jobname, servername, databases, backuppath, nextruntime) "
                             "values (0, 'nightly', 'db01', 'shop', '/srv/backup', '2024-05-06 02:00:00')"));
    Tfmain window;
    window.show();
    // Each page is built and shown once before the width is checked.
    for (int page = 0; page < kPageCount; ++page) window.ShowPage(page);  // each made and shown once
    // A file in a deep folder, chosen on the import page, shows its folder there.
    TempDir dir;
    // Two folder names of 120 characters each make a path far wider than the window.
    const std::string deep = dir.path() + "/" + std::string(120, 'f') + "/" + std::string(120, 'g');
    std::filesystem::create_directories(deep);
    writeFile(deep + "/[srv][shop][2024_01_01].sql", "-- dump\n");
    auto* import = qobject_cast<Tfimportbackup*>(window.Page(kImportBackupPage));
    ASSERT_NE(import, nullptr);
    import->AddBackupFile(deep + "/[srv][shop][2024_01_01].sql");
    child<QTreeWidget>(import, "lvbackup")->setCurrentItem(import->Item(0));
    // The folder is shown with a trailing separator.
    EXPECT_EQ(child<QLabel>(import, "lbdir")->text().toStdString(), deep + "/");
    window.ShowBackupPage();
    // resize, then processEvents so layouts settle before the sizes are read.
    window.resize(800, 600);
    QApplication::processEvents();
    // Neither the minimum size nor the actual width may exceed 800.
    EXPECT_LE(window.minimumSizeHint().width(), 800);
    EXPECT_EQ(window.width(), 800);

    const struct {
        int page;
        const char* list;
        // Only these columns are checked; the earlier ones are assumed to sit further left.
        std::vector<int> columns;  // the ones that must be in view
    } lists[] = {{kBackupPage, "lv", {6, 7}},
                 {kRestorePage, "lv", {4, 5}},
                 {kSyncPage, "lv", {4, 5}},
                 {kManageBackupPage, "lv", {1, 2, 3}},
                 {kJobReportPage, "lvdata", {2, 3}}};
    for (const auto& l : lists) {
        window.ShowPage(l.page);
        // Events are processed after each switch so the list's header has its final section sizes.
        QApplication::processEvents();
        auto* view = child<QAbstractItemView>(window.Page(l.page), l.list);
        for (int column : l.columns)
            EXPECT_LE(column_end(view, column), view->viewport()->width())
                << window.Page(l.page)->PageTitle().toStdString() << " column " << column;
    }
}

}  // namespace
