#include "platform/qt/held_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "platform/qt/button_return_keys.h"

namespace {

// The physical key where the platform names it, so that Shift pressed during
// the hold does not make it another key; else Qt's key code.
qint64 key_id(const QKeyEvent* event)
{
    if (event->nativeScanCode() != 0) return (qint64(1) << 32) | event->nativeScanCode();
    return event->key();
}

bool presses(const QKeyEvent* event)
{
    const int key = event->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

// Where a repeat of the key types a character instead of pressing something.
bool types(const QWidget* widget, const QKeyEvent* event)
{
    if (!widget->testAttribute(Qt::WA_InputMethodEnabled)) return false;  // no editable text
    if (event->key() == Qt::Key_Space) return true;
    return qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget);
}

}  // namespace

bool THeldKeys::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) return false;
    // A window only hands the key on to its focus widget, where it is judged.
    if (!watched->isWidgetType()) return false;
    if (!Swallow(static_cast<QWidget*>(watched), static_cast<const QKeyEvent*>(event))) return false;
    // An accepted override keeps the key from triggering a shortcut as well.
    event->accept();
    return true;
}

// Judged again for each parent the key goes on to: the answer stays the same.
bool THeldKeys::Swallow(QWidget* widget, const QKeyEvent* event)
{
    QWidget* window = widget->window();
    Hold& hold = holds_[key_id(event)];
    const quint64 time = event->timestamp();
    if (event->type() == QEvent::KeyRelease) {
        const bool elsewhere = hold.began && hold.window != window;
        if (!event->isAutoRepeat()) hold.released_at = time;
        if (elsewhere) return true;
        return event->isAutoRepeat() && presses(event) && !types(widget, event);
    }
    // Time stamp 0: a key sent by a program, not by a keyboard.
    const bool repeat = event->isAutoRepeat() || (time != 0 && time == hold.released_at);
    if (!repeat) {
        hold.window = window;
        hold.began = true;
        return false;
    }
    if (!hold.began || hold.window != window) return true;
    return presses(event) && !types(widget, event);
}

void install_key_filters(QApplication& app)
{
    // The filter installed last sees each event first.
    app.installEventFilter(new TButtonReturnKeys(&app));
    app.installEventFilter(new THeldKeys(&app));
}
