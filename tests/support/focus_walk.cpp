#include "support/focus_walk.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

namespace halvora::test {

namespace {

QTabWidget* tabs_of_page(QWidget* w)
{
    auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
    return stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
}

}  // namespace

bool hidden_on_purpose(QWidget* control)
{
    for (QWidget* w = control; w && !w->isWindow(); w = w->parentWidget())
        if (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide) && !tabs_of_page(w)) return true;
    return false;
}

const std::vector<KeyStroke>& tab_keys()
{
    static const std::vector<KeyStroke> keys = {{Qt::Key_Tab, Qt::NoModifier, "Tab"},
                                                {Qt::Key_Backtab, Qt::ShiftModifier, "Shift+Tab"}};
    return keys;
}

std::vector<QWidget*> tab_round(const KeyStroke& key, int limit)
{
    QWidget* start = QApplication::focusWidget();
    std::vector<QWidget*> visited;
    for (int i = 0; i < limit; ++i) {
        QTest::keyClick(QApplication::focusWidget(), key.key, key.modifiers);
        QWidget* now = QApplication::focusWidget();
        if (now == start) return visited;
        visited.push_back(now);
    }
    visited.push_back(nullptr);
    return visited;
}

QString accessible_name(QWidget* widget)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name).trimmed() : QString();
}

QString accessible_description(QWidget* widget)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Description).trimmed() : QString();
}

std::vector<QAbstractItemView*> item_views(QWidget* window)
{
    std::vector<QAbstractItemView*> views;
    for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>())
        if (view->window() == window && view->isEnabled() && (view->focusPolicy() & Qt::TabFocus) &&
            !hidden_on_purpose(view))
            views.push_back(view);
    return views;
}

void walk_tab_stops(QWidget* window, const QString& where, TabStops& stops)
{
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window)) {
        ADD_FAILURE() << where.toStdString() << ": the window did not become active";
        return;
    }
    std::vector<std::pair<QTabWidget*, int>> pages = {{nullptr, 0}};
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>())
        for (int i = 0; i < tabs->count(); ++i) pages.push_back({tabs, i});
    for (const auto& [tabs, index] : pages) {
        if (tabs) tabs->setCurrentIndex(index);
        QWidget* start = tabs ? static_cast<QWidget*>(tabs->tabBar()) : window->focusWidget();
        for (QWidget* w = window->nextInFocusChain(); !start && w != window; w = w->nextInFocusChain())
            if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) start = w;
        if (!start) continue;
        start->setFocus(Qt::TabFocusReason);
        for (QWidget* stop : tab_round(tab_keys()[0])) {
            if (!stop) {
                stops.unnamed.append(where + ": (Tab never comes back)");
                break;
            }
            judge_tab_stop(stop, where, stops);
        }
    }
}

void judge_tab_stop(QWidget* stop, const QString& where, TabStops& stops)
{
    ++stops.count;
    const QString id = where + ": " + stop->objectName() + " (" + stop->metaObject()->className() + ")";
    const QString name = accessible_name(stop);
    const bool says_something = std::any_of(name.begin(), name.end(), [](QChar c) { return c.isLetterOrNumber(); });
    if (!says_something && !stops.unnamed.contains(id)) stops.unnamed.append(id);
    if (qEnvironmentVariableIntValue("HALVORA_ACCESSIBLE_IDS") == 1) return;
    const QString description = accessible_description(stop);
    if (description.isEmpty()) return;
    QWidget* window = stop->window();
    const QList<QObject*> objects = window->findChildren<QObject*>();
    const bool an_id = window->objectName() == description ||
                       std::any_of(objects.begin(), objects.end(),
                                   [&](QObject* o) { return o->objectName() == description; });
    if (an_id && !stops.described_by_id.contains(id)) stops.described_by_id.append(id);
}

bool tab_into(QWidget* control)
{
    QWidget* window = control->window();
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window)) {
        ADD_FAILURE() << "the window did not become active";
        return false;
    }
    for (QWidget* w = control; w; w = w->parentWidget())
        if (QTabWidget* tabs = tabs_of_page(w)) tabs->setCurrentWidget(w);
    control->setFocus(Qt::TabFocusReason);
    QWidget* expected = control->focusProxy() ? control->focusProxy() : control;
    if (QApplication::focusWidget() != expected) {
        const QWidget* focus = QApplication::focusWidget();
        ADD_FAILURE() << "no focus on " << control->objectName().toStdString() << " (enabled " << control->isEnabled()
                      << ", visible " << control->isVisible() << ", window active " << window->isActiveWindow()
                      << "; the focus on " << (focus ? focus->objectName().toStdString() : "nothing") << ")";
        return false;
    }
    return true;
}

}  // namespace halvora::test
