#include "platform/qt/button_return_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

bool is_return_key(const QKeyEvent* event)
{
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
           (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool TButtonReturnKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress) return false;
    auto* button = qobject_cast<QPushButton*>(watched);
    if (!button || !button->isEnabled() || !is_return_key(static_cast<QKeyEvent*>(event))) return false;
    button->click();
    return true;
}

void install_button_return_keys(QApplication& app) { app.installEventFilter(new TButtonReturnKeys(&app)); }
