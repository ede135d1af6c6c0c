// The Tab-stop walk that the window tests rely on, on small windows with a
// known unnamed stop: every stop is judged, the one a round starts from too,
// and each once.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <functional>
#include <ostream>

#include "support/focus_walk.h"
#include "support/window_fixture.h"

// Failures show texts as texts.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

using namespace halvora::test;

QLineEdit* field(const char* name)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    return edit;
}

QPushButton* button(const QString& caption)
{
    auto* push = new QPushButton(caption);
    push->setObjectName("btn" + caption.toLower());
    return push;
}

// Pages "Source" and an unnamed second one, each with a button, below a field
// that its label names.
QTabWidget* pages(QVBoxLayout* layout, const QString& second)
{
    auto* label = new QLabel("&Name:");
    auto* name = field("edtname");
    label->setBuddy(name);
    layout->addWidget(label);
    layout->addWidget(name);
    auto* tabs = new QTabWidget;
    tabs->tabBar()->setObjectName("tabs");
    tabs->addTab(button("Load"), "&Source");
    tabs->addTab(button("Save"), second);
    layout->addWidget(tabs);
    return tabs;
}

// The stops where a round starts: the window's focus and a page's tab bar. Each
// window has one unnamed stop, which only the round it starts passes.
TEST(FocusWalk, JudgesTheStopARoundStartsFrom)
{
    window_app();
    const struct {
        const char* what;
        std::function<void(QVBoxLayout*)> build;
        QString unnamed;
    } cases[] = {
        {"the window's focus, a field without a label",
         [](QVBoxLayout* layout) {
             layout->addWidget(field("edtbare"));
             layout->addWidget(button("OK"));
         },
         "fixture: edtbare (QLineEdit)"},
        {"the tab bar, on the page whose tab has no text", [](QVBoxLayout* layout) { pages(layout, ""); },
         "fixture: tabs (QTabBar) tab 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        c.build(layout);
        TabStops stops;
        walk_tab_stops(&window, "fixture", stops);
        EXPECT_EQ(stops.unnamed, QStringList{c.unnamed});
    }
}

// A stop that every round passes is judged once: counted once and, unnamed,
// listed once.
TEST(FocusWalk, JudgesEachStopOnce)
{
    window_app();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(field("edtbare"));
    pages(layout, "&Target");
    layout->addWidget(button("OK"));
    TabStops stops;
    walk_tab_stops(&window, "fixture", stops);
    // edtbare, edtname, the tab bar, Load, Save and OK
    EXPECT_EQ(stops.count, 6);
    EXPECT_EQ(stops.unnamed, QStringList{"fixture: edtbare (QLineEdit)"});
}

}  // namespace
