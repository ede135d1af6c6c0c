#pragma once
// What the editor pictures of scripts/screenshot.sh share: message boxes printed
// instead of shown, letting the window settle, saving it as a PNG file, and each
// tab of an editor in turn.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTabWidget>
#include <cstdio>
#include <string>

#include "catalog/catalog_error_sink.h"
#include "platform/qt/dialog_seam.h"

namespace halvora::shot {

// Every message box, catalogue errors included, goes to the standard output.
inline void print_messages()
{
    set_dialog_handler([](const DialogRequest& request) {
        std::printf("message: %s\n", qPrintable(request.text));
        return DialogAnswer{DialogButton::Ok, {}};
    });
    set_catalog_error_sink([](const std::string& text) { show_message(QString::fromStdString(text)); });
}

inline void settle(QApplication& app, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) app.processEvents(QEventLoop::AllEvents, 20);
}

inline bool save(QWidget& widget, const QString& path)
{
    const bool saved = widget.grab().save(path, "PNG");
    std::printf("%s: %dx%d%s\n", qPrintable(path), widget.width(), widget.height(), saved ? "" : " (not saved)");
    return saved;
}

// "<prefix>-<n>-<caption>.png" for every tab of the editor's page control "pc".
inline bool save_tabs(QApplication& app, QWidget& editor, const QDir& out, const QString& prefix)
{
    bool ok = true;
    auto* tabs = editor.findChild<QTabWidget*>("pc");
    for (int i = 0; tabs && i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        settle(app, 300);
        const QString name = tabs->tabText(i).toLower().remove(' ').remove('/').remove('&');
        ok &= save(editor, out.filePath(QString("%1-%2-%3.png").arg(prefix).arg(i + 1).arg(name)));
    }
    return ok && tabs;
}

}  // namespace halvora::shot
