// The agent program as the manager and the service start it, on a catalogue in a
// temporary data folder, without a display.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <regex>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/program_fixture.h"
#include "support/test_support.h"

using namespace halvora::test;

// Passed to posix_spawn so a spawned agent gets this test's environment, data folder settings
// included.
extern char** environ;

namespace {

class AgentRunner : public ProgramTest {
protected:
    // Rereads the whole runner log at each call, so a later call also sees lines written since the
    // last one.
    std::string trace() { return readFile(data.dataFolder() + "Log/HalvoraRunner.log"); }
};

// One row of tbljobreport as report_rows reads it; the -1 defaults stand only until a row fills
// them.
struct ReportRow {
    int jobid = -1, jobtype = -1, jobstate = -1;
    std::string jobname, filename, creation_time;
};

// Reads every report row in id order through its own read-only connection, so what the agent
// recorded is checked apart from the program's code; a failed open or prepare fails the test and
// yields an empty list, since st stays null.
std::vector<ReportRow> report_rows(const std::string& catalog)
{
    std::vector<ReportRow> rows;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(catalog.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db,
                                 "select jobid, jobtype, jobstate, jobname, filename, creation_time "
                                 "from tbljobreport order by id",
                                 -1, &st, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        // A NULL column becomes an empty string; building from a char pointer stops at the first
        // zero byte.
        auto text = [&](int i) {
            auto p = sqlite3_column_text(st, i);
            return p ? std::string(reinterpret_cast<const char*>(p)) : std::string();
        };
        // Column indexes follow the select list: jobid, jobtype and jobstate as integers, then the
        // three texts.
        rows.push_back({sqlite3_column_int(st, 0), sqlite3_column_int(st, 1), sqlite3_column_int(st, 2), text(3),
                        text(4), text(5)});
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

// Starts a program without waiting for it, returning its pid; argv[0] is used as a path, with no
// PATH search, and the pointers live in args, which outlives the call. Callers check the pid is
// above zero.
pid_t spawn(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    return pid;
}

}  // namespace

TEST_F(AgentRunner, UnknownJobIdIsReportedAndRecorded)
{
    // before and after bracket the run; comparing them as text works because the stamp is
    // fixed-width with its largest unit first.
    const std::string before = DateTimeText(Now());
    RunResult r = run({runner(), "jobid=4242"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string after = DateTimeText(Now());

    // Named by the argument and dated by the run's start, so that no purge takes
    // it for old.
    const auto reports = filesStartingWith(data.dataFolder() + "Reports", "");
    ASSERT_EQ(reports.size(), 1u);
    const std::string report = data.dataFolder() + "Reports/" + reports[0];
    std::string text = readFile(report);
    // The timestamp and separator that follow each line's leading level digit.
    const std::string t = R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] : )";
    // Matching the whole text pins the exact six lines in order, each ending in CR LF.
    std::regex expected("^0 " + t +
                        "=+ Job Begin =+\r\n"
                        "2 " +
                        t +
                        "Failed to load job settings, param : jobid=4242 ,error=Job has been deleted\\.\r\n"
                        "0 " +
                        t +
                        "-{61}\r\n"
                        "2 " +
                        t +
                        "Job Status : \\[Failed\\]\r\n"
                        "0 " +
                        t +
                        "End Time : [^\r\n]+\r\n"
                        "0 " +
                        t + "=+ Job End =+\r\n$");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
    // The regex allows any run of '=', so these literals pin the banners' exact widths.
    EXPECT_NE(text.find("============================= Job Begin ===========================\r\n"), std::string::npos);
    EXPECT_NE(text.find("============================= Job End =============================\r\n"), std::string::npos);

    auto rows = report_rows(data.dataFolder() + "catalog.dat");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].jobid, 4242);
    EXPECT_EQ(rows[0].jobtype, 0);
    EXPECT_EQ(rows[0].jobstate, 2);
    EXPECT_EQ(rows[0].jobname, "jobid=4242");
    EXPECT_GE(rows[0].creation_time, before);
    EXPECT_LE(rows[0].creation_time, after);
    // The stored time is parsed back so the expected file name uses the same second the agent
    // used, not the test's clock.
    TDateTime start = 0;
    ASSERT_TRUE(ParseDateTimeText(rows[0].creation_time, start));
    // The argument, the start stamp in brackets with every separator as '_', then ".log".
    EXPECT_EQ(rows[0].filename, "jobid=4242_[" + FormatDateTime("yyyy_mm_dd_hh_nn_ss", start) + "].log");
    EXPECT_EQ(reports[0], rows[0].filename);

    std::string log = trace();
    // The trace has a line for each stage: the command, the worker thread, the status, the exit
    // notice and the closing End marker.
    EXPECT_NE(log.find("CMD: " + runner() + " jobid=4242"), std::string::npos);
    EXPECT_NE(log.find("thread started."), std::string::npos);
    EXPECT_NE(log.find("Job Status : [Failed]"), std::string::npos);
    EXPECT_NE(log.find("Backup agent will exit in 30 seconds."), std::string::npos);
    EXPECT_NE(log.find("----------------------------End("), std::string::npos);
}

// As the service starts it: no runtime folder in the environment. Whatever the agent
// prints lands in the journal.
TEST_F(AgentRunner, AServiceStartedRunPrintsNothingAndSharesTheCatalogueWithTheGroup)
{
    // Kept and put back after the run, so later tests still see the variable; when it was unset,
    // it stays unset.
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string runtime = saved ? saved : "";
    unsetenv("XDG_RUNTIME_DIR");
    RunResult r = run({runner(), "jobid=4242"});
    if (saved) setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");

    // Made by this run, the catalogue is the group's to write like every other file
    // of the data folder.
    struct stat st {};
    ASSERT_EQ(stat((data.dataFolder() + "catalog.dat").c_str(), &st), 0);
    // Masking with 07777 keeps the special bits as well, so 0660 also rules out setuid, sticky and
    // any access by others.
    EXPECT_EQ(st.st_mode & 07777, 0660u);
}

TEST_F(AgentRunner, NoArgumentOnlyTraces)
{
    RunResult r = run({runner()});
    EXPECT_EQ(r.exitCode, 0);
    std::string log = trace();
    EXPECT_NE(log.find("Invalid command parameters , count=0"), std::string::npos);
    EXPECT_NE(log.find("----------------------------End("), std::string::npos);
    // With no job to run, the catalogue is never created.
    EXPECT_FALSE(fileExists(data.dataFolder() + "catalog.dat"));
}

TEST_F(AgentRunner, PidFileEndsOnlyAStuckAgentOfTheSameJob)
{
    // A shown agent stays 30 s after its job: long enough to be the stuck one.
    std::filesystem::create_directories(data.dataFolder() + "PIDs");
    // "show" keeps this agent alive after its job, so it is still running when the pid file is
    // checked.
    pid_t stuck = spawn({runner(), "jobid=77", "show"});
    ASSERT_GT(stuck, 0);
    // A process that is not an agent, whose pid is written into job 78's file.
    pid_t bystander = spawn({"/bin/sleep", "60"});
    ASSERT_GT(bystander, 0);

    // A pid file holds the pid followed by CR LF.
    writeFile(data.dataFolder() + "PIDs/77.pid", std::to_string(stuck) + "\r\n");
    writeFile(data.dataFolder() + "PIDs/78.pid", std::to_string(bystander) + "\r\n");
    // "0077" still reaches 77.pid, so the id is read as a number, not matched as text.
    EXPECT_EQ(run({runner(), "jobid=0077"}).exitCode, 0);
    EXPECT_EQ(run({runner(), "jobid=78"}).exitCode, 0);

    int status = 0;
    ASSERT_EQ(waitpid(stuck, &status, 0), stuck);
    // The stuck agent must have ended by SIGKILL, not by its own exit or another signal.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // With WNOHANG, 0 means the bystander still runs.
    EXPECT_EQ(waitpid(bystander, &status, WNOHANG), 0) << "a process that is no agent of the job lives on";
    kill(bystander, SIGKILL);
    waitpid(bystander, nullptr, 0);

    // Both pid files are gone, whether their process was killed or not.
    EXPECT_FALSE(fileExists(data.dataFolder() + "PIDs/77.pid"));
    EXPECT_FALSE(fileExists(data.dataFolder() + "PIDs/78.pid"));
    EXPECT_NE(trace().find("[77] already started , it may has errors, kill it to run new job."), std::string::npos);
}

namespace {

// Opens read-write, creating the file if missing; a failed open returns at once through ASSERT_EQ.
void exec_catalog(const std::string& catalog, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(catalog.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// The first column of the first row as text; any failure, no row or NULL gives "".
std::string query_text(const std::string& catalog, const std::string& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open(catalog.c_str(), &db);
    sqlite3_stmt* st = nullptr;
    std::string value;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW &&
        sqlite3_column_text(st, 0))
        value = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return value;
}

}  // namespace

// A backup job whose server is gone fails before any dump and is summarised as failed.
TEST_F(AgentRunner, JobByNameIsSummarisedAndNeverReadsAsSucceeded)
{
    // The catalogue must exist so the insert below finds its tables.
    ASSERT_EQ(run({runner(), "jobid=1"}).exitCode, 0);  // creates the catalogue
    const std::string catalog = data.dataFolder() + "catalog.dat";
    // No server is set, so the run finds none and fails before any dump.
    exec_catalog(catalog, "insert into tbljob (jobname, jobtype, isexclude, databases, backuppath, lastrunstate) "
                          "values ('night/../ly', 0, 1, '', '/srv/backups', 0)");
    // Given in capitals, the name still finds the job stored in lower case.
    RunResult r = run({runner(), "NIGHT/../LY"});
    EXPECT_EQ(r.exitCode, 0);

    std::string id = query_text(catalog, "select id from tbljob where jobname='night/../ly'");
    EXPECT_EQ(query_text(catalog, "select lastrunstate from tbljob where id=" + id), "2");
    std::string started = query_text(catalog, "select lastruntime from tbljob where id=" + id);
    // 19 characters, the length of "yyyy-mm-dd hh:nn:ss".
    ASSERT_EQ(started.size(), 19u);
    auto rows = report_rows(catalog);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(std::to_string(rows[1].jobid), id);
    EXPECT_EQ(rows[1].jobstate, 2);
    EXPECT_EQ(rows[1].jobname, "night/../ly");
    EXPECT_EQ(rows[1].creation_time, started);
    // Turns the stored time into the file name's stamp form, each '-', ':' and space becoming '_'.
    std::string stamp = started;
    for (char& c : stamp)
        if (c == '-' || c == ':' || c == ' ') c = '_';
    // '/' becomes '_', so "night/../ly" gives "night_.._ly" and the file stays inside Reports.
    EXPECT_EQ(rows[1].filename, "night_.._ly_[" + stamp + "].log") << "the name cannot leave Reports";

    std::string text = readFile(data.dataFolder() + "Reports/" + rows[1].filename);
    for (const char* line : {"] : Start Time : ", "] : Job Name : night/../ly\r\n", "] : Job Type : Backup\r\n",
                             "] : Exclude Database(s) : None\r\n", "] : Backup Path : /srv/backups\r\n",
                             "] : MySQL Server :  has been renamed or deleted.\r\n", "] : Job Status : [Failed]\r\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    // Not even a stray "Succeeded" may appear in a failed run's report.
    EXPECT_EQ(text.find("Succeeded"), std::string::npos);
}

// A name of 200 letters is allowed; in a script of three-byte letters it outgrows a
// file name, and the run must still leave its report.
TEST_F(AgentRunner, ALongJobNameStillGetsItsReport)
{
    ASSERT_EQ(run({runner(), "jobid=1"}).exitCode, 0);  // creates the catalogue
    const std::string catalog = data.dataFolder() + "catalog.dat";
    std::string name;
    // 200 letters of three bytes each make 600 bytes, beyond the 255-byte file name limit checked
    // below.
    for (int i = 0; i < 200; ++i) name += "\xe6\xbc\xa2";  // U+6F22
    exec_catalog(catalog, "insert into tbljob (jobname, jobtype, isexclude, databases, backuppath, lastrunstate) "
                          "values ('" +
                              name + "', 0, 1, '', '/srv/backups', 0)");
    // Picks the backup job just inserted; the earlier run of job 1 added no job row.
    const std::string id = query_text(catalog, "select id from tbljob where jobtype=0");
    ASSERT_FALSE(id.empty());
    // Two runs, so two reports of this job follow the creating run's row.
    for (int run_number = 0; run_number < 2; ++run_number) ASSERT_EQ(run({runner(), "jobid=" + id}).exitCode, 0);

    auto rows = report_rows(catalog);
    ASSERT_EQ(rows.size(), 3u);
    ASSERT_NE(rows[1].filename, rows[2].filename) << "each run keeps its own report";
    for (const ReportRow& row : {rows[1], rows[2]}) {
        EXPECT_EQ(row.jobname, name);
        EXPECT_LE(row.filename.size(), 255u);
        // The name is cut but begins with its first 60 bytes, that is 20 whole letters.
        EXPECT_EQ(row.filename.rfind(name.substr(0, 60), 0), 0u) << row.filename;
        EXPECT_TRUE(row.filename.ends_with(".log")) << row.filename;
        // The cut never splits a letter: what stands before the stamp is whole letters.
        const size_t stamp = row.filename.find("_[");
        ASSERT_NE(stamp, std::string::npos);
        // Every letter is three bytes, so a cut on a letter boundary leaves "_[" at a multiple of
        // 3, such as 240 for 80 letters.
        EXPECT_EQ(stamp % 3, 0u) << row.filename;
        const std::string text = readFile(data.dataFolder() + "Reports/" + row.filename);
        EXPECT_NE(text.find("] : Job Status : [Failed]\r\n"), std::string::npos) << row.filename;
    }
}
