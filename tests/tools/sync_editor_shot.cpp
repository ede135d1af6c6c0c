// sync_editor_shot OUT_DIR JOB_ID: draws every tab of the synchronisation job
// editor (editing job JOB_ID, its source server's tree read) on the data folder
// that ALLUSERSPROFILE names, and saves them as PNG files in OUT_DIR. Used by
// scripts/screenshot.sh, under Xvfb. Message boxes are printed, not shown.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "manager/base/tdm.h"
#include "manager/editors/sync_editor.h"
#include "manager/editors/widget_sync.h"
#include "shot_support.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: sync_editor_shot OUT_DIR JOB_ID\n");
        return 2;
    }
    QApplication app(argc, argv);
    const QDir out(QString::fromLocal8Bit(argv[1]));
    halvora::shot::print_messages();
    Tdm module;

    Tfsyncedit editor(std::atoi(argv[2]), false);
    editor.findChild<QTimer*>("loadtimer")->setInterval(0);
    editor.show();
    QElapsedTimer waited;
    waited.start();
    while ((editor.Loading() || editor.SyncPanel()->Busy()) && waited.elapsed() < 20000) app.processEvents();
    return halvora::shot::save_tabs(app, editor, out, "sync-editor") ? 0 : 1;
}
