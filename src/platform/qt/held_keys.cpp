#include "platform/qt/held_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWindow>
#include <algorithm>
#include <xcb/xproto.h>

namespace {

// Sent events of one key that never came back (an assistive tool took them)
// are forgotten beyond this many.
constexpr size_t kMaxSent = 64;

// Presses the X server sent ahead of Qt handing them on.
constexpr size_t kMaxServerPresses = 64;

bool is_key(const QEvent* event) { return event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease; }

qint64 scan_code_id(quint32 code) { return (qint64(1) << 32) | code; }

// The physical key where the platform names it, so that Shift pressed during
// the hold does not make it another key; else Qt's key code.
qint64 key_id(const QKeyEvent* event)
{
    if (event->nativeScanCode() != 0) return scan_code_id(event->nativeScanCode());
    return event->key();
}

bool presses(const QKeyEvent* event)
{
    const int key = event->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

// Where a repeat of the key types a character instead of pressing something:
// Space in a field that takes text (a password field too, which takes no input
// method), Return in a multi-line one.
bool types(const QWidget* widget, const QKeyEvent* event)
{
    const auto* line = qobject_cast<const QLineEdit*>(widget);
    if (line && line->isReadOnly()) return false;
    if (!line && !widget->testAttribute(Qt::WA_InputMethodEnabled)) return false;  // no editable text
    if (event->key() == Qt::Key_Space) return true;
    return qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget);
}

}  // namespace

bool THeldKeys::Hold::continues(const QKeyEvent* event) const
{
    // Time stamp 0: a key sent by a program, not by a keyboard.
    const quint64 time = event->timestamp();
    if (event->isAutoRepeat()) return true;
    if (time == 0) return false;
    // The X server's word on the first press of this time stamp not yet taken,
    // when it sent one: a key typed again at once sends its first press with
    // the time stamp of the pair that follows it.
    const auto sent = server_press_at(time);
    if (sent != server_presses.end()) return sent->pair;
    return time == released_at;
}

void THeldKeys::Hold::note_server_press(quint64 time, bool pair)
{
    server_presses.push_back({time, pair});
    if (server_presses.size() > kMaxServerPresses) server_presses.pop_front();
}

void THeldKeys::Hold::take_server_press(quint64 time)
{
    const auto sent = server_press_at(time);
    if (sent != server_presses.end()) server_presses.erase(server_presses.begin(), sent + 1);
}

std::deque<THeldKeys::Hold::ServerPress>::const_iterator THeldKeys::Hold::server_press_at(quint64 time) const
{
    return std::find_if(server_presses.begin(), server_presses.end(),
                        [time](const ServerPress& p) { return p.time == time; });
}

void THeldKeys::Hold::note(const QKeyEvent* event)
{
    if (!event->isAutoRepeat()) released_at = event->timestamp();
}

THeldKeys::THeldKeys(QObject* parent) : QObject(parent), arrivals_(new Arrivals(*this))
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

THeldKeys::~THeldKeys()
{
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

bool THeldKeys::nativeEventFilter(const QByteArray& type, void* message, qintptr*)
{
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // Without the top bit, which marks an event another program sent (tests do).
    const int kind = event->response_type & 0x7f;
    if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE) return false;
    // A release has the layout of a press.
    const auto* key = static_cast<const xcb_key_press_event_t*>(message);
    // Qt's scan code and time stamp of an X key event are the key code and time.
    const qint64 id = scan_code_id(key->detail);
    if (kind == XCB_KEY_PRESS) {
        // A repeat's release and press come one right after the other; a key typed
        // again has its release and press apart when another key came between.
        const bool pair = server_release_.first == id && server_release_.second == key->time;
        holds_[id].note_server_press(key->time, pair);
        server_release_ = {0, 0};
    } else {
        server_release_ = {id, key->time};
    }
    return false;
}

THeldKeys::Hearing::Hearing(THeldKeys& keys, QObject* receiver, QEvent* event)
{
    if (!receiver->isWindowType() || !is_key(event)) return;
    auto* window = static_cast<QWindow*>(receiver);
    // Past every application filter, whichever came last.
    window->installEventFilter(keys.arrivals_);
    keys_ = &keys;
    event_ = event;
    if (event->spontaneous()) keys.hear(window, static_cast<const QKeyEvent*>(event));
}

THeldKeys::Hearing::~Hearing()
{
    if (keys_) keys_->delivered(event_);
}

void THeldKeys::hear(QWindow* window, const QKeyEvent* event)
{
    const qint64 key = key_id(event);
    Hold& hold = holds_[key];
    Sent sent{++sent_count_, window, event->type(), event->isAutoRepeat(), false};
    if (event->type() == QEvent::KeyPress) {
        sent.repeat = hold.continues(event);
        hold.take_server_press(event->timestamp());
    } else {
        hold.note(event);
    }
    std::deque<Sent>& queue = sent_[key];
    queue.push_back(sent);
    if (queue.size() > kMaxSent) queue.pop_front();
    hearing_.emplace_back(event, sent.number);
}

bool THeldKeys::Arrivals::eventFilter(QObject* watched, QEvent* event)
{
    if (watched->isWindowType() && is_key(event))
        keys_.arrive(static_cast<QWindow*>(watched), static_cast<const QKeyEvent*>(event));
    return false;
}

void THeldKeys::arrive(QWindow* window, const QKeyEvent* event)
{
    const qint64 key = key_id(event);
    std::deque<Sent>& queue = sent_[key];
    // The event as it was sent, when nothing held it; else the bridge's copy of
    // the oldest one still out: the bridge delivers in order, and those before it
    // that do not match were taken by the assistive tool or lost their window.
    auto match = queue.end();
    const auto heard = std::find_if(hearing_.rbegin(), hearing_.rend(),
                                    [event](const auto& h) { return h.first == event; });
    if (heard != hearing_.rend()) {
        match = std::find_if(queue.begin(), queue.end(), [&](const Sent& s) { return s.number == heard->second; });
    } else if (!event->spontaneous()) {
        match = std::find_if(queue.begin(), queue.end(), [&](const Sent& s) {
            return s.window == window && s.type == event->type() && s.marked == event->isAutoRepeat();
        });
    }
    if (match == queue.end()) return;
    deliveries_.push_back({event, match->repeat});
    if (heard != hearing_.rend())
        queue.erase(match);
    else
        queue.erase(queue.begin(), match + 1);
}

void THeldKeys::delivered(const QEvent* event)
{
    hearing_.erase(
        std::remove_if(hearing_.begin(), hearing_.end(), [event](const auto& h) { return h.first == event; }),
        hearing_.end());
    deliveries_.erase(
        std::remove_if(deliveries_.begin(), deliveries_.end(), [event](const Delivery& d) { return d.event == event; }),
        deliveries_.end());
}

const THeldKeys::Delivery* THeldKeys::delivering(const QKeyEvent* event) const
{
    for (auto d = deliveries_.rbegin(); d != deliveries_.rend(); ++d)
        if (d->event == event) return &*d;
    // The shortcut check Qt sends ahead of a press that no platform sent (the
    // bridge's copy), without the key's scan code.
    if (event->type() == QEvent::ShortcutOverride && !event->spontaneous() && !deliveries_.empty() &&
        deliveries_.back().event->key() == event->key())
        return &deliveries_.back();
    return nullptr;
}

bool THeldKeys::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (!is_key(event) && type != QEvent::ShortcutOverride) return false;
    // A window only hands the key on to its focus widget, where it is judged.
    if (!watched->isWidgetType()) return false;
    if (!swallow(static_cast<QWidget*>(watched), static_cast<const QKeyEvent*>(event))) return false;
    // An accepted override keeps the key from triggering a shortcut as well.
    event->accept();
    return true;
}

// Judged again for each parent the key goes on to: the answer stays the same.
bool THeldKeys::swallow(QWidget* widget, const QKeyEvent* event)
{
    QWidget* window = widget->window();
    const Delivery* heard = delivering(event);
    Hold& hold = holds_[key_id(heard ? heard->event : event)];
    if (event->type() == QEvent::KeyRelease) {
        const bool elsewhere = hold.began && hold.window != window;
        if (!heard) hold.note(event);
        if (elsewhere) return true;
        return event->isAutoRepeat() && presses(event) && !types(widget, event);
    }
    const bool repeat = heard ? heard->repeat : hold.continues(event);
    if (!repeat) {
        hold.window = window;
        hold.began = true;
        return false;
    }
    if (!hold.began || hold.window != window) return true;
    return presses(event) && !types(widget, event);
}
