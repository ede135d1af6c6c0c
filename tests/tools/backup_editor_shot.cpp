// backup_editor_shot OUT_DIR JOB_ID: draws the backup page and every tab of the
// backup job editor (editing job JOB_ID) on the data folder that ALLUSERSPROFILE
// names, and saves them as PNG files in OUT_DIR. Used by scripts/screenshot.sh,
// under Xvfb. Message boxes are printed, not shown.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "manager/base/tdm.h"
#include "manager/editors/backup_editor.h"
#include "manager/editors/backup_page.h"
#include "manager/editors/widget_mysqldbs.h"
#include "shot_support.h"

using halvora::shot::save;
using halvora::shot::settle;

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: backup_editor_shot OUT_DIR JOB_ID\n");
        return 2;
    }
    QApplication app(argc, argv);
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const int jobid = std::atoi(argv[2]);
    halvora::shot::print_messages();
    Tdm module;
    bool ok = true;

    Tfbackupman page;
    page.resize(1000, 560);
    page.show();
    settle(app, 500);
    ok &= save(page, out.filePath("backup-page.png"));

    Tfbackupedit editor(jobid, false);
    editor.findChild<QTimer*>("loadtimer")->setInterval(0);
    editor.show();
    auto* databases = editor.findChild<TWidgetMySQLDB*>("widgetmysqldb");
    QElapsedTimer waited;
    waited.start();
    while ((!editor.JobLoaded() || databases->Busy()) && waited.elapsed() < 20000) app.processEvents();
    ok &= halvora::shot::save_tabs(app, editor, out, "backup-editor");
    return ok ? 0 : 1;
}
