#pragma once
// Keys as a user presses them, for the tests of Return and Enter: the focus on
// a control of an active window, then the key to the focused widget; a key held
// down as a desktop repeats it; which push buttons a key pressed; and which of
// our own modal dialogs it opened.
#include <QMetaObject>
#include <QStringList>
#include <Qt>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "support/focus_walk.h"

class QPushButton;
class QTimer;
class QWidget;

namespace halvora::test {

// The keys that must press the focused button or the default: Return, and
// Enter of the keypad.
const std::vector<KeyStroke>& return_keys();
// The keys that press what has the focus: Return, Enter of the keypad, Space.
const std::vector<KeyStroke>& pressing_keys();

// Shows and activates the control's window, brings every tab page that holds
// it to the front, gives it the focus and presses the key on the focused widget.
// False (with a failure) when the control could not take the focus.
bool press_key_on(QWidget* control, const KeyStroke& key);

// A quick press and release of the key on the focused widget of the widget's
// window, as a user taps it: through the X server when the windows are on one
// (then until it has come in, through an accessibility bridge too).
void tap_key(QWidget* widget, Qt::Key key);

// One more press of a held key, as the keyboard repeats it while the key is down.
void send_repeated_key(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// How a desktop repeats a held key.
enum class Repeats {
    // Presses marked as repeated, through the platform's window events (Wayland,
    // and X11 mostly).
    Flagged,
    // As X11 sends them: each repeat a release and a press of one time stamp; Qt
    // leaves the first pair and now and then another unmarked, so they look like
    // a new press. Sent to the focus widget, with their time stamps.
    X11Pairs,
    // The X11 pairs as the platform sends them to the window, with an assistive
    // tool attached: the accessibility bridge holds every key event for the tool
    // and delivers a copy of it later, without its time stamp, as Qt's does.
    X11PairsBridged,
    // The X11 pairs through a real X server (on a display, QT_QPA_PLATFORM=xcb):
    // Qt marks a pair itself when both halves come in one read, as they do here
    // but for the first and every fifth pair, whose press comes in a later one.
    // Qt sends a key to the window it last saw get the focus: the release of such
    // a pair goes to the window the press began in, as it does while a box that
    // the press opened is on its way, and only the press to the box.
    X11Server,
};

// Every style but the X server's, and how a trace names it.
const std::vector<Repeats>& repeat_styles();
const char* style_name(Repeats style);

// What a held key did.
struct HeldKey {
    // Every dialog window shown from the press on, in order: a message box by its
    // text, a file dialog as "QFileDialog", another dialog by its object name.
    QStringList shown;
    // The modal windows still open after the release, outermost first.
    QStringList open_after;
};

// Holds the key down on the control as a desktop does: the control gets the
// focus in its active window and the press goes there; then `repeats` repeats
// and the release, each to the window that has the keyboard by then (the
// innermost modal window or popup, else the control's window). Message boxes
// and file dialogs are the real ones meanwhile. After the release `then` runs,
// inside the innermost modal window if one is open, and every modal window
// still open is rejected, innermost first.
HeldKey hold_key(QWidget* control, const KeyStroke& key, Repeats style = Repeats::Flagged,
                 const std::function<void()>& then = {}, int repeats = 6);

// Taps the keys on the control as a typing tool does, with no pause between
// keys: every press and release at one time stamp, so that a key tapped again
// comes as a release and a press of one time stamp, as an X11 repeat does.
// Through the X server when the windows are on one (in one write when
// `one_write`, else key by key), else in `style`; returns once what was sent
// has come in, through an accessibility bridge too. Keys: Return, Enter, Space,
// Down, and characters of the keyboard's first level.
void tap_quickly(QWidget* control, const std::vector<Qt::Key>& keys, Repeats style, bool one_write);
// Types `text` (small letters, digits, " ", "." and "-") so into the field.
void type_quickly(QWidget* field, const QString& text, Repeats style, bool one_write);

// Keeps `count` threads busy while it lives, as other work on a loaded desktop.
class BusyLoops {
public:
    explicit BusyLoops(int count);
    ~BusyLoops();
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

// A push button's object name, or its caption without "&" when it has none.
QString button_id(const QPushButton* button);

// The push buttons below `window` that were pressed, by button_id, in order,
// from the construction on.
class PressedButtons {
public:
    explicit PressedButtons(QWidget* window);
    ~PressedButtons();
    PressedButtons(const PressedButtons&) = delete;
    PressedButtons& operator=(const PressedButtons&) = delete;
    QStringList take();

private:
    QStringList pressed_;
    std::vector<QMetaObject::Connection> connections_;
};

// While it lives, every modal dialog of our own that opens (not a message box,
// which the dialog seam answers) is recorded by object name and closed.
class ClosedDialogs {
public:
    ClosedDialogs();
    ~ClosedDialogs();
    QStringList take();

private:
    std::unique_ptr<QTimer> timer_;
    QStringList closed_;
};

// The button_ids of the push buttons below `window`, sorted.
QStringList push_button_names(const QWidget* window);

// The controls below `window` where Return must press the default button: line
// edits (also those of editable lists and spin boxes, through their focus
// proxies) and lists and trees, each as the widget that takes the focus; only
// those a user can reach once their page is in front.
std::vector<QWidget*> return_fields(QWidget* window);

}  // namespace halvora::test
