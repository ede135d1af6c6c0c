#include "support/focus_walk.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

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

QString accessible_labels(QWidget* widget)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    QStringList labels;
    if (face)
        for (const auto& [label, relation] : face->relations(QAccessible::Label))
            labels.append(label->text(QAccessible::Name).trimmed());
    return labels.join(' ');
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

void judge_tab_round(const KeyStroke& key, const QString& where, TabStops& stops)
{
    // The round ends where it began, so the stop it starts from is judged here.
    if (QWidget* start = QApplication::focusWidget()) judge_tab_stop(start, where, stops);
    for (QWidget* stop : tab_round(key)) {
        if (!stop) {
            stops.unnamed.append(where + ": (Tab never comes back)");
            break;
        }
        judge_tab_stop(stop, where, stops);
    }
}

namespace {

// The controls that Tab can reach now, or once their tab page is in front.
std::set<QWidget*> reachable(QWidget* window)
{
    std::set<QWidget*> out;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (w->window() == window && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !hidden_on_purpose(w))
            out.insert(w);
    return out;
}

// Brings the pages that hold the control to the front.
void show_pages_of(QWidget* control)
{
    for (QWidget* w = control; w; w = w->parentWidget())
        if (QTabWidget* tabs = tabs_of_page(w)) tabs->setCurrentWidget(w);
}

// The name as the bus carries it, blanks and all.
QString raw_name(QWidget* widget)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

bool says_something(const QString& name)
{
    return std::any_of(name.begin(), name.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

// The tabs of a bar that a screen reader has no name for. A tab bar's
// own name is the text of its current tab, and it is the tab, not the bar, that
// a screen reader speaks when the focus comes: the arrow keys bring every
// enabled tab there, so each must say what its page is.
std::vector<int> unnamed_tabs(QTabBar* bar)
{
    std::vector<int> out;
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(bar);
    // A hidden or disabled tab is no stop, but assistive tools list it all the same.
    for (int i = 0; i < bar->count(); ++i) {
        QAccessibleInterface* tab = face ? face->child(i) : nullptr;
        if (!tab || tab->role() != QAccessible::PageTab || !says_something(tab->text(QAccessible::Name)))
            out.push_back(i);
    }
    return out;
}

// A round of Tab from `start`, or from its focus proxy where it has one.
void walk_round(QWidget* start, const QString& where, TabStops& stops)
{
    start->setFocus(Qt::TabFocusReason);
    judge_tab_round(tab_keys()[0], where, stops);
}

// A choice a user can make that may show controls hidden until then: a radio
// button or a check box clicked, an item of a list box chosen by the arrow keys.
// `make` makes it as the mouse or the keys do (so what hangs on the click or the
// choice runs too), `undo` takes it back the same way.
struct Choice {
    QWidget* control;
    QString what;
    std::function<void()> make, undo;
};

// Chooses the item of the list box as the keys do: Home, then Down to it.
void choose_by_keys(QComboBox* combo, int item)
{
    if (item < 0) {
        combo->setCurrentIndex(-1);  // no key takes a choice back to none
        return;
    }
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; i < item && combo->currentIndex() != item; ++i) QTest::keyClick(combo, Qt::Key_Down);
}

std::vector<Choice> choices(QWidget* window)
{
    std::vector<Choice> out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window || !w->isEnabled() || hidden_on_purpose(w)) continue;
        if (auto* radio = qobject_cast<QRadioButton*>(w)) {
            if (radio->isChecked()) continue;
            const QList<QRadioButton*> group = radio->parentWidget()->findChildren<QRadioButton*>(
                Qt::FindDirectChildrenOnly);
            auto checked = std::find_if(group.begin(), group.end(), [](QRadioButton* r) { return r->isChecked(); });
            QRadioButton* before = checked == group.end() ? nullptr : *checked;
            out.push_back({radio, radio->text(), [radio] { radio->click(); },
                           [before] {
                               if (before) before->click();
                           }});
        } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
            out.push_back({box, box->text(), [box] { box->click(); }, [box] { box->click(); }});
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            const int before = combo->currentIndex();
            for (int i = 0; i < combo->count(); ++i)
                if (i != before)
                    out.push_back({combo, combo->itemText(i), [combo, i] { choose_by_keys(combo, i); },
                                   [combo, before] { choose_by_keys(combo, before); }});
        }
    }
    return out;
}

}  // namespace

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
        if (start) walk_round(start, where, stops);
    }
    // Each choice that brings a control to light is walked again in the state
    // it leads to, from the control that made it.
    std::set<QWidget*> seen = reachable(window);
    for (const Choice& choice : choices(window)) {
        show_pages_of(choice.control);
        choice.make();
        bool new_stop = false;
        for (QWidget* w : reachable(window)) new_stop |= seen.insert(w).second;
        if (new_stop && choice.control->isVisible())
            walk_round(choice.control, where + " (" + choice.control->objectName() + ": " + choice.what + ")", stops);
        choice.undo();
    }
}

bool TabStops::was_judged(const QWidget* stop) const
{
    return std::find(judged.begin(), judged.end(), stop) != judged.end();
}

void judge_tab_stop(QWidget* stop, const QString& where, TabStops& stops)
{
    if (stops.was_judged(stop)) return;
    stops.judged.emplace_back(stop);
    ++stops.count;
    const QString id = where + ": " + stop->objectName() + " (" + stop->metaObject()->className() + ")";
    if (auto* bar = qobject_cast<QTabBar*>(stop)) {
        for (int tab : unnamed_tabs(bar)) stops.unnamed.append(id + " tab " + QString::number(tab + 1));
    } else {
        const QString name = accessible_name(stop);
        // A list box is named by the item it shows, which a screen reader
        // speaks as its value; its labels say what it is for. A box with
        // typing is named by its label, its edit holding the value.
        auto* combo = qobject_cast<QComboBox*>(stop);
        const bool unlabelled = combo && !combo->isEditable() && !says_something(accessible_labels(stop));
        if (!says_something(name) || unlabelled) stops.unnamed.append(id);
        const QString spoken = raw_name(stop);
        if (spoken != spoken.trimmed()) stops.unnamed.append(id + " named \"" + spoken + "\" with blanks");
    }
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
    show_pages_of(control);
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
