#include "support/button_keys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "platform/qt/dialog_seam.h"
#include "support/x_keys.h"

namespace halvora::test {

const std::vector<KeyStroke>& return_keys()
{
    static const std::vector<KeyStroke> keys = {{Qt::Key_Return, Qt::NoModifier, "Return"},
                                                {Qt::Key_Enter, Qt::KeypadModifier, "Enter"}};
    return keys;
}

const std::vector<KeyStroke>& pressing_keys()
{
    static const std::vector<KeyStroke> keys = {{Qt::Key_Return, Qt::NoModifier, "Return"},
                                                {Qt::Key_Enter, Qt::KeypadModifier, "Enter"},
                                                {Qt::Key_Space, Qt::NoModifier, "Space"}};
    return keys;
}

const std::vector<Repeats>& repeat_styles()
{
    static const std::vector<Repeats> offscreen = {Repeats::Flagged, Repeats::X11Pairs, Repeats::X11PairsBridged};
    static const std::vector<Repeats> x11 = {Repeats::X11Server};
    return QGuiApplication::platformName() == "xcb" ? x11 : offscreen;
}

const char* style_name(Repeats style)
{
    switch (style) {
    case Repeats::Flagged: return "marked repeats";
    case Repeats::X11Pairs: return "X11 pairs";
    case Repeats::X11PairsBridged: return "X11 pairs through the accessibility bridge";
    case Repeats::X11Server: return "X11 pairs through the X server";
    }
    return "?";
}

namespace {

// With the desktop's accessibility on, Qt's bridge takes every key event the
// platform sends to a window and posts a copy of it once the tools have seen it,
// in order. A key of no use sent after a hold comes through to a widget only after
// every copy before it: until then the hold may still act.
class BridgeMark : public QObject {
public:
    explicit BridgeMark(QWidget* window)
    {
        if (qEnvironmentVariableIntValue("QT_LINUX_ACCESSIBILITY_ALWAYS_ON") != 1 || !window ||
            !window->windowHandle()) {
            through_ = true;
            return;
        }
        QApplication::instance()->installEventFilter(this);
        qt_handleKeyEvent(window->windowHandle(), QEvent::KeyPress, Qt::Key_F35, Qt::NoModifier);
        qt_handleKeyEvent(window->windowHandle(), QEvent::KeyRelease, Qt::Key_F35, Qt::NoModifier);
    }
    ~BridgeMark() override { QApplication::instance()->removeEventFilter(this); }
    bool through() const { return through_; }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (!watched->isWidgetType() ||
            (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) ||
            static_cast<QKeyEvent*>(event)->key() != Qt::Key_F35)
            return false;
        if (type == QEvent::KeyRelease) through_ = true;
        return true;  // it is no key of the test's
    }

private:
    bool through_ = false;
};

void wait_for_the_accessibility_bridge(QWidget* window)
{
    const BridgeMark mark(window);
    if (!QTest::qWaitFor([&] { return mark.through(); }, 20000))
        ADD_FAILURE() << "the accessibility bridge never handed the keys on";
}

// Calls `next` once `ready` holds (or, with `failure`, after 20 s), from timers,
// a turn of the event loop later: whatever was handed on meanwhile has been
// delivered, and a window it opened runs its own loop, in which this goes on.
void when(const std::function<bool()>& ready, const std::function<void()>& next, const char* failure,
          QDeadlineTimer deadline = QDeadlineTimer(20000))
{
    QTimer::singleShot(10, [ready, next, failure, deadline] {
        if (ready()) {
            QTimer::singleShot(10, next);
            return;
        }
        if (deadline.hasExpired()) {
            ADD_FAILURE() << failure;
            next();
            return;
        }
        when(ready, next, failure, deadline);
    });
}

}  // namespace

bool press_key_on(QWidget* control, const KeyStroke& key)
{
    if (!tab_into(control)) return false;
    QTest::keyClick(QApplication::focusWidget(), key.key, key.modifiers);
    return true;
}

void tap_key(QWidget* widget, Qt::Key key)
{
    if (QGuiApplication::platformName() != "xcb") {
        QTest::keyClick(widget, key);
        return;
    }
    XKeys server;
    server.send(widget->window(), true, key, 1);
    server.send(widget->window(), false, key, 2);
    if (!server.wait_until_delivered()) ADD_FAILURE() << "the X server never delivered the keys";
    wait_for_the_accessibility_bridge(widget->window());
}

void send_repeated_key(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent repeat(QEvent::KeyPress, key, modifiers, QString(), true);
    QApplication::sendEvent(widget, &repeat);
}

QString button_id(const QPushButton* button)
{
    return button->objectName().isEmpty() ? button->text().remove('&') : button->objectName();
}

PressedButtons::PressedButtons(QWidget* window)
{
    for (QPushButton* button : window->findChildren<QPushButton*>())
        connections_.push_back(QObject::connect(button, &QPushButton::clicked, button,
                                                [this, button] { pressed_.append(button_id(button)); }));
}

PressedButtons::~PressedButtons()
{
    for (const QMetaObject::Connection& c : connections_) QObject::disconnect(c);
}

QStringList PressedButtons::take() { return std::exchange(pressed_, {}); }

ClosedDialogs::ClosedDialogs() : timer_(std::make_unique<QTimer>())
{
    timer_->setInterval(5);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || qobject_cast<QMessageBox*>(dialog) || !dialog->isVisible()) return;
        closed_.append(dialog->objectName());
        dialog->reject();
    });
    timer_->start();
}

ClosedDialogs::~ClosedDialogs() = default;

QStringList ClosedDialogs::take() { return std::exchange(closed_, {}); }

QStringList push_button_names(const QWidget* window)
{
    QStringList names;
    for (const QPushButton* button : window->findChildren<QPushButton*>()) names.append(button_id(button));
    names.sort();
    return names;
}

std::vector<QWidget*> return_fields(QWidget* window)
{
    std::vector<QWidget*> fields;
    const auto add = [&](QWidget* w) {
        QWidget* target = w->focusProxy() ? w->focusProxy() : w;
        if (target->window() != window || !target->isEnabled() || target->focusPolicy() == Qt::NoFocus ||
            hidden_on_purpose(target))
            return;
        if (std::find(fields.begin(), fields.end(), target) == fields.end()) fields.push_back(target);
    };
    for (QLineEdit* edit : window->findChildren<QLineEdit*>()) add(edit);
    for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>()) add(view);
    return fields;
}

// --- hold_key -------------------------------------------------------------------

namespace {

QString key_text(Qt::Key key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) return "\r";
    return key == Qt::Key_Space ? " " : "";
}

QString dialog_id(QWidget* dialog)
{
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) return box->text();
    if (qobject_cast<QFileDialog*>(dialog)) return "QFileDialog";
    return dialog->objectName();
}

// Records every dialog window that shows.
class ShownDialogs : public QObject {
public:
    explicit ShownDialogs(QStringList& shown) : shown_(shown) { QApplication::instance()->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (event->type() == QEvent::Show && dialog && dialog->isWindow()) shown_.append(dialog_id(dialog));
        return false;
    }

private:
    QStringList& shown_;
};

// The modal windows open, outermost first.
std::vector<QWidget*> open_modals()
{
    std::vector<std::pair<int, QWidget*>> open;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || !w->isModal()) continue;
        int depth = 0;
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) ++depth;
        open.emplace_back(depth, w);
    }
    std::stable_sort(open.begin(), open.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<QWidget*> windows;
    for (const auto& o : open) windows.push_back(o.second);
    return windows;
}

// Stands in for the accessibility bridge of the desktop while it lives: as the
// first of the application's filters, it takes every key event the platform
// sends to a window and posts a copy of it there later, in order, with what the
// bridge copies (no time stamp).
class AccessibilityBridge : public QObject {
public:
    AccessibilityBridge() { QApplication::instance()->installEventFilter(this); }
    ~AccessibilityBridge() override
    {
        QApplication::instance()->removeEventFilter(this);
        if (held_ != 0) ADD_FAILURE() << held_ << " key event(s) still held by the bridge";
    }
    bool idle() const { return held_ == 0; }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWindowType() || !event->spontaneous() ||
            (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
            return false;
        const auto* e = static_cast<QKeyEvent*>(event);
        auto* copy = new QKeyEvent(e->type(), e->key(), e->modifiers(), e->nativeScanCode(), e->nativeVirtualKey(),
                                   e->nativeModifiers(), e->text(), e->isAutoRepeat(), e->count());
        ++held_;
        QTimer::singleShot(kLateMs, this, [this, target = QPointer<QObject>(watched), copy] {
            --held_;
            if (target)
                QApplication::postEvent(target, copy);
            else
                delete copy;
        });
        return true;
    }

private:
    // Later than the next two steps of a hold.
    static constexpr int kLateMs = 25;
    int held_ = 0;
};

// Counts the key events that reach a widget as an accessibility bridge delivers
// them: copies, sent by no platform and without a time stamp.
class BridgedKeys : public QObject {
public:
    BridgedKeys() { QApplication::instance()->installEventFilter(this); }
    ~BridgedKeys() override { QApplication::instance()->removeEventFilter(this); }
    int count = 0;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched->isWidgetType() && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
            !event->spontaneous() && static_cast<QKeyEvent*>(event)->timestamp() == 0)
            ++count;
        return false;
    }
};

struct Hold {
    KeyStroke key;
    bool x11 = false;
    std::unique_ptr<AccessibilityBridge> bridge;  // when the pairs go through it
    std::unique_ptr<XKeys> server;                // when they go through the X server
    std::unique_ptr<BridgedKeys> bridged;         // there, with the desktop's accessibility on
    QPointer<QWidget> home;                       // the control's window
    quint64 time = 0;                             // of the X11 events
    std::vector<std::function<void()>> steps;
    bool done = false;
    HeldKey result;

    // The window that has the keyboard.
    QWidget* keyboard() const
    {
        if (QWidget* popup = QApplication::activePopupWidget()) return popup;
        if (QWidget* modal = QApplication::activeModalWidget()) return modal;
        return home;
    }

    // `pair_press`: the press of a pair whose release went before.
    void send(QEvent::Type type, bool repeat, bool flush = true, bool pair_press = false)
    {
        QWidget* window = keyboard();
        if (!window) return;
        if (server) {
            // Qt marks the repeats itself. The server makes both halves of a pair
            // at once: the press goes where the keyboard was for the release.
            server->send(window, type == QEvent::KeyPress, key.key, time, flush, !pair_press);
            return;
        }
        if (!x11) {
            qt_handleKeyEvent(window->windowHandle(), type, key.key, key.modifiers, key_text(key.key), repeat);
            return;
        }
        QKeyEvent event(type, key.key, key.modifiers, key_text(key.key), repeat);
        event.setTimestamp(time);
        if (bridge) {
            // As the platform sends it: to the window, before any filter.
            QSpontaneKeyEvent::setSpontaneous(&event);
            QApplication::instance()->notify(window->windowHandle(), &event);
            return;
        }
        QWidget* focus = window->focusWidget() ? window->focusWidget() : window;
        QApplication::sendEvent(focus, &event);
    }
};

// Runs the step, with the next one already waiting on a timer: a step that
// opens a modal window returns only once it is closed.
void run_step(const std::shared_ptr<Hold>& hold, size_t index)
{
    if (index + 1 < hold->steps.size()) QTimer::singleShot(10, [hold, index] { run_step(hold, index + 1); });
    hold->steps[index]();
}

// What was sent comes in before the hold is judged: a bridge of the test's
// own delivers its copies, the X server what it was sent, Qt's bridge what it
// holds. A window that comes of it opens meanwhile, and this goes on in its loop.
void settle(Hold* h, const std::function<void()>& next)
{
    const auto through_qts_bridge = [h, next] {
        auto mark = std::make_shared<BridgeMark>(h->keyboard());
        when([mark] { return mark->through(); }, next, "the accessibility bridge never handed the keys on");
    };
    if (h->bridge) {
        AccessibilityBridge* bridge = h->bridge.get();
        when([bridge] { return bridge->idle(); }, through_qts_bridge, "the bridge never delivered the hold");
    } else if (h->server) {
        const quint32 sent = h->server->mark();
        when([sent] { return XKeys::delivered(sent); }, through_qts_bridge, "the X server never delivered the hold");
    } else {
        through_qts_bridge();
    }
}

void end_hold(Hold* h, const std::function<void()>& then)
{
    if (h->bridged && h->bridged->count == 0) ADD_FAILURE() << "the accessibility bridge kept no key event";
    for (QWidget* w : open_modals()) h->result.open_after.append(dialog_id(w));
    // The window a release opened may not have the keyboard yet.
    if (QPointer<QWidget> modal = QApplication::activeModalWidget())
        (void)QTest::qWaitFor([modal] { return !modal || (modal->isActiveWindow() && modal->focusWidget()); });
    if (then) then();
    for (int i = 0; i < 10 && QApplication::activeModalWidget(); ++i) {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }
    h->done = true;
}

}  // namespace

// --- tap_quickly -----------------------------------------------------------------

namespace {

QString text_of(Qt::Key key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return QChar('a' + (key - Qt::Key_A));
    if (key > 0x20 && key < 0x7f) return QChar(key);
    return key_text(key);
}

// Through the X server: the window gets the keyboard first, as a window manager
// gives it; one time for all the keys gives their events one time stamp.
void tap_through_the_server(QWidget* control, const std::vector<Qt::Key>& keys, bool one_write)
{
    XKeys server;
    if (!server.connected()) {
        ADD_FAILURE() << "no X server";
        return;
    }
    QWidget* window = control->window();
    (void)QTest::qWaitFor([&] {
        server.focus(window);
        return window->isActiveWindow();
    });
    if (!tab_into(control)) return;
    static quint64 clock = 9'000'000'000;
    const quint64 time = clock += 1'000'000;
    for (size_t i = 0; i < keys.size(); ++i)
        for (const bool press : {true, false}) {
            const bool last = i + 1 == keys.size() && !press;
            server.send(window, press, keys[i], time, !one_write || last, i == 0 && press);
        }
    if (!server.wait_until_delivered()) ADD_FAILURE() << "the X server never delivered the keys";
    wait_for_the_accessibility_bridge(window);
}

}  // namespace

void tap_quickly(QWidget* control, const std::vector<Qt::Key>& keys, Repeats style, bool one_write)
{
    if (keys.empty()) return;
    if (QGuiApplication::platformName() == "xcb") {
        tap_through_the_server(control, keys, one_write);
        return;
    }
    if (!tab_into(control)) return;
    QWidget* window = control->window();
    std::unique_ptr<AccessibilityBridge> bridge;
    if (style == Repeats::X11PairsBridged) bridge = std::make_unique<AccessibilityBridge>();
    static quint64 clock = 9'000'000'000;
    const quint64 time = clock += 1'000'000;
    for (const Qt::Key key : keys)
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            if (style == Repeats::Flagged) {
                qt_handleKeyEvent(window->windowHandle(), type, key, Qt::NoModifier, text_of(key));
                continue;
            }
            QKeyEvent event(type, key, Qt::NoModifier, text_of(key));
            event.setTimestamp(time);
            if (bridge) {
                QSpontaneKeyEvent::setSpontaneous(&event);
                QApplication::instance()->notify(window->windowHandle(), &event);
            } else {
                QApplication::sendEvent(QApplication::focusWidget(), &event);
            }
        }
    if (bridge && !QTest::qWaitFor([&] { return bridge->idle(); })) ADD_FAILURE() << "the bridge never delivered";
    QCoreApplication::sendPostedEvents();
}

void type_quickly(QWidget* field, const QString& text, Repeats style, bool one_write)
{
    std::vector<Qt::Key> keys;
    for (const QChar c : text)
        keys.push_back(c >= 'a' && c <= 'z' ? Qt::Key(Qt::Key_A + (c.unicode() - 'a')) : Qt::Key(c.unicode()));
    tap_quickly(field, keys, style, one_write);
}

BusyLoops::BusyLoops(int count)
{
    for (int i = 0; i < count; ++i)
        threads_.emplace_back([this] {
            while (!stop_.load(std::memory_order_relaxed)) {
            }
        });
}

BusyLoops::~BusyLoops()
{
    stop_ = true;
    for (std::thread& t : threads_) t.join();
}

HeldKey hold_key(QWidget* control, const KeyStroke& key, Repeats style, const std::function<void()>& then, int repeats)
{
    auto hold = std::make_shared<Hold>();
    if (style == Repeats::X11Server) {
        hold->server = std::make_unique<XKeys>();
        if (!hold->server->connected()) {
            ADD_FAILURE() << "no X server";
            return {};
        }
        if (qEnvironmentVariableIntValue("QT_LINUX_ACCESSIBILITY_ALWAYS_ON") == 1)
            hold->bridged = std::make_unique<BridgedKeys>();
        // Without a window manager, only the server's own time is sure to move
        // the focus back to a window after a dialog.
        QWidget* window = control->window();
        window->show();
        (void)QTest::qWaitFor([&] {
            hold->server->focus(window);
            return window->isActiveWindow();
        });
    }
    if (!tab_into(control)) return {};
    const DialogHandler scripted = set_dialog_handler({});
    ShownDialogs shown(hold->result.shown);
    hold->key = key;
    hold->x11 = style != Repeats::Flagged;
    if (style == Repeats::X11PairsBridged) hold->bridge = std::make_unique<AccessibilityBridge>();
    hold->home = control->window();
    // Far from the milliseconds since the start that the platform's events carry.
    static quint64 clock = 4'000'000'000;
    hold->time = clock += 1'000'000;
    // The steps belong to the hold: they refer to it plainly.
    Hold* h = hold.get();
    // X11 sends the two halves of a repeat at once: a window the release opens
    // gets the press.
    for (int i = 0; i < repeats; ++i) {
        if (!h->x11) {
            h->steps.push_back([h] { h->send(QEvent::KeyPress, true); });
            continue;
        }
        const bool marked = i % 5 != 0;
        if (h->server && marked) {
            // Both halves in one write.
            h->steps.push_back([h, i] {
                h->time += i == 0 ? 500 : 40;
                h->send(QEvent::KeyRelease, true, false);
                h->send(QEvent::KeyPress, true, true, true);
            });
            continue;
        }
        if (h->server && !marked) {
            // The release to the window the press began in, the press where the
            // keyboard is now.
            h->steps.push_back([h, i] {
                h->time += i == 0 ? 500 : 40;
                if (h->home) h->server->send(h->home, false, h->key.key, h->time);
            });
            h->steps.push_back([h] { h->send(QEvent::KeyPress, false); });
            continue;
        }
        h->steps.push_back([h, i, marked] {
            h->time += i == 0 ? 500 : 40;
            h->send(QEvent::KeyRelease, marked);
        });
        h->steps.push_back([h, marked] { h->send(QEvent::KeyPress, marked, true, true); });
    }
    h->steps.push_back([h] {
        h->time += 40;
        h->send(QEvent::KeyRelease, false);
    });
    h->steps.push_back([h, then] { settle(h, [h, then] { end_hold(h, then); }); });
    QTimer::singleShot(10, [hold] { run_step(hold, 0); });
    h->send(QEvent::KeyPress, false);
    // Longer than the steps and the waits of the hold's end together.
    if (!QTest::qWaitFor([h] { return h->done; }, 60000)) ADD_FAILURE() << "the held key never ended";
    hold->bridge.reset();
    set_dialog_handler(scripted);
    return hold->result;
}

}  // namespace halvora::test
