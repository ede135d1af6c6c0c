#include "support/button_keys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "platform/qt/dialog_seam.h"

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

bool press_key_on(QWidget* control, const KeyStroke& key)
{
    if (!tab_into(control)) return false;
    QTest::keyClick(QApplication::focusWidget(), key.key, key.modifiers);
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

struct Hold {
    KeyStroke key;
    bool x11 = false;
    QPointer<QWidget> home;  // the control's window
    quint64 time = 0;        // of the X11 events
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

    void send(QEvent::Type type, bool repeat)
    {
        QWidget* window = keyboard();
        if (!window) return;
        if (!x11) {
            qt_handleKeyEvent(window->windowHandle(), type, key.key, key.modifiers, key_text(key.key), repeat);
            return;
        }
        QWidget* focus = window->focusWidget() ? window->focusWidget() : window;
        QKeyEvent event(type, key.key, key.modifiers, key_text(key.key), repeat);
        event.setTimestamp(time);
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

}  // namespace

HeldKey hold_key(QWidget* control, const KeyStroke& key, Repeats style, const std::function<void()>& then, int repeats)
{
    if (!tab_into(control)) return {};
    const DialogHandler scripted = set_dialog_handler({});
    auto hold = std::make_shared<Hold>();
    ShownDialogs shown(hold->result.shown);
    hold->key = key;
    hold->x11 = style == Repeats::X11Pairs;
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
        h->steps.push_back([h, i, marked] {
            h->time += i == 0 ? 500 : 40;
            h->send(QEvent::KeyRelease, marked);
        });
        h->steps.push_back([h, marked] { h->send(QEvent::KeyPress, marked); });
    }
    h->steps.push_back([h] {
        h->time += 40;
        h->send(QEvent::KeyRelease, false);
    });
    h->steps.push_back([h, then] {
        for (QWidget* w : open_modals()) h->result.open_after.append(dialog_id(w));
        // The window a release opened may not have the keyboard yet.
        if (QPointer<QWidget> modal = QApplication::activeModalWidget())
            QTest::qWaitFor([modal] { return !modal || (modal->isActiveWindow() && modal->focusWidget()); });
        if (then) then();
        for (int i = 0; i < 10 && QApplication::activeModalWidget(); ++i) {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        }
        h->done = true;
    });
    QTimer::singleShot(10, [hold] { run_step(hold, 0); });
    h->send(QEvent::KeyPress, false);
    if (!QTest::qWaitFor([h] { return h->done; }, 20000)) ADD_FAILURE() << "the held key never ended";
    set_dialog_handler(scripted);
    return hold->result;
}

}  // namespace halvora::test
