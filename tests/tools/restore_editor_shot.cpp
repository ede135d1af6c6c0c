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

#include "manager/base/tdm.h"
#include "manager/editors/restore_editor.h"
#include "manager/editors/restore_page.h"
#include "shot_support.h"

using halvora::shot::save;
using halvora::shot::settle;

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: restore_editor_shot OUT_DIR JOB_ID\n");
        return 2;
    }
    QApplication app(argc, argv);
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const int jobid = std::atoi(argv[2]);
    halvora::shot::print_messages();
    Tdm module;
    bool ok = true;

    Tfrestoreman page;
    page.resize(1000, 560);
    page.show();
    settle(app, 500);
    ok &= save(page, out.filePath("restore-page.png"));

    Tfrestoreedit editor(jobid, false);
    editor.show();
    ok &= halvora::shot::save_tabs(app, editor, out, "restore-editor");
    return ok ? 0 : 1;
}
