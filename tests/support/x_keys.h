#pragma once
// Key events through a real X server, as its auto-repeat delivers them to a
// window of this process: for the window tests that run on an X display
// (QT_QPA_PLATFORM=xcb). A connection of its own sends each event to the window
// with the time stamp the test gives, and moves the keyboard focus there first,
// as a window manager does for a dialog that opens.
#include <Qt>
#include <QtGlobal>
#include <memory>

class QWidget;

namespace halvora::test {

class XKeys {
public:
    XKeys();  // on $DISPLAY
    ~XKeys();
    XKeys(const XKeys&) = delete;
    XKeys& operator=(const XKeys&) = delete;

    bool connected() const;
    // A press or release of the key on the window, at `time` (a test's own
    // clock: events of one time get one time stamp of the server's, taken when
    // the first of them is sent); out at once when `flush`. Without
    // `focus`, to the window of the event before, wherever the focus is now.
    // The key is Return, Enter, Space, Down, or a character of the keyboard's
    // first level (a small letter by Qt::Key_A to Qt::Key_Z, a digit, "." or "-").
    void send(QWidget* window, bool press, Qt::Key key, quint64 time, bool flush = true, bool focus = true);

    // Gives the window the keyboard, as a window manager does for a window that
    // asks for it.
    void focus(QWidget* window);

    // On a loaded desktop what was sent may come in long after. `mark` asks the
    // server to report back behind every event sent before; `delivered` tells
    // once this process has read that far (the key events read by then still
    // wait in the window system's queue until the event loop turns).
    quint32 mark();
    static bool delivered(quint32 mark);
    // The two at once: returns once what was sent has come in and been handed
    // on; false when it did not come within the limit.
    bool wait_until_delivered(int limit_ms = 20000);

private:
    struct Connection;
    std::unique_ptr<Connection> x_;
};

}  // namespace halvora::test
