#pragma once
// A held key acts once, and only in the window where its press began. A desktop
// repeats a held key as more presses; when the first press opened a box, an
// editor or a file dialog, those repeats would press its default button, or the
// OK of the field that has the focus. This application-wide filter:
// - lets the repeats of Return, Enter and Space through only where they type
//   (Space in a text field, Return in a multi-line one), never where they press;
// - keeps every event of a key (repeats and its release) out of any window but
//   the one its press began in, until the key is released and pressed again.
// X11 sends each repeat as a release and a press with one time stamp, and Qt
// marks such a pair as repeated only when the press is already queued: a press
// with the time stamp of the key's last release continues that hold.
#include <QHash>
#include <QObject>
#include <QPointer>

class QApplication;
class QKeyEvent;
class QWidget;

class THeldKeys : public QObject {
public:
    explicit THeldKeys(QObject* parent = nullptr) : QObject(parent) {}
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Hold {
        QPointer<QWidget> window;  // where the press began; null once that window is gone
        bool began = false;        // a press of the key was seen
        quint64 released_at = 0;   // time stamp of its last release
    };

    // True when the event must not reach `widget`.
    bool Swallow(QWidget* widget, const QKeyEvent* event);

    QHash<qint64, Hold> holds_;  // by physical key where the platform names it
};

// Installs the key filters that every program's windows share, owned by the
// application: this one first, then the Return filter of button_return_keys.h.
void install_key_filters(QApplication& app);
