// page_shots OUT_DIR [BACKUP_FILE...]: opens the manager's main window on the data
// folder of $ALLUSERSPROFILE and saves a PNG of the ribbon's Links sheet, of the
// Job Report, Manage Backup and Import Backup pages (each with something chosen
// in it) and of their dialogs, then of every page in a window of 800 x 600. The backup files are listed on the
// import page. Used by scripts/screenshot.sh.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPixmap>
#include <QTabWidget>
#include <QThread>
#include <QTreeWidget>
#include <cstdio>

#include "manager/base/import_backup.h"
#include "manager/base/manager_ini.h"
#include "manager/base/tdm.h"
#include "manager/editors/check_list_view.h"
#include "manager/editors/check_tree_view.h"
#include "manager/shell/change_backup_info.h"
#include "manager/shell/delete_backup.h"
#include "manager/shell/fmain.h"
#include "manager/shell/import_page.h"
#include "manager/shell/jobreport_page.h"
#include "manager/shell/jobreport_settings.h"
#include "manager/shell/managebackup_page.h"
#include "manager/shell/manager_pages.h"
#include "manager/shell/rename_backup.h"

namespace {

QString out_dir;
int failures = 0;

void settle(int ms = 300)
{
    for (int waited = 0; waited < ms; waited += 20) {
        QApplication::processEvents();
        QThread::msleep(20);
    }
}

void save(QWidget* widget, const QString& name)
{
    widget->show();
    widget->raise();
    settle();
    const QString path = QDir(out_dir).filePath(name + ".png");
    if (!widget->grab().save(path, "PNG")) {
        std::fprintf(stderr, "page_shots: cannot write %s\n", qPrintable(path));
        ++failures;
        return;
    }
    std::printf("%s: %dx%d\n", qPrintable(path), widget->width(), widget->height());
}

// The first node in display order whose caption is `text`, with its parents opened.
QTreeWidgetItem* open_node(QTreeWidget* tree, const QString& text)
{
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    if (found.isEmpty()) return nullptr;
    for (QTreeWidgetItem* p = found.first()->parent(); p; p = p->parent()) p->setExpanded(true);
    tree->setCurrentItem(found.first());
    return found.first();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: page_shots OUT_DIR [BACKUP_FILE...]\n");
        return 2;
    }
    QApplication app(argc, argv);
    out_dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out_dir);
    register_manager_pages();
    Tdm module;
    Tfmain window;
    window.resize(1100, 700);
    window.show();
    settle();

    // The ribbon's "Links" sheet in front; the next page brings its own sheet back.
    window.findChild<QTabWidget*>("pctoolbar")->setCurrentWidget(window.findChild<QWidget*>("sTabSheet3"));
    save(&window, "ribbon-links");

    window.ShowPage(kJobReportPage);
    auto* tvlog = fjobreport->findChild<QTreeWidget*>("tvlog");
    if (QTreeWidgetItem* all = open_node(tvlog, "All Jobs")) all->setSelected(true);
    auto* lvdata = fjobreport->findChild<QTreeWidget*>("lvdata");
    if (lvdata->topLevelItemCount() > 0) lvdata->topLevelItem(0)->setSelected(true);
    save(&window, "job-report-page");
    Tfjobreportsettings settings(report_settings_path(), &window);
    save(&settings, "job-report-settings");
    settings.close();

    window.ShowPage(kManageBackupPage);
    TCheckTreeView* tv = fmanagebackup->Tree();
    // Opening a node makes it the current one: every node first, then the choice.
    tv->expandAll();
    for (int i = 0; i < tv->NodeCount(); ++i) {
        if (backup_node_data(tv->NodeAt(i))) {
            tv->setCurrentItem(tv->NodeAt(i));
            fmanagebackup->ListNodeBackups(tv->NodeAt(i));
            break;
        }
    }
    if (fmanagebackup->List()->topLevelItemCount() > 0) {
        SetStateIndex(fmanagebackup->List()->topLevelItem(0), csChecked);
        fmanagebackup->List()->setCurrentItem(fmanagebackup->List()->topLevelItem(0));
    }
    save(&window, "manage-backup-page");
    const QString first = fmanagebackup->List()->topLevelItemCount() > 0
                              ? fmanagebackup->List()->topLevelItem(0)->text(0)
                              : QString("/backups/example.sql");
    Tfrename_backup rename(first, &window);
    save(&rename, "rename-backup");
    rename.close();
    Tfdelete_backup remove({first.toStdString()}, &window);
    save(&remove, "delete-backup");
    remove.close();

    window.ShowPage(kImportBackupPage);
    for (int i = 2; i < argc; ++i) fimportbackup->AddBackupFile(argv[i]);
    if (fimportbackup->ItemCount() > 0) fimportbackup->Item(0)->setCheckState(0, Qt::Checked);
    save(&window, "import-backup-page");
    TBackupInfo info = fimportbackup->ItemCount() > 0 ? fimportbackup->Item(fimportbackup->ItemCount() - 1)->info
                                                      : make_backup_info("/backups/unnamed.7z");
    Tfchangebackupinfo correct(info, &window);
    save(&correct, "correct-backup-info");
    correct.close();

    // Every page in the window's first size: none may make the window wider.
    window.resize(800, 600);
    const char* const names[kPageCount] = {"backup",        "restore",       "synchronize", "job-report",
                                           "manage-backup", "import-backup", "mysql-server"};
    for (int page = 0; page < kPageCount; ++page) {
        window.ShowPage(page);
        save(&window, QString("800-%1-page").arg(names[page]));
    }
    return failures == 0 ? 0 : 1;
}
