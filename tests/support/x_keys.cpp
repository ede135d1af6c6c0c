#include "support/x_keys.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <xcb/xcb.h>

namespace halvora::test {

namespace {

xcb_keysym_t keysym(Qt::Key key)
{
    switch (key) {
    case Qt::Key_Return: return 0xff0d;
    case Qt::Key_Enter: return 0xff8d;  // of the keypad
    case Qt::Key_Space: return 0x20;
    case Qt::Key_Down: return 0xff54;
    default: break;
    }
    // A character of the keyboard's first level: a small letter, a digit, "." or "-".
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return xcb_keysym_t('a' + (key - Qt::Key_A));
    if (key > 0x20 && key < 0x7f) return xcb_keysym_t(key);
    return 0;
}

// A window of this process that nothing shows or closes: the server reports a
// change of one of its properties to this process behind every event sent
// before it. Each mark is a property of its own.
class Marks : public QAbstractNativeEventFilter {
public:
    static Marks& instance()
    {
        static Marks* marks = new Marks;  // lives as long as the application
        return *marks;
    }

    xcb_window_t window() const { return xcb_window_t(window_.winId()); }
    bool seen(xcb_atom_t mark) const { return seen_.count(mark) != 0; }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
        const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (change->window != window()) return false;
        seen_.insert(change->atom);
        return true;
    }

private:
    Marks()
    {
        window_.setAttribute(Qt::WA_NativeWindow);
        (void)window_.winId();
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    QWidget window_;
    std::set<xcb_atom_t> seen_;
};

}  // namespace

struct XKeys::Connection {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    quint64 time = 0;           // the test's time of the last event
    xcb_timestamp_t stamp = 0;  // and the server's
    xcb_window_t focused = 0;

    ~Connection()
    {
        if (c) xcb_disconnect(c);
    }

    // The server's time now: the time stamp of a property change on the root.
    xcb_timestamp_t now()
    {
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
        xcb_change_property(c, XCB_PROP_MODE_APPEND, root, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
        xcb_flush(c);
        xcb_timestamp_t time = 0;
        while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
            const bool property = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
            if (property) time = reinterpret_cast<xcb_property_notify_event_t*>(event)->time;
            std::free(event);
            if (property) break;
        }
        const uint32_t none = 0;
        xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &none);
        return time;
    }

    std::map<xcb_keysym_t, xcb_keycode_t> keycodes;

    xcb_keycode_t keycode(Qt::Key key)
    {
        const auto known = keycodes.find(keysym(key));
        if (known != keycodes.end()) return known->second;
        const xcb_setup_t* setup = xcb_get_setup(c);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
            c, xcb_get_keyboard_mapping(c, setup->min_keycode, count), nullptr);
        if (!map) return 0;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
        xcb_keycode_t found = 0;
        for (int i = 0; i < count && !found; ++i)
            if (syms[i * map->keysyms_per_keycode] == keysym(key)) found = xcb_keycode_t(setup->min_keycode + i);
        std::free(map);
        keycodes[keysym(key)] = found;
        return found;
    }
};

XKeys::XKeys() : x_(std::make_unique<Connection>())
{
    x_->c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x_->c)) {
        xcb_disconnect(x_->c);
        x_->c = nullptr;
        return;
    }
    x_->root = xcb_setup_roots_iterator(xcb_get_setup(x_->c)).data->root;
}

XKeys::~XKeys() = default;

bool XKeys::connected() const { return x_->c != nullptr; }

void XKeys::focus(QWidget* window)
{
    if (!x_->c) return;
    xcb_set_input_focus(x_->c, XCB_INPUT_FOCUS_POINTER_ROOT, xcb_window_t(window->winId()), XCB_CURRENT_TIME);
    xcb_flush(x_->c);
}

quint32 XKeys::mark()
{
    if (!x_->c) return 0;
    static int count = 0;
    const std::string name = "HALVORA_TEST_MARK_" + std::to_string(++count);
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        x_->c, xcb_intern_atom(x_->c, 0, uint16_t(name.size()), name.c_str()), nullptr);
    if (!atom) return 0;
    const xcb_atom_t mark = atom->atom;
    std::free(atom);
    xcb_change_property(x_->c, XCB_PROP_MODE_REPLACE, Marks::instance().window(), mark, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(x_->c);
    return mark;
}

bool XKeys::delivered(quint32 mark) { return mark != 0 && Marks::instance().seen(mark); }

bool XKeys::wait_until_delivered(int limit_ms)
{
    const quint32 sent = mark();
    if (!QTest::qWaitFor([sent] { return delivered(sent); }, limit_ms)) return false;
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return true;
}

void XKeys::send(QWidget* window, bool press, Qt::Key key, quint64 time, bool flush, bool focus)
{
    if (!x_->c) return;
    if (focus) x_->focused = xcb_window_t(window->winId());
    const xcb_window_t target = x_->focused;
    if (focus) xcb_set_input_focus(x_->c, XCB_INPUT_FOCUS_POINTER_ROOT, target, XCB_CURRENT_TIME);
    // The server's time when the test's moves on: Qt takes its time from the
    // events and asks for the focus with it, which the server refuses with a
    // time it has not reached or one before the last change of the focus.
    if (x_->stamp == 0 || time != x_->time) {
        x_->stamp = x_->now();
        x_->time = time;
    }
    xcb_key_press_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = press ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
    event.detail = x_->keycode(key);
    event.time = x_->stamp;
    event.root = x_->root;
    event.event = target;
    event.same_screen = 1;
    xcb_send_event(x_->c, 0, target, press ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                   reinterpret_cast<const char*>(&event));
    if (flush) xcb_flush(x_->c);
}

}  // namespace halvora::test
