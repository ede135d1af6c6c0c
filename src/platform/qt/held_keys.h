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
// with the time stamp of the key's last release continues that hold. A key
// typed again at once (by a typing tool, or a quick hand on a busy server) can
// come the same way: in the window where it began it still types, as a repeat
// does; only what would press is held back.
//
// With an assistive tool attached, the desktop's accessibility bridge takes
// every key event before any filter and delivers a copy later, without its time
// stamp. So the application (key_application.h) lets this filter hear each key
// event as the platform sends it, with its time stamp and before the bridge:
// whether a press begins a hold is judged there, and the judgement follows the
// event, or its copy, to the widget.
//
// Qt sends a key to the window it last saw get the focus, and drops it unheard
// there when a modal window blocks that one: the release of a pair whose press
// opened a box can be lost that way while the box takes the focus. So the X
// server's own order of presses and releases is noted as Qt reads it from the
// server, ahead of handing the events on: a press right after a release of the
// same key and time stamp, with no other key between, is the second half of a
// pair; where the server's word is known it decides.
#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <deque>
#include <vector>

class QKeyEvent;
class QWidget;
class QWindow;

class THeldKeys : public QObject, private QAbstractNativeEventFilter {
public:
    explicit THeldKeys(QObject* parent = nullptr);
    ~THeldKeys() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The application's hand-over of every event, before any filter sees it.
    // Hearing (while it lives) marks a key event the platform sends to a window
    // or that comes back there from the bridge.
    class Hearing {
    public:
        Hearing(THeldKeys& keys, QObject* receiver, QEvent* event);
        ~Hearing();
        Hearing(const Hearing&) = delete;
        Hearing& operator=(const Hearing&) = delete;

    private:
        THeldKeys* keys_ = nullptr;
        const QEvent* event_ = nullptr;
    };

private:
    struct Hold {
        QPointer<QWidget> window;  // where the press began; null once that window is gone
        bool began = false;        // a press of the key was seen
        quint64 released_at = 0;   // time stamp of its last release

        // As the X server sent the key: its presses that no press heard here has
        // taken yet, in its order, each with whether it came as the second half
        // of a pair. Many presses of one key can share a time stamp (one typed
        // again at once), so each press heard takes its own from the front.
        struct ServerPress {
            quint64 time = 0;
            bool pair = false;
        };
        std::deque<ServerPress> server_presses;

        // Whether a press continues the hold rather than beginning one; a release
        // is noted for the X11 pair that may follow.
        bool continues(const QKeyEvent* event) const;
        void note(const QKeyEvent* event);
        void note_server_press(quint64 time, bool pair);
        // A press heard takes its place in the server's order; those before it
        // were never heard (Qt dropped them at a blocked window).
        void take_server_press(quint64 time);
        // The first of the server's presses at `time` not yet taken, or the end.
        std::deque<ServerPress>::const_iterator server_press_at(quint64 time) const;
    };

    // A key event the platform sent to a window, until it (or its copy) reaches
    // the window past every filter.
    struct Sent {
        quint64 number = 0;
        QPointer<QWindow> window;
        int type = 0;
        bool marked = false;  // marked as repeated
        bool repeat = false;  // continues a hold
    };

    // A key event on its way from a window to its widgets.
    struct Delivery {
        const QKeyEvent* event = nullptr;
        bool repeat = false;
    };

    // Sees the events that reach a window past every application filter.
    class Arrivals : public QObject {
    public:
        explicit Arrivals(THeldKeys& keys) : QObject(&keys), keys_(keys) {}
        bool eventFilter(QObject* watched, QEvent* event) override;

    private:
        THeldKeys& keys_;
    };

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;
    void hear(QWindow* window, const QKeyEvent* event);
    void arrive(QWindow* window, const QKeyEvent* event);
    void delivered(const QEvent* event);
    // The delivery the event belongs to when it came through a window: how the
    // hold judged it there.
    const Delivery* delivering(const QKeyEvent* event) const;

    // True when the event must not reach `widget`.
    bool swallow(QWidget* widget, const QKeyEvent* event);

    QHash<qint64, Hold> holds_;  // by physical key where the platform names it
    QHash<qint64, std::deque<Sent>> sent_;
    std::vector<std::pair<const QEvent*, quint64>> hearing_;  // sent events being handed over, innermost last
    std::vector<Delivery> deliveries_;                        // innermost last
    quint64 sent_count_ = 0;
    // The X server's last key event when it was a release: the key and its time.
    std::pair<qint64, quint64> server_release_{0, 0};
    Arrivals* arrivals_;
};
