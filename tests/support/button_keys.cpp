#include "support/button_keys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace halvora::test {

const std::vector<ReturnKey>& return_keys()
{
    static const std::vector<ReturnKey> keys = {{Qt::Key_Return, Qt::NoModifier, "Return"},
                                                {Qt::Key_Enter, Qt::KeypadModifier, "Enter"}};
    return keys;
}

namespace {

// The tab widget whose page `w` is, or null.
QTabWidget* tabs_of_page(QWidget* w)
{
    auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
    return stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
}

// Every tab page on the way up from the control comes to the front.
void bring_forward(QWidget* control)
{
    for (QWidget* w = control; w; w = w->parentWidget())
        if (QTabWidget* tabs = tabs_of_page(w)) tabs->setCurrentWidget(w);
}

// Shown once the tab pages that hold it are in front: nothing on the way up was
// hidden on purpose (a stacked page behind another, a hidden control).
bool reachable(QWidget* control)
{
    for (QWidget* w = control; w && !w->isWindow(); w = w->parentWidget())
        if (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide) && !tabs_of_page(w)) return false;
    return true;
}

}  // namespace

bool press_key_on(QWidget* control, const ReturnKey& key)
{
    QWidget* window = control->window();
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window)) {
        ADD_FAILURE() << "the window did not become active";
        return false;
    }
    bring_forward(control);
    control->setFocus(Qt::TabFocusReason);
    QWidget* focused = QApplication::focusWidget();
    QWidget* expected = control->focusProxy() ? control->focusProxy() : control;
    if (focused != expected) {
        ADD_FAILURE() << "no focus on " << control->objectName().toStdString();
        return false;
    }
    QTest::keyClick(focused, key.key, key.modifiers);
    return true;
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
            !reachable(target))
            return;
        if (std::find(fields.begin(), fields.end(), target) == fields.end()) fields.push_back(target);
    };
    for (QLineEdit* edit : window->findChildren<QLineEdit*>()) add(edit);
    for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>()) add(view);
    return fields;
}

}  // namespace halvora::test
