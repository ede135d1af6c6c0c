// The job list pages without a display: the column texts of stored rows, the
// three-click sort, the newest report of a job and the agent's argument vector,
// over a real catalogue in a temporary data folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "catalog/catalog_error_sink.h"
#include "manager/base/job_list.h"
#include "manager/base/tdm.h"
#include "support/test_support.h"

namespace {

using namespace halvora::test;

// Tests the job list functions over a real catalogue in a temporary data folder. load_job_rows
// turns stored tbljob rows into column texts, and TJobListSort orders them by the clicked column.
// newest_report_file and report_file_path find a job's report, and run_now_command builds the
// agent's argument list. The fixture installs a catalogue error sink before creating Tdm and
// clears it after destroying Tdm, so errors reported while the module lives land in errors. Rows
// are inserted straight into tbljob with bound values.
class JobListTest : public ::testing::Test {
protected:
    JobListTest()
    {
        // The sink captures this. module is reset in the destructor body, before errors is
        // destroyed, and only then is the sink cleared.
        set_catalog_error_sink([this](const std::string& text) { errors.push_back(text); });
        module = std::make_unique<Tdm>();
    }
    ~JobListTest() override
    {
        module.reset();
        set_catalog_error_sink({});
    }

    // Builds one ? per value and inserts into the named columns, returning the new row's id. A
    // failed insert is recorded as a test failure, but the function still returns LastInsertId.
    int add_job(const std::string& columns, const SqlValues& values)
    {
        std::string marks;
        for (size_t i = 0; i < values.size(); ++i) marks += i ? ",?" : "?";
        EXPECT_TRUE(dm->exec_sql("insert into tbljob (" + columns + ") values (" + marks + ")", values));
        return static_cast<int>(dm->LastInsertId());
    }

    // Declared before module, so the temporary data folder exists before Tdm is created.
    ScopedDataFolder data;
    std::vector<std::string> errors;
    std::unique_ptr<Tdm> module;
};

TEST_F(JobListTest, ColumnTextsOfStoredBackupJobs)
{
    const std::string columns =
        "jobtype, jobname, servername, isexclude, usefilter, filters, databases, backuppath, lastruntime, nextruntime, "
        "lastrunstate";
    struct Case {
        SqlValues values;
        std::vector<std::string> texts;  // after the ID
    };
    const SqlValue null;
    // Database text: line breaks become commas, trailing ones are dropped and leading blanks are
    // trimmed. A nonzero isexclude, 1 or 2, adds the prefix Exclude : , and an empty exclude list
    // shows None unless usefilter is set. Status maps 0 to Succeeded, 1 to Partial Succeeded, 2 to
    // Failed and 3 to Canceled, and gives an empty text for anything else.
    const std::vector<Case> cases = {
        {{0, "nightly", "db01", 0, 0, "*x", "db1\r\ndb2[a,b]\r\n", "/srv/b", "2024-05-06 07:08:09",
          "2024-05-07 01:00:00", 0},
         {"nightly", "db01", "db1,db2[a,b]", "/srv/b", "2024-05-06 07:08:09", "2024-05-07 01:00:00", "Succeeded"}},
        // An include job with nothing selected, never run (lastrunstate empty reads 0).
        {{0, "empty include", "db01", 0, 0, null, "", "/b", null, "", null},
         {"empty include", "db01", "", "/b", "", "", "Succeeded"}},
        {{0, "empty exclude", "db01", 1, 0, null, "", "/b", null, "Paused", 1},
         {"empty exclude", "db01", "Exclude : None", "/b", "", "Paused", "Partial Succeeded"}},
        {{0, "exclude some", "db01", 1, 0, null, "  mysql\r\n", "/b", null, null, 2},
         {"exclude some", "db01", "Exclude : mysql", "/b", "", "", "Failed"}},
        // A filter job shows its filter lines, not the selection it also stores.
        {{0, "filter", "db01", 0, 1, "*example_db\r\n*dbname.table*\r\n", "db9\r\n", "/b", null, null, 3},
         {"filter", "db01", "*example_db,*dbname.table*", "/b", "", "", "Canceled"}},
        {{0, "empty exclude filter", "db01", 1, 1, "", "db9\r\n", "/b", null, null, 7},
         {"empty exclude filter", "db01", "Exclude : ", "/b", "", "", ""}},
        // The old stand-in for a quote reads back as one.
        {{0, "o\x01neil",
          "db\x01"
          "01",
          2, 0, null, "x\r\n", "/o\x01n", null, null, -1},
         {"o'neil", "db'01", "Exclude : x", "/o'n", "", "", ""}},
    };
    std::vector<int> ids;
    for (const Case& c : cases) ids.push_back(add_job(columns, c.values));
    // Jobs of other types must not appear in the backup list.
    add_job("jobtype, jobname", {1, "a restore job"});
    add_job("jobtype, jobname", {2, "a sync job"});

    std::vector<TJobListRow> rows;
    // Only TJobType::Backup rows are selected, and each is rendered through kBackupJobColumns.
    ASSERT_TRUE(load_job_rows(TJobType::Backup, kBackupJobColumns, rows));
    ASSERT_EQ(rows.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        // Newest id first.
        const TJobListRow& row = rows[cases.size() - 1 - i];
        EXPECT_EQ(row.id, ids[i]);
        std::vector<std::string> expected = {std::to_string(ids[i])};
        expected.insert(expected.end(), cases[i].texts.begin(), cases[i].texts.end());
        EXPECT_EQ(row.texts, expected) << i;
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(JobListTest, ColumnCaptionsAndWidths)
{
    std::vector<std::string> captions;
    std::vector<int> widths;
    for (const TJobColumn& c : kBackupJobColumns) {
        captions.push_back(c.caption);
        widths.push_back(c.width);
    }
    EXPECT_EQ(captions, (std::vector<std::string>{"ID", "Job Name", "Server", "Database", "Backup Path",
                                                  "Last Run Time", "Next Run Time", "Status"}));
    // Captions and widths follow the order of the column table, and the ID column has width 0.
    EXPECT_EQ(widths, (std::vector<int>{0, 150, 150, 150, 200, 120, 120, 100}));
}

TEST_F(JobListTest, AFailedListQueryGivesNoRowsAndOneError)
{
    ASSERT_TRUE(dm->exec_sql("drop table tbljob"));
    // The vector starts with a row, to show that a failed load clears old rows instead of leaving
    // them.
    std::vector<TJobListRow> rows = {TJobListRow{1, {"1"}}};
    EXPECT_FALSE(load_job_rows(TJobType::Backup, kBackupJobColumns, rows));
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(errors.size(), 1u);
}

// Collects the ids in row order for comparing sorted results.
std::vector<int32_t> ids_of(const std::vector<TJobListRow>& rows)
{
    std::vector<int32_t> ids;
    for (const auto& r : rows) ids.push_back(r.id);
    return ids;
}

TEST(JobListSort, ClicksCycleAscendingDescendingThenIdOrder)
{
    // As loaded: newest id first. Names differ in case only where noted.
    const std::vector<TJobListRow> loaded = {
        {10, {"10", "beta"}},
        {9, {"9", "Alpha"}},
        {2, {"2", "alpha"}},
        {1, {"1", "Gamma"}},
    };
    struct Step {
        int column;
        int direction;
        std::vector<int32_t> ids;
    };
    // For column 1 the rows start from the previous order, ids 1, 2, 9, 10. Ascending gives
    // alpha(2), Alpha(9), beta, Gamma. Descending gives Gamma and beta, then the equal pair still
    // in their prior order 2, 9.
    const std::vector<Step> steps = {
        {0, 1, {1, 2, 9, 10}},  // numbers: 9 before 10
        {0, -1, {10, 9, 2, 1}},
        {0, 0, {1, 2, 9, 10}},  // the third click: ascending ids, not the loaded order
        // Another column continues the cycle; "Alpha" and "alpha" are equal and keep their order.
        {1, 1, {2, 9, 10, 1}},
        {1, -1, {1, 10, 2, 9}},
        {1, 0, {1, 2, 9, 10}},
    };
    TJobListSort sort;
    // A fresh sort has column -1 and direction 0.
    EXPECT_EQ(sort.Direction(), 0);
    EXPECT_EQ(sort.Column(), -1);
    std::vector<TJobListRow> rows = loaded;
    for (const Step& step : steps) {
        // Repeated clicks on one column step the direction through 1, -1 and 0, and direction 0
        // sorts by ascending id.
        sort.ColumnClick(step.column);
        EXPECT_EQ(sort.Direction(), step.direction);
        EXPECT_EQ(sort.Column(), step.column);
        // Sort reorders rows in place, so each step starts from the previous step's order, and
        // that order decides ties.
        sort.Sort(rows);
        EXPECT_EQ(ids_of(rows), step.ids) << "column " << step.column << " direction " << step.direction;
    }
}

TEST(JobListSort, TextColumnsCompareWithoutCase)
{
    TJobListSort sort;
    sort.ColumnClick(2);
    const TJobListRow a{1, {"1", "x", "Succeeded"}}, b{2, {"2", "y", "failed"}}, c{3, {"3", "z", "FAILED"}};
    // Compare gives the sign of a case-insensitive comparison on the clicked column, negated when
    // descending. Succeeded against failed is positive; failed against FAILED is 0.
    EXPECT_GT(sort.Compare(a, b), 0);
    EXPECT_EQ(sort.Compare(b, c), 0);
    sort.ColumnClick(2);
    EXPECT_LT(sort.Compare(a, b), 0);
}

TEST_F(JobListTest, NewestReportOfAJob)
{
    // A job with no reports gives an empty string; nullopt is kept for a failed query.
    EXPECT_EQ(newest_report_file(5), std::optional<std::string>(""));
    const char* insert = "insert into tbljobreport (jobid, filename, creation_time) values (?, ?, ?)";
    ASSERT_TRUE(dm->exec_sql(insert, {5, "old.log", "2024-01-01 10:00:00"}));
    ASSERT_TRUE(dm->exec_sql(insert, {5, "newest.log", "2024-03-01 10:00:00"}));
    ASSERT_TRUE(dm->exec_sql(insert, {5, "middle.log", "2024-02-01 10:00:00"}));
    ASSERT_TRUE(dm->exec_sql(insert, {6, "other job.log", "2025-01-01 10:00:00"}));
    // Reports are ordered by creation_time, not by insertion, and rows of other jobs are ignored.
    EXPECT_EQ(newest_report_file(5), std::optional<std::string>("newest.log"));
    // Two reports of one second: the one written last.
    ASSERT_TRUE(dm->exec_sql(insert, {6, "second.log", "2025-01-01 10:00:00"}));
    EXPECT_EQ(newest_report_file(6), std::optional<std::string>("second.log"));

    ASSERT_TRUE(dm->exec_sql("drop table tbljobreport"));
    // Without tbljobreport the query fails, so the function returns nullopt and reports one error.
    EXPECT_EQ(newest_report_file(5), std::nullopt);
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(JobListTest, ReportFilesLieOnlyInsideReports)
{
    // Names that give no file name, such as empty, dot, dot-dot or a name ending in a slash,
    // return an empty string. Any other name becomes a path under the data folder's Reports.
    const std::string reports = data.dataFolder() + "Reports/";
    EXPECT_EQ(report_file_path("Backup_2024.log"), reports + "Backup_2024.log");
    EXPECT_EQ(report_file_path("name with blanks.log"), reports + "name with blanks.log");
    for (const std::string& name : std::vector<std::string>{"", ".", "..", "sub/"})
        EXPECT_EQ(report_file_path(name), "") << name;
    // A name from the catalogue is only ever a base name inside Reports.
    for (const std::string& name : std::vector<std::string>{"../catalog.dat", "/etc/passwd", "sub/x.log", "a/../../b"})
        EXPECT_EQ(report_file_path(name).rfind(reports, 0), 0u) << name;

    std::filesystem::create_directories(reports);
    // Lines split on CRLF. An empty line is kept, and a final line without a terminator is still
    // returned.
    writeFile(reports + "r.log", "0 [2024-01-01 10:00:00] : one\r\n2 x\r\n\r\nlast");
    EXPECT_EQ(read_report_lines(reports + "r.log"),
              (std::vector<std::string>{"0 [2024-01-01 10:00:00] : one", "2 x", "", "last"}));
    // A missing file gives no lines rather than an error.
    EXPECT_TRUE(read_report_lines(reports + "missing.log").empty());
}

// The runner path is the folder text, given with its trailing slash, followed by HalvoraRunner.
// Blanks stay inside one argument because the command is a vector, not a shell line.
TEST(RunNow, TheAgentBesideTheManagerWithTheJobAndShow)
{
    EXPECT_EQ(run_now_command("/opt/hal vora/", 12),
              (std::vector<std::string>{"/opt/hal vora/HalvoraRunner", "jobid=12", "show"}));
}

}  // namespace
