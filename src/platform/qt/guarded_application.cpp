/*
 * Wraps each event delivery in a try block, so an escaping exception is shown as an error box and
 * the event counts as unhandled.
 */
#include "platform/qt/guarded_application.h"

#include "platform/qt/dialog_seam.h"

#include <exception>

TGuardedApplication::TGuardedApplication(int& argc, char** argv) : TKeyApplication(argc, argv) {}

bool TGuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return TKeyApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowException(e.what());
    } catch (...) {
        ShowException(nullptr);
    }
    return false;
}

void TGuardedApplication::ShowException(const char* what)
{
    // A null or empty message is shown as an unknown exception.
    const QString text = what && *what ? QString::fromUtf8(what) : QStringLiteral("Unknown exception.");
    show_error(activeWindow(), text);
}
