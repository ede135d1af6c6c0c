// Time from opening the backup page to its first paint, on a catalogue of many
// backup jobs with a report each (a throwaway data folder below /tmp), and the time
// of a Refresh. Usage: job_page_bench [JOBS] (default 10000). Build it in a release
// tree: cmake --build build/release --target job_page_bench
#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "catalog/catalog_error_sink.h"
#include "manager/base/tdm.h"
#include "manager/editors/backup_page.h"
#include "platform/data_folder.h"
#include "platform/datetime.h"

namespace {

// Notes the first paint of the list.
class PaintWatch : public QObject {
public:
    // Set by eventFilter when any Paint event reaches the watched viewport; main polls it to end
    // its wait, and nothing resets it.
    bool painted = false;

protected:
    // Only observes: it hands every event on to the base filter's answer, so the paint still
    // reaches the viewport.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) painted = true;
        return QObject::eventFilter(watched, event);
    }
};

// Writes `jobs` tbljob rows, one tbljobreport row per job and a 40-line report file per job, all
// between one BEGIN and COMMIT.
void fill_catalog(Tdm& module, int jobs)
{
    const std::string reports = get_shared_data_path(std::string(kDataSubPath) + "/Reports");
    module.exec_sql("BEGIN");
    for (int i = 1; i <= jobs; ++i) {
        const std::string name = "Nightly backup " + std::to_string(i);
        // Jobs are an hour apart from the start of 2024: i / 24.0 of a day, so job 48 falls two
        // days in.
        const std::string when = DateTimeText(EncodeDate(2024, 1, 1) + i / 24.0);
        // Rows vary by index: the server name cycles over 7 values, every fifth job has isexclude
        // 1, lastrunstate cycles 0 to 3, and a job whose index divides by 3 gets "Paused" instead
        // of a next run date.
        module.exec_sql(
            "insert into tbljob (jobname, jobtype, servername, databases, filters, isexclude, usefilter, backuppath, "
            "lastruntime, lastrunstate, nextruntime, backup_format, defcharset, backupoptions, namerule, schedule) "
            "values (?, 0, ?, ?, '', ?, 0, ?, ?, ?, ?, 3, '<Default>', '17412 8 4096', "
            "'0[server]_[database]_[table]_[datetime]', '<schedule/>')",
            {name, "server " + std::to_string(i % 7), "shop\r\ncrm[customers,orders]\r\nlogs\r\n", i % 5 == 0 ? 1 : 0,
             "/srv/backup/" + std::to_string(i), when, i % 4, i % 3 ? DateTimeText(EncodeDate(2025, 1, 1)) : "Paused"});
        const std::string file = "Backup_" + std::to_string(i) + ".log";
        module.exec_sql("insert into tbljobreport (jobid, jobname, filename, jobtype, creation_time, jobstate) "
                        "values (?, ?, ?, 0, ?, ?)",
                        {i, name, file, when, i % 4});
        // The file takes the same name as the report row's filename column; each of its lines
        // starts with a digit 0, 1 or 2 (line % 3).
        std::ofstream out(reports + file, std::ios::binary);
        for (int line = 0; line < 40; ++line)
            out << (line % 3) << " [" << when << "] : Backup of `shop`.`table" << line << "` ... done\r\n";
    }
    module.exec_sql("COMMIT");
}

}  // namespace

int main(int argc, char** argv)
{
    const int jobs = argc > 1 ? std::atoi(argv[1]) : 10000;
    // The last argument 0 keeps any QT_QPA_PLATFORM already set; offscreen applies only when it is
    // unset.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array.
    char folder[] = "/tmp/halvora-page-bench.XXXXXX";
    if (!mkdtemp(folder)) return 1;
    // Set before the catalogue module is created, so the data folder of this run lies below the
    // temporary folder.
    setenv("ALLUSERSPROFILE", folder, 1);
    int result = 0;
    {
        // The inner scope destroys the page, the module and the application before remove_all
        // deletes their folder.
        QApplication app(argc, argv);
        set_catalog_error_sink([](const std::string& text) { std::fprintf(stderr, "catalogue: %s\n", text.c_str()); });
        Tdm module;
        fill_catalog(module, jobs);

        QElapsedTimer timer;
        // The timer is not restarted between loading and painting, so the paint time includes the
        // load time.
        timer.start();
        Tfbackupman page;
        const qint64 loaded = timer.elapsed();
        PaintWatch watch;
        page.findChild<QTableView*>("lv")->viewport()->installEventFilter(&watch);
        page.resize(1100, 700);
        page.show();
        while (!watch.painted && timer.elapsed() < 60000) app.processEvents();
        const qint64 painted = timer.elapsed();

        timer.restart();
        page.btnrefreshClick();
        // A single event pass, so only work the refresh leaves queued for it is counted.
        app.processEvents();
        const qint64 refreshed = timer.elapsed();

        const int rows = page.findChild<QTableView*>("lv")->model()->rowCount();
        std::printf("backup page, %d jobs with a report each: list loaded in %lld ms, first paint after %lld ms; "
                    "Refresh %lld ms\n",
                    rows, static_cast<long long>(loaded), static_cast<long long>(painted),
                    static_cast<long long>(refreshed));
        // Passes only when a paint was seen within the 60 s limit and the list holds exactly one
        // row per job.
        result = watch.painted && rows == jobs ? 0 : 1;
        set_catalog_error_sink({});
    }
    std::filesystem::remove_all(folder);
    return result;
}
