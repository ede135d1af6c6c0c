// How long the Manage Backup page takes to open on a large catalogue: 200,000
// backup rows (150,000 database backups of 1,000 databases on 10 servers, 50,000
// table backups of 5,000 tables), one in ten of a failed run. Prints the time
// from creating the page to its tree's first paint, and the time to list the
// largest database node. Usage: managebackup_bench [rows]
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTreeWidgetItem>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "manager/base/tdm.h"
#include "manager/editors/check_list_view.h"
#include "manager/editors/check_tree_view.h"
#include "manager/shell/managebackup_page.h"

namespace {

class FirstPaint : public QObject {
public:
    qint64 at = -1;
    const QElapsedTimer* clock = nullptr;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && at < 0) at = clock->elapsed();
        return false;
    }
};

void fill_catalogue(int rows)
{
    dm->exec_sql("begin");
    const int table_rows = rows / 4;
    for (int i = 0; i < rows; ++i) {
        const bool table_level = i < table_rows;
        const int server = table_level ? i % 5 : i % 10;
        const int database = table_level ? (i / 5) % 20 : (i / 10) % 100;
        const std::string table = table_level ? "t" + std::to_string((i / 100) % 50) : "";
        char created[32];
        std::snprintf(created, sizeof created, "2024-%02d-%02d %02d:%02d:00", 1 + i % 12, 1 + i % 28, i % 24, i % 60);
        dm->exec_sql("insert into tblbackups (jobid, jobname, backuplevel, jobtype, servername, dbname, tablename, "
                     "backupname, creationtime, backup_format, isok) values (1, 'bench', ?, 0, ?, ?, ?, ?, ?, 1, ?)",
                     {table_level ? 1 : 0, "server" + std::to_string(server), "db" + std::to_string(database), table,
                      "/backups/" + std::to_string(i) + ".sql", std::string(created), i % 10 == 0 ? 0 : 1});
    }
    dm->exec_sql("commit");
}

}  // namespace

int main(int argc, char** argv)
{
    const int rows = argc > 1 ? std::atoi(argv[1]) : 200000;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::string profile = std::filesystem::temp_directory_path() /
                                ("managebackup_bench." + std::to_string(getpid()));
    std::filesystem::create_directories(profile);
    setenv("ALLUSERSPROFILE", profile.c_str(), 1);
    QApplication app(argc, argv);
    int status = 0;
    {
        Tdm module;
        QElapsedTimer clock;
        clock.start();
        fill_catalogue(rows);
        std::printf("catalogue: %d backup rows written in %.2f s\n", rows, clock.elapsed() / 1000.0);

        FirstPaint paint;
        paint.clock = &clock;
        clock.restart();
        Tfmanagebackup page;
        const qint64 built = clock.elapsed();
        page.Tree()->viewport()->installEventFilter(&paint);
        page.resize(1000, 700);
        page.show();
        while (paint.at < 0 && clock.elapsed() < 60000) app.processEvents(QEventLoop::AllEvents, 50);
        std::printf("page: tree of %d nodes built in %lld ms, first paint after %lld ms\n", page.Tree()->NodeCount(),
                    static_cast<long long>(built), static_cast<long long>(paint.at));
        status = paint.at >= 0 && paint.at < 1000 ? 0 : 1;

        // The largest database node: db0 of server0 under "Database Level".
        QTreeWidgetItem* largest = page.Tree()->topLevelItem(0)->child(0)->child(0)->child(0);
        clock.restart();
        page.ListNodeBackups(largest);
        std::printf("list: %d backups of %s listed in %lld ms\n", page.List()->topLevelItemCount(),
                    largest->text(0).toStdString().c_str(), static_cast<long long>(clock.elapsed()));
    }
    std::filesystem::remove_all(profile);
    return status;
}
