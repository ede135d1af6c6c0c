/*
 * Watches Qt's log for the X11 plugin's broken-connection warning and runs the callback once,
 * while passing every message on to the previous handler.
 */
#include "platform/qt/display_loss.h"

#include <QString>
#include <QtGlobal>
#include <atomic>

namespace {

QtMessageHandler g_previous = nullptr;
std::function<void()> g_on_loss;
std::atomic<bool> g_lost{false};

void watch_messages(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (g_previous != nullptr) g_previous(type, context, text);
    // The xcb plugin's own text: it has no other sign before its exit.
    if (text.startsWith(QLatin1String("The X11 connection broke")) && g_on_loss && !g_lost.exchange(true)) g_on_loss();
}

}  // namespace

void install_display_loss_handler(std::function<void()> on_loss)
{
    g_on_loss = std::move(on_loss);
    QtMessageHandler previous = qInstallMessageHandler(watch_messages);
    // Leaving out its own function keeps a second install from chaining the watcher to itself.
    if (previous != watch_messages) g_previous = previous;
}
