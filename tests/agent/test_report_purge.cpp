// Deleting old job reports, rows and files, in a private data folder with the
// agent's own catalogue module.
#include "agent/job_context.h"
#include "agent/job_log.h"
#include "agent/report_purge.h"
#include "catalog/catalog_error_sink.h"
#include "catalog/fdm.h"
#include "catalog/records.h"
#include "platform/program_path.h"
#include "platform/sqlite_db.h"
#include "support/catalog_lock.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <thread>
#include <utime.h>

using namespace halvora::test;

namespace {

std::string name_of(int i) { return "job" + std::to_string(i) + "_[2020_01_01_00_00_00].log"; }

class ReportPurge : public ::testing::Test {
protected:
    void SetUp() override
    {
        fdm = &module;
        set_catalog_error_sink([this](const std::string& text) { reported.push_back(text); });
        ASSERT_TRUE(lock_and_open_catalog());
        close_and_unlock_catalog();
        std::filesystem::create_directories(folder());
    }
    void TearDown() override
    {
        set_catalog_error_sink(nullptr);
        fdm = nullptr;
    }

    std::string folder() const { return data.dataFolder() + "Reports/"; }

    // A row and, unless `file` is false, its report file (written now).
    int64_t addReport(const std::string& name, TDateTime created, bool file = true)
    {
        EXPECT_TRUE(lock_and_open_catalog());
        EXPECT_TRUE(exec_sql("insert into tbljobreport (jobid, jobname, filename, jobtype, creation_time, jobstate) "
                             "values (1, 'nightly', ?, 0, ?, 0)",
                             {name, SqlValue::DateTime(created)}))
            << last_catalog_error();
        int64_t id = fdm->conn.LastInsertId();
        close_and_unlock_catalog();
        if (file) writeFile(folder() + name, "0 [t] : report\r\n");
        return id;
    }

    std::vector<std::string> rowNames()
    {
        std::vector<std::string> names;
        EXPECT_TRUE(lock_and_open_catalog());
        auto q = open_query("select filename from tbljobreport order by id");
        for (; q && !q->Eof(); q->Next()) names.push_back(q->Field(0).AsString());
        close_and_unlock_catalog();
        return names;
    }

    // The shown text of each line, led by its level digit: "1 ... deleted, ...".
    std::vector<std::string> texts() const { return texts(log); }
    static std::vector<std::string> texts(const TJobContext& context)
    {
        std::vector<std::string> out;
        for (const auto& line : context.lines)
            out.push_back(line.substr(0, 1) + " " + line.substr(line.find("] : ") + 4));
        return out;
    }

    // `count` old rows with their files, in one transaction.
    void addOldReports(int count, TDateTime created)
    {
        ASSERT_TRUE(lock_and_open_catalog());
        EXPECT_TRUE(exec_sql("BEGIN"));
        for (int i = 0; i < count; ++i) {
            EXPECT_TRUE(exec_sql("insert into tbljobreport (jobid, jobname, filename, jobtype, creation_time, "
                                 "jobstate) values (1, 'nightly', ?, 0, ?, 0)",
                                 {name_of(i), SqlValue::DateTime(created)}));
            writeFile(folder() + name_of(i), "0 [t] : report\r\n");
        }
        EXPECT_TRUE(exec_sql("COMMIT"));
        close_and_unlock_catalog();
    }

    std::set<std::string> reportFiles() const
    {
        const auto files = filesStartingWith(folder(), "job");
        return {files.begin(), files.end()};
    }

    void age(const std::string& name, int days)
    {
        time_t t = time(nullptr) - days * 86400;
        utimbuf times{t, t};
        ASSERT_EQ(utime((folder() + name).c_str(), &times), 0);
    }

    ScopedDataFolder data;
    Tfdm module;
    std::vector<std::string> reported;
    TJobContext log;
    TReportSettings days30{true, 30, 2};
};

}  // namespace

TEST_F(ReportPurge, DeletesOldRowsWithTheirFilesInBatchesThenSweeps)
{
    const TDateTime now = Now();
    for (int i = 0; i < 25; ++i) addReport(name_of(i), now - 31 - i);
    addReport("fresh_[2030_01_01_00_00_00].log", now - 29);
    addReport("gone_[2020_01_01_00_00_00].log", now - 40, false);
    writeFile(folder() + "left_[2020_01_01_00_00_00].txt", "attachment copy of an interrupted run");
    age("left_[2020_01_01_00_00_00].txt", 31);
    writeFile(folder() + "other_new.txt", "x");

    purge_reports(&log, days30, now);

    EXPECT_EQ(rowNames(), (std::vector<std::string>{"fresh_[2030_01_01_00_00_00].log"}));
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(folder())) left.push_back(e.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"fresh_[2030_01_01_00_00_00].log", "other_new.txt"}));

    auto lines = texts();
    ASSERT_EQ(lines.size(), 2u + 25 + 1 + 1 + 1) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "0 " + std::string(61, '-'));
    EXPECT_EQ(lines[1], "0 Deleting reports older than 30 day(s) ... ...");
    EXPECT_EQ(lines[2], "1 " + folder() + name_of(0) + " deleted, creation datetime : " + DateTimeText(now - 31));
    EXPECT_EQ(lines[27], "2 Failed to delete " + folder() + "gone_[2020_01_01_00_00_00].log" +
                             ", it maybe has been deleted or renamed.");
    EXPECT_EQ(lines[28].rfind("1 " + folder() + "left_[2020_01_01_00_00_00].txt deleted , creation datetime : ", 0),
              0u);
    EXPECT_EQ(lines[29], "0 OK , 26 expired report(s) are deleted.");
    EXPECT_TRUE(reported.empty()) << reported[0];
}

TEST_F(ReportPurge, UndeletableFilesStayWithTheirRowsAndHoldNothingBack)
{
    const TDateTime now = Now();
    // Eleven rows whose "file" is a folder with something in it: more than one batch.
    for (int i = 0; i < 11; ++i) {
        addReport(name_of(i), now - 40, false);
        std::filesystem::create_directories(folder() + name_of(i) + "/inner");
    }
    for (int i = 11; i < 16; ++i) addReport(name_of(i), now - 40);

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        log.lines.clear();
        purge_reports(&log, days30, now);
        auto lines = texts();
        int failed = 0, deleted = 0;
        for (const auto& l : lines) {
            failed += l.starts_with("2 Failed to delete aged backup " + folder() + "job") &&
                      l.ends_with(".log , error=Is a directory");
            deleted += l.find(" deleted, creation datetime : ") != std::string::npos;
        }
        EXPECT_EQ(failed, 11);
        EXPECT_EQ(deleted, run == 0 ? 5 : 0);
        EXPECT_EQ(lines.back(), run == 0 ? "0 OK , 5 expired report(s) are deleted." : "0 No expired report deleted.");
        auto rows = rowNames();
        ASSERT_EQ(rows.size(), 11u);
        EXPECT_EQ(rows.back(), name_of(10));
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder() + name_of(0) + "/inner"));
}

// Anyone who can write the catalogue chooses a row's file name: only its last part
// counts, inside Reports, so a name that climbs out deletes nothing there.
TEST_F(ReportPurge, RowNamesWithFolderPartsDeleteNothingOutsideReports)
{
    const TDateTime now = Now();
    const std::string victim = data.profile() + "/victim.txt";
    const std::string beside = data.dataFolder() + "victim.txt";
    writeFile(victim, "not a report");
    writeFile(beside, "not a report either");
    const std::string climbs[] = {"../../../victim.txt", "../victim.txt", "sub/../../victim.txt", victim,
                                  "..\\..\\..\\victim.txt"};
    for (const std::string& name : climbs) addReport(name, now - 40, false);
    addReport("..", now - 40, false);
    // A folder part before a report of the folder: the report itself goes.
    addReport("elsewhere/" + name_of(1), now - 40, false);
    writeFile(folder() + name_of(1), "0 [t] : report\r\n");

    purge_reports(&log, days30, now);

    EXPECT_TRUE(fileExists(victim));
    EXPECT_TRUE(fileExists(beside));
    EXPECT_FALSE(fileExists(folder() + name_of(1)));
    EXPECT_TRUE(std::filesystem::is_directory(folder()));
    EXPECT_TRUE(rowNames().empty()) << "rows naming no report file are dropped like missing ones";
    auto lines = texts();
    ASSERT_EQ(lines.size(), 2u + std::size(climbs) + 2 + 1) << ::testing::PrintToString(lines);
    for (size_t i = 0; i < std::size(climbs); ++i)
        EXPECT_EQ(lines[2 + i], "2 Failed to delete " + folder() + "victim.txt, it maybe has been deleted or renamed.");
    EXPECT_EQ(lines[lines.size() - 2].rfind("1 " + folder() + name_of(1) + " deleted, creation datetime : ", 0), 0u);
    EXPECT_EQ(lines.back(), "0 OK , 1 expired report(s) are deleted.");
}

// A stop in the middle of a long purge, with the catalogue free or held by another
// program from then on: the purge ends between two reports, leaving nearly all that
// were left, and says so; every row left keeps its file and the sweep does not run,
// as it would take the files of the rows left.
TEST_F(ReportPurge, AStopEndsALongPurgeBetweenTwoReports)
{
    using Clock = std::chrono::steady_clock;
    constexpr int kOld = 1500;
    const TDateTime now = Now();
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "catalogue held from the stop on" : "catalogue free");
        addOldReports(kOld, now - 40);
        writeFile(folder() + "left.txt", "an old file without a row");
        age("left.txt", 40);
        TJobContext run;
        module.AttachRun(run.stop_event());
        std::atomic<bool> over{false};
        size_t left = 0;
        Clock::time_point stopped{};
        std::thread stopper([&] {
            const auto wait = [&](size_t files) {
                while (!over && reportFiles().size() > files) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            };
            wait(kOld - 400);
            std::unique_ptr<CatalogWriteLock> hold;
            if (held) hold = std::make_unique<CatalogWriteLock>(data.dataFolder() + "catalog.dat");
            left = reportFiles().size();
            stopped = Clock::now();
            run.request_stop();
            while (!over) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        });
        const bool whole = purge_reports(&run, days30, now);
        const auto ended = Clock::now();
        over = true;
        stopper.join();
        module.AttachRun(nullptr);

        EXPECT_FALSE(whole);
        // Held, the stop and not the end of the busy wait ended the wait at the row in hand.
        if (held) {
            EXPECT_LT(ended - stopped, std::chrono::milliseconds(TSqliteConnection::kBusyTimeoutMs));
        }
        const std::set<std::string> files = reportFiles();
        // Counted in reports, not seconds, which a loaded machine stretches: a stop heard
        // between two reports leaves nearly all that were left at the stop.
        EXPECT_GT(files.size(), left / 2) << left << " were left at the stop";
        const auto rows = rowNames();
        EXPECT_EQ(std::set<std::string>(rows.begin(), rows.end()), files);
        EXPECT_TRUE(fileExists(folder() + "left.txt"));
        const auto lines = texts(run);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "2 Purge canceled , " + std::to_string(kOld - files.size()) +
                                    " expired report(s) deleted , the others stay for the next purge.");
        // A row in hand when the stop came is the first one left; the stop may as well
        // have come between two rows, before the next met the hold.
        if (held && lines[lines.size() - 2].rfind("2 ", 0) == 0) {
            EXPECT_EQ(lines[lines.size() - 2], "2 Failed to delete the catalog row of " + folder() +
                                                   name_of(kOld - static_cast<int>(files.size())) +
                                                   " , error=database is locked");
        }

        // What is left goes with the next purge.
        log.lines.clear();
        EXPECT_TRUE(purge_reports(&log, days30, now));
        EXPECT_TRUE(reportFiles().empty());
        EXPECT_TRUE(rowNames().empty());
        EXPECT_FALSE(fileExists(folder() + "left.txt"));
    }
}

TEST_F(ReportPurge, SettingsThatDeleteNothing)
{
    const TDateTime now = Now();
    struct Case {
        const char* name;
        TReportSettings settings;
        std::vector<std::string> lines;
    } cases[] = {
        {"pure off", {false, 30, 2}, {}},
        {"unit above 4",
         {true, 30, 5},
         {"0 " + std::string(61, '-'), "2 Invalid report settings : period=30 , unit=5 , no report deleted."}},
        {"period 0",
         {true, 0, 2},
         {"0 " + std::string(61, '-'), "2 Invalid report settings : period=0 , unit=2 , no report deleted."}},
        {"all new",
         {true, 60, 2},
         {"0 " + std::string(61, '-'), "0 Deleting reports older than 60 day(s) ... ...",
          "0 No expired report deleted."}},
    };
    addReport(name_of(1), now - 59);
    age(name_of(1), 59);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.lines.clear();
        purge_reports(&log, c.settings, now);
        EXPECT_EQ(texts(), c.lines);
        EXPECT_EQ(rowNames().size(), 1u);
        EXPECT_TRUE(fileExists(folder() + name_of(1)));
    }
}

TEST_F(ReportPurge, CatalogueFailures)
{
    const TDateTime now = Now();
    addReport(name_of(1), now - 40);
    age(name_of(1), 40);
    const auto unopened = [](const std::string& error) {
        return std::vector<std::string>{"0 " + std::string(61, '-'), "0 Deleting reports older than 30 day(s) ... ...",
                                        "2 Failed to open the catalog , no report deleted , error=" + error};
    };

    // Another program holds the catalogue's write lock until the run's stop ends the
    // wait, before the busy timeout could: the purge reads beside the hold, ends at the
    // row it cannot delete and says so in the catalogue's words, and nothing goes, neither
    // the row nor the file, which the sweep would take.
    {
        CatalogWriteLock held(data.dataFolder() + "catalog.dat");
        TStopEvent stop;
        module.AttachRun(&stop);
        stop.set();
        const auto start = std::chrono::steady_clock::now();
        purge_reports(&log, days30, now);
        EXPECT_LT(std::chrono::steady_clock::now() - start,
                  std::chrono::milliseconds(TSqliteConnection::kBusyTimeoutMs));
        module.AttachRun(nullptr);
        EXPECT_EQ(texts(),
                  (std::vector<std::string>{
                      "0 " + std::string(61, '-'), "0 Deleting reports older than 30 day(s) ... ...",
                      "2 Failed to delete the catalog row of " + folder() + name_of(1) + " , error=database is locked",
                      "2 Purge ended , 0 expired report(s) deleted , the others stay for the next purge."}));
    }
    EXPECT_EQ(rowNames(), (std::vector<std::string>{name_of(1)}));
    EXPECT_TRUE(fileExists(folder() + name_of(1)));

    // The query fails: the rows stay, the sweep still runs.
    ASSERT_TRUE(lock_and_open_catalog());
    ASSERT_TRUE(exec_sql("alter table tbljobreport rename to tbljobreport_kept"));
    close_and_unlock_catalog();
    log.lines.clear();
    purge_reports(&log, days30, now);
    auto lines = texts();
    ASSERT_EQ(lines.size(), 5u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[2].rfind("2 Failed to query expired job reprots , error=", 0), 0u) << lines[2];
    EXPECT_NE(lines[2].find("tbljobreport"), std::string::npos) << lines[2];
    EXPECT_EQ(lines[3].rfind("1 " + folder() + name_of(1) + " deleted , creation datetime : ", 0), 0u);
    EXPECT_EQ(lines[4], "0 OK , 1 expired report(s) are deleted.");

    // The catalogue is no database: the same.
    std::filesystem::remove_all(data.dataFolder() + "catalog.dat");
    std::filesystem::create_directories(data.dataFolder() + "catalog.dat/x");
    writeFile(folder() + name_of(2), "x");
    age(name_of(2), 40);
    log.lines.clear();
    purge_reports(&log, days30, now);
    EXPECT_EQ(texts(), unopened("Failed to connect to catalog , error=unable to open database file"));
    EXPECT_TRUE(fileExists(folder() + name_of(2)));

    // The report folder cannot be listed: no final line.
    std::filesystem::remove_all(data.dataFolder() + "catalog.dat");
    std::filesystem::remove_all(folder());
    writeFile(data.dataFolder() + "Reports", "a file where the folder should be");
    log.lines.clear();
    purge_reports(&log, days30, now);
    EXPECT_EQ(texts(), (std::vector<std::string>{"0 " + std::string(61, '-'),
                                                 "0 Deleting reports older than 30 day(s) ... ..."}));
}

// The user's settings come from the file the manager writes beside the programs.
TEST_F(ReportPurge, SettingsFileBesideTheProgram)
{
    const std::string ini = program_folder() + "Halvora.ini";
    TtblJob job;
    const TDateTime now = Now();
    addReport(name_of(1), now - 61);
    addReport(name_of(2), now - 3.0 / 1440);
    addReport(name_of(3), now - 1.0 / 1440 / 6);

    std::filesystem::remove(ini);
    purge_old_reports(job, &log);
    EXPECT_EQ(rowNames(), (std::vector<std::string>{name_of(2), name_of(3)})) << "60 days without the file";

    writeFile(ini, "[report]\r\npure=0\r\nperiod=2\r\nunit=0\r\n");
    purge_old_reports(job, &log);
    EXPECT_EQ(rowNames().size(), 2u);

    writeFile(ini, "[report]\r\npure=1\r\nperiod=2\r\nunit=0\r\n");
    purge_old_reports(job, &log);
    EXPECT_EQ(rowNames(), (std::vector<std::string>{name_of(3)}));
    EXPECT_FALSE(fileExists(folder() + name_of(2)));
    EXPECT_EQ(texts()[texts().size() - 3], "0 Deleting reports older than 2 minute(s) ... ...");
    std::filesystem::remove(ini);
}
