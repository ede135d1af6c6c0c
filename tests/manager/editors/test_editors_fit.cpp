// The backup, restore, synchronisation and server editors open whole on a screen
// of 800 x 600 (editors_fit.cmake gives the offscreen platform that screen), and
// once more at 200 % on a screen of 1600 x 1200. On every tab the frame, OK and
// Cancel lie on the screen. The main window fits there with its frame too.
//
// With HALVORA_EDITOR_SHOTS set to a folder, each tab is also saved there as a
// PNG file, to be looked at (under Xvfb with QT_QPA_PLATFORM=xcb).
#include <gtest/gtest.h>

#include <QDir>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <functional>
#include <memory>

#include "manager/editors/backup_editor.h"
#include "manager/editors/restore_editor.h"
#include "manager/editors/server_editor.h"
#include "manager/editors/sync_editor.h"
#include "manager/shell/fmain.h"
#include "manager/shell/manager_pages.h"
#include "support/window_fixture.h"

namespace {

using namespace halvora::test;

struct Editor {
    const char* name;
    std::function<std::unique_ptr<QDialog>()> open;
};

const std::vector<Editor>& editors()
{
    static const std::vector<Editor> all = {
        {"backup", [] { return std::make_unique<Tfbackupedit>(0, false); }},
        {"restore", [] { return std::make_unique<Tfrestoreedit>(0, false); }},
        {"sync", [] { return std::make_unique<Tfsyncedit>(0, false); }},
        {"server", [] { return std::make_unique<Tfserveredit>(0); }},
    };
    return all;
}

// As an outside test driver asks for them: the object names copied into the
// accessible descriptions.
[[maybe_unused]] const bool kDriverIds = [] { return qputenv("HALVORA_ACCESSIBLE_IDS", "1"); }();

QRect global_rect(const QWidget* widget) { return {widget->mapToGlobal(QPoint(0, 0)), widget->size()}; }

class EditorsFitTest : public WindowTest {
protected:
    // The frame, OK and Cancel on the screen; the tab in front in view.
    static void expect_whole(const QDialog& editor, const QString& where)
    {
        SCOPED_TRACE(where.toStdString());
        const QRect screen = editor.screen()->availableGeometry();
        EXPECT_TRUE(screen.contains(editor.frameGeometry()))
            << "frame " << editor.frameGeometry().width() << "x" << editor.frameGeometry().height() << " at "
            << editor.frameGeometry().x() << "," << editor.frameGeometry().y();
        for (const char* name : {"btnok", "btncancel"}) {
            const QPushButton* button = child<QPushButton>(&editor, name);
            EXPECT_TRUE(button->isVisible()) << name;
            EXPECT_TRUE(screen.contains(global_rect(button))) << name;
            EXPECT_TRUE(editor.rect().contains(QRect(button->mapTo(&editor, QPoint(0, 0)), button->size()))) << name;
        }
        if (const auto* pages = editor.findChild<const QTabWidget*>("pc")) {
            const QTabBar* bar = pages->tabBar();
            const QRect tab = bar->tabRect(pages->currentIndex());
            EXPECT_TRUE(bar->rect().contains(tab)) << "the tab in front is in view";
        }
    }

    static void save_shot(QDialog& editor, const char* name, int tab)
    {
        const QString folder = qEnvironmentVariable("HALVORA_EDITOR_SHOTS");
        if (folder.isEmpty()) return;
        QDir().mkpath(folder);
        const QString file =
            QString("%1/%2-%3-%4.png").arg(folder, name).arg(tab + 1).arg(editor.screen()->devicePixelRatio());
        EXPECT_TRUE(editor.grab().save(file, "PNG")) << file.toStdString();
    }
};

TEST_F(EditorsFitTest, EveryEditorOpensWholeOnTheScreen)
{
    EXPECT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(800, 600)) << "in logical pixels";
    for (const Editor& e : editors()) {
        SCOPED_TRACE(e.name);
        auto editor = e.open();
        editor->show();
        ASSERT_TRUE(wait_until([&] { return editor->isVisible() && editor->windowHandle()->isExposed(); }));
        auto* pages = editor->findChild<QTabWidget*>("pc");
        const int tabs = pages ? pages->count() : 1;
        for (int i = 0; i < tabs; ++i) {
            if (pages) pages->setCurrentIndex(i);
            QApplication::processEvents();
            expect_whole(*editor, pages ? pages->tabText(i) : QString(e.name));
            save_shot(*editor, e.name, i);
        }
    }
}

// The tab row scrolls on this screen; its arrows are no Tab stops, so Return
// can never land on one and press OK.
TEST_F(EditorsFitTest, TheTabRowsScrollArrowsTakeNoKeyboardFocus)
{
    int arrows_shown = 0;
    for (const Editor& e : editors()) {
        auto editor = e.open();
        auto* pages = editor->findChild<QTabWidget*>("pc");
        if (!pages) continue;
        SCOPED_TRACE(e.name);
        editor->show();
        editor->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
        const QList<QToolButton*> arrows = pages->tabBar()->findChildren<QToolButton*>();
        ASSERT_EQ(arrows.size(), 2);  // ScrollLeftButton, ScrollRightButton
        for (const QToolButton* arrow : arrows) {
            EXPECT_EQ(arrow->focusPolicy(), Qt::NoFocus) << arrow->objectName().toStdString();
            arrows_shown += arrow->isVisible();
        }
        pages->tabBar()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(pages->tabBar(), Qt::Key_Tab);
        EXPECT_FALSE(arrows.contains(qobject_cast<QToolButton*>(QApplication::focusWidget())));
    }
    EXPECT_GT(arrows_shown, 0) << "no tab row scrolls on this screen";
}

// The user scrolls these pages, so tests and assistive tools must find them.
TEST_F(EditorsFitTest, EveryScrollingPageIsNamedAfterItsPageAndEveryNameIsDescribed)
{
    for (const Editor& e : editors()) {
        auto editor = e.open();
        editor->show();
        const auto* pages = editor->findChild<const QTabWidget*>("pc");
        for (int i = 0; pages && i < pages->count(); ++i) {
            SCOPED_TRACE(std::string(e.name) + ", " + pages->tabText(i).toStdString());
            const auto* scroller = qobject_cast<const QScrollArea*>(pages->widget(i));
            ASSERT_NE(scroller, nullptr);
            const QString page = scroller->widget()->objectName();
            EXPECT_FALSE(page.isEmpty());
            EXPECT_EQ(scroller->objectName().toStdString(), (page + "scroll").toStdString());
            // Outside drivers find controls by the description the names are copied to.
            EXPECT_EQ(scroller->accessibleDescription(), scroller->objectName());
            EXPECT_EQ(scroller->widget()->accessibleDescription(), page);
        }
        for (const QWidget* control : editor->findChildren<const QWidget*>()) {
            const QString name = control->objectName();
            if (!name.isEmpty() && !name.startsWith("qt_"))
                EXPECT_EQ(control->accessibleDescription().toStdString(), name.toStdString()) << e.name;
        }
    }
}

// On a screen of 800 x 600 the desktop's title bar and borders come on top of
// the window: with them it still fits, and its status bar is on the screen.
TEST_F(EditorsFitTest, TheMainWindowWithItsFrameFitsTheScreen)
{
    register_manager_pages();
    Tfmain window;
    window.show();
    ASSERT_TRUE(wait_until([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
    // Less than any desktop's title bar and borders.
    const QSize frame(4, 24);
    const QSize room = window.screen()->availableGeometry().size();
    EXPECT_TRUE(QRect(QPoint(), room).contains(QRect(QPoint(), window.size() + frame)))
        << window.width() << "x" << window.height();
    const auto* sb = window.findChild<const QStatusBar*>("sb");
    ASSERT_NE(sb, nullptr);
    EXPECT_TRUE(sb->isVisible());
    EXPECT_TRUE(window.rect().contains(QRect(sb->mapTo(&window, QPoint(0, 0)), sb->size())));
}

}  // namespace
