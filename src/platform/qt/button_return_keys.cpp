/*
 * Classifies key presses as a button press, a repeat or neither, and a filter uses that to click
 * the focused enabled push button on Return or Enter.
 */
#include "platform/qt/button_return_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

TPressKey press_key(const QKeyEvent* event, bool with_space)
{
    const int key = event->key();
    const bool pressing = key == Qt::Key_Return || key == Qt::Key_Enter || (with_space && key == Qt::Key_Space);
    // KeypadModifier is ignored, so keypad Enter counts; Shift, Ctrl and any other modifier do
    // not.
    if (!pressing || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return TPressKey::None;
    return event->isAutoRepeat() ? TPressKey::Repeat : TPressKey::Press;
}

bool TButtonReturnKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress) return false;
    auto* button = qobject_cast<QPushButton*>(watched);
    // Keys for a widget that is not a push button, or for a disabled one, pass on unchanged.
    if (!button || !button->isEnabled()) return false;
    const TPressKey key = press_key(static_cast<QKeyEvent*>(event));
    if (key == TPressKey::None) return false;
    if (key == TPressKey::Press) button->click();
    // A repeat is consumed without clicking, so holding the key presses once.
    return true;
}
