#pragma once
// The focus as a keyboard user moves it, for the tests of Tab and of lists and
// trees: the round Tab makes through a window, what an assistive tool calls
// each stop, and every list and tree of a window with the keys that must leave
// it.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <Qt>
#include <vector>

class QAbstractItemView;

namespace halvora::test {

// A key with its modifiers, as a test names it.
struct KeyStroke {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* name;
};
// Tab and Shift+Tab, as the keyboard sends them.
const std::vector<KeyStroke>& tab_keys();

// The widgets that take the focus when `key` is pressed again and again from
// the focused widget, until the focus is back there; a null entry at the end
// when it never comes back within `limit` presses.
std::vector<QWidget*> tab_round(const KeyStroke& key, int limit = 200);

// Every Tab stop of a window as Tab goes round it, from the window's focus and
// from every page of every page control, and again in each state that a choice
// (a radio button, a check box, an item of a list box) leads to when it shows a
// control that was hidden until then; the stop a round starts from too. Each
// stop is judged once, whichever round reaches it first.
struct TabStops {
    int count = 0;  // stops judged
    // "where: object name (class)" of each stop without an accessible name that
    // says something (not only "...") or, for a list box without typing,
    // without a label that does; "... named "x" with blanks" for a name with blanks around it;
    // "... tab n" after a tab bar for each such tab; and "where: (Tab never
    // comes back)" when a round does not end.
    QStringList unnamed;
    // "where: object name (class)" of each stop whose accessible description,
    // which a screen reader speaks after the name, is an object name of its
    // window; only test drivers ask for that (HALVORA_ACCESSIBLE_IDS=1).
    QStringList described_by_id;
    // The stops judged so far. One deleted since counts no more, so a window
    // made later where an old one stood is judged afresh.
    std::vector<QPointer<QWidget>> judged;
    bool was_judged(const QWidget* stop) const;
};
// Shows and activates `window` and walks its Tab stops into `stops`.
void walk_tab_stops(QWidget* window, const QString& where, TabStops& stops);
// Judges the focused widget and every stop `key` takes the focus to until it is
// back there, into `stops`; "where: (Tab never comes back)" when it is not.
void judge_tab_round(const KeyStroke& key, const QString& where, TabStops& stops);
// Judges one Tab stop of a walk into `stops`, unless it was judged already. A
// tab bar is named when each of its tabs is: a screen reader speaks the tab
// that Tab lands on, and the arrow keys move it to each of the others.
void judge_tab_stop(QWidget* stop, const QString& where, TabStops& stops);

// What an assistive tool calls the widget (its caption or label), and what it
// says of it besides; each empty when there is none.
QString accessible_name(QWidget* widget);
QString accessible_description(QWidget* widget);
// What the labels of the widget say (the captions that name it for a screen
// reader through their relation to it), one after the other.
QString accessible_labels(QWidget* widget);

// The lists and trees below `window` that a user can reach once their tab page
// is in front: enabled, visible or on a tab page, taking the Tab focus.
std::vector<QAbstractItemView*> item_views(QWidget* window);

// Whether the control or a panel holding it was hidden by the program (a tab page
// behind another does not count).
bool hidden_on_purpose(QWidget* control);

// Shows and activates the control's window, brings its tab pages to the front
// and gives it the focus as Tab does. False (with a failure) when it cannot
// take it.
bool tab_into(QWidget* control);

}  // namespace halvora::test
