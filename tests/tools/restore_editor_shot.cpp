// restore_editor_shot OUT_DIR JOB_ID: draws the restore page and every tab of the
// restore job editor (editing job JOB_ID) on the data folder that ALLUSERSPROFILE
// names, and saves them as PNG files in OUT_DIR. Used by scripts/screenshot.sh,
// under Xvfb. Message boxes are printed, not shown.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTabWidget>
#include <cstdio>
#include <cstdlib>

#include "catalog/catalog_error_sink.h"
#include "manager/base/tdm.h"
#include "manager/editors/restore_editor.h"
#include "manager/editors/restore_page.h"
#include "platform/qt/dialog_seam.h"

namespace {

void settle(QApplication& app, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) app.processEvents(QEventLoop::AllEvents, 20);
}

bool save(QWidget& widget, const QString& path)
{
    const bool saved = widget.grab().save(path, "PNG");
    std::printf("%s: %dx%d%s\n", qPrintable(path), widget.width(), widget.height(), saved ? "" : " (not saved)");
    return saved;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: restore_editor_shot OUT_DIR JOB_ID\n");
        return 2;
    }
    QApplication app(argc, argv);
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const int jobid = std::atoi(argv[2]);
    set_dialog_handler([](const DialogRequest& request) {
        std::printf("message: %s\n", qPrintable(request.text));
        return DialogAnswer{QMessageBox::Ok, {}};
    });
    set_catalog_error_sink([](const std::string& text) { show_message(QString::fromStdString(text)); });
    Tdm module;
    bool ok = true;

    Tfrestoreman page;
    page.resize(1000, 560);
    page.show();
    settle(app, 500);
    ok &= save(page, out.filePath("restore-page.png"));

    Tfrestoreedit editor(jobid, false);
    editor.show();
    auto* tabs = editor.findChild<QTabWidget*>("pc");
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        settle(app, 300);
        const QString name = tabs->tabText(i).toLower().remove(' ').remove('/');
        ok &= save(editor, out.filePath(QString("restore-editor-%1-%2.png").arg(i + 1).arg(name)));
    }
    return ok ? 0 : 1;
}
