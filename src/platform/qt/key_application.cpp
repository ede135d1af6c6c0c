/*
 * Builds the application object with both shared key filters installed, and wraps each delivered
 * event in a hearing by the held-key filter around Qt's own dispatch.
 */
#include "platform/qt/key_application.h"

#include "platform/qt/button_return_keys.h"
#include "platform/qt/held_keys.h"

TKeyApplication::TKeyApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    auto* held_keys = new THeldKeys(this);
    // The filter installed last sees each event first.
    installEventFilter(new TButtonReturnKeys(this));
    installEventFilter(held_keys);
    // Set only after both filters are installed.
    held_keys_ = held_keys;
}

bool TKeyApplication::notify(QObject* receiver, QEvent* event)
{
    // Null while the base constructor and the filter installs run, so events then pass without a
    // hearing.
    if (!held_keys_) return QApplication::notify(receiver, event);
    const THeldKeys::Hearing hearing(*held_keys_, receiver, event);
    return QApplication::notify(receiver, event);
}
