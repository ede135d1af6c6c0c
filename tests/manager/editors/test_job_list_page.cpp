// The job list page pattern on the backup page, offscreen over a real catalogue:
// the list and its sort, the report pane and its colours, the commands with
// their messages, and Run Now starting a real program without a shell.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>
#include <filesystem>

#include "manager/base/job_list_model.h"
#include "manager/editors/backup_page.h"
#include "support/window_fixture.h"

namespace {

using namespace halvora::test;
namespace fs = std::filesystem;

// One paragraph of the report pane as read back: its text and the foreground colour of its first
// character. The defaulted equality lets EXPECT_EQ compare whole vectors of lines.
struct Line {
    std::string text;
    std::string color;  // "#rrggbb"; empty for an empty line
    bool operator==(const Line&) const = default;
};

// Lets gtest print a Line in failure messages, as its text then its colour.
std::ostream& operator<<(std::ostream& out, const Line& line) { return out << line.text << " " << line.color; }

// Fixture for the backup page over the catalogue. Its helpers write job and report rows through dm
// and report files under data's folder. They read the page back through its named children "lv"
// (the job list) and "mmmsg" (the report pane), the same way a user would see them.
class JobListPageTest : public WindowTest {
protected:
    // Inserts a job on server db01 whose databases field ends in CRLF and returns its new id. Type
    // 0 jobs are the ones the backup page lists; the first test adds a type 1 job to show it is
    // left out. In a fresh table the ids run 1, 2, 3…, which the sort test relies on.
    int add_job(const std::string& name, int jobtype = 0)
    {
        EXPECT_TRUE(dm->exec_sql("insert into tbljob (jobtype, jobname, servername, databases, backuppath) "
                                 "values (?, ?, 'db01', 'shop\r\n', '/srv/backup')",
                                 {jobtype, name}));
        return static_cast<int>(dm->LastInsertId());
    }
    // Records a report in two separate steps: the catalogue row, which only names the file, and
    // the file itself under Reports/. Because the steps are separate, a test can insert a row
    // whose file does not exist.
    void add_report(int jobid, const std::string& file, const std::string& time, const std::string& content)
    {
        EXPECT_TRUE(dm->exec_sql("insert into tbljobreport (jobid, filename, creation_time) values (?, ?, ?)",
                                 {jobid, file, time}));
        writeFile(reports() + file, content);
    }
    std::string reports() const
    {
        // Creating the folder on every call is harmless when it already exists, and it lets
        // writeFile succeed on the first report.
        fs::create_directories(data.dataFolder() + "Reports");
        return data.dataFolder() + "Reports/";
    }

    static std::vector<Line> pane(TJobListPage& page)
    {
        std::vector<Line> lines;
        QTextEdit* memo = child<QTextEdit>(&page, "mmmsg");
        // An empty QTextDocument still holds one empty block. Without this early return, an empty
        // pane would read back as one {"", ""} line and could not be told apart from a pane
        // showing one empty line.
        if (memo->document()->isEmpty()) return lines;
        for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next()) {
            std::string color;
            // An empty block has no fragment, so its colour stays "". Otherwise QColor::name()
            // gives the "#rrggbb" form compared in the tests.
            if (b.begin() != b.end())
                color = b.begin().fragment().charFormat().foreground().color().name().toStdString();
            lines.push_back({b.text().toStdString(), color});
        }
        return lines;
    }
    // Reads the ID column row by row in the model's current order. Sorting reorders the model
    // itself, so this order is the order shown on screen.
    static std::vector<int> listed_ids(TJobListPage& page)
    {
        QTableView* lv = child<QTableView>(&page, "lv");
        std::vector<int> ids;
        for (int r = 0; r < lv->model()->rowCount(); ++r) ids.push_back(lv->model()->index(r, 0).data().toInt());
        return ids;
    }
    // Clicks the centre of the row's Job Name cell, so the view selects the row through its own
    // mouse handling.
    static void click_row(TJobListPage& page, int row)
    {
        QTableView* lv = child<QTableView>(&page, "lv");
        QTest::mouseClick(lv->viewport(), Qt::LeftButton, {}, lv->visualRect(lv->model()->index(row, 1)).center());
    }
    // The point is the middle of the section in the header viewport's coordinates, so it stays
    // correct after sections are resized or scrolled.
    static void click_header(TJobListPage& page, int column)
    {
        QHeaderView* header = child<QTableView>(&page, "lv")->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
};

TEST_F(JobListPageTest, ListsBackupJobsNewestFirstAndShowsTheFirstJobsReportInColour)
{
    const int first = add_job("first");
    add_job("a restore", 1);
    const int second = add_job("second");
    // Each line starts with a level digit and a space. The pane drops the first two characters and
    // colours the rest by the digit: 0 → #408080, 1 → #0000ff, 2 → #ff0000. "continued" has no
    // digit, so it loses "co". The <b> tags are shown as literal text.
    add_report(second, "second.log", "2024-05-01 10:00:00",
               "0 [2024-05-01 10:00:00] : Job started\r\n"
               "1 [2024-05-01 10:00:01] : Notice <b>not bold</b>\r\n"
               "2 [2024-05-01 10:00:02] : Failed\r\n"
               "continued\r\n"
               "x\r\n"
               "\r\n"
               "0 [2024-05-01 10:00:03] : Job ended\r\n");
    // Constructing the page loads the list, selects the first row and shows that job's latest
    // report, all without any clicks.
    Tfbackupman page;
    page.resize(900, 600);
    page.show();

    QTableView* lv = child<QTableView>(&page, "lv");
    QStringList captions;
    for (int c = 0; c < lv->model()->columnCount(); ++c)
        captions << lv->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(captions, (QStringList{"ID", "Job Name", "Server", "Database", "Backup Path", "Last Run Time",
                                     "Next Run Time", "Status"}));
    // Newest first: ids 3 and 1. The restore job, id 2, is not listed.
    EXPECT_EQ(listed_ids(page), (std::vector<int>{second, first}));
    // The trailing CRLF of the databases field is not shown in the Database column.
    EXPECT_EQ(lv->model()->index(0, 3).data().toString(), "shop");
    EXPECT_EQ(page.SelectedJobId(), second);
    EXPECT_EQ(page.LastShownReport(), "second.log");
    const std::vector<Line> expected = {
        {"[2024-05-01 10:00:00] : Job started", "#408080"},
        {"[2024-05-01 10:00:01] : Notice <b>not bold</b>", "#0000ff"},
        {"[2024-05-01 10:00:02] : Failed", "#ff0000"},
        {"ntinued", "#ff0000"},  // no level digit: the colour of the line before
        {"", ""},                // a one-character line adds an empty line; an empty one adds nothing
        {"[2024-05-01 10:00:03] : Job ended", "#408080"},
    };
    EXPECT_EQ(pane(page), expected);
    EXPECT_EQ(page.PageTitle(), "Backup");
    EXPECT_EQ(page.objectName(), "fbackupman");
    // Loading the page must not raise any message box.
    EXPECT_EQ(dialogs.count(), 0u);
}

TEST_F(JobListPageTest, AReportThatBeginsWithShortLinesKeepsItsEmptyLines)
{
    const int id = add_job("short");
    // "0" is one character and "1 " is two, so both leave empty text. Unlike the empty line in the
    // first test, each still adds an empty line to the pane, and neither has a colour.
    add_report(id, "short.log", "2024-05-01 10:00:00", "0\r\n1 \r\n2 [2024-05-01 10:00:00] : Failed\r\n");
    Tfbackupman page;
    EXPECT_EQ(pane(page), (std::vector<Line>{{"", ""}, {"", ""}, {"[2024-05-01 10:00:00] : Failed", "#ff0000"}}));
}

TEST_F(JobListPageTest, ANarrowPageKeepsTheLastColumnsInViewUntilTheUserSizesOne)
{
    add_job("a");
    Tfbackupman page;
    page.resize(1400, 500);
    page.show();
    QApplication::processEvents();
    QTableView* lv = child<QTableView>(&page, "lv");
    QHeaderView* header = lv->horizontalHeader();
    std::vector<int> wide;
    for (int c = 0; c < 8; ++c) wide.push_back(header->sectionSize(c));
    // Initial widths at a wide page: Job Name is 150 and Backup Path is 200.
    EXPECT_EQ(wide[1], 150);
    EXPECT_EQ(wide[4], 200);

    // Names and paths give way; the id, the times and the status keep their widths.
    page.resize(620, 500);
    QApplication::processEvents();
    // At 620 pixels the right edge of Status still ends inside the viewport, so no column is
    // pushed out of view.
    EXPECT_LE(header->sectionViewportPosition(7) + header->sectionSize(7), lv->viewport()->width());
    for (int c : {0, 5, 6, 7}) EXPECT_EQ(header->sectionSize(c), wide[c]) << c;
    for (int c : {1, 2, 3, 4}) EXPECT_LT(header->sectionSize(c), wide[c]) << c;
    page.resize(1400, 500);
    QApplication::processEvents();
    // Widening the page again brings back the exact original widths, so the squeeze is not
    // cumulative.
    for (int c = 0; c < 8; ++c) EXPECT_EQ(header->sectionSize(c), wide[c]) << c;

    // A column the user drags wider stays as the user left it.
    const QPoint border(header->sectionViewportPosition(1) + header->sectionSize(1) - 1, header->height() / 2);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, border);
    QTest::mouseMove(header->viewport(), border + QPoint(170, 0));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, border + QPoint(170, 0));
    // 150 + 170 = 320 pixels after the drag.
    EXPECT_EQ(header->sectionSize(1), 320);
    page.resize(620, 500);
    QApplication::processEvents();
    EXPECT_EQ(header->sectionSize(1), 320);
    // Once the user has sized a column, a narrow page no longer squeezes any column; Backup Path
    // also keeps its 200.
    EXPECT_EQ(header->sectionSize(4), wide[4]);
}

TEST_F(JobListPageTest, TheReportShownIsNotReadAgain)
{
    // Ids 1, 2 and 3, so the list shows missing, without, with_report. That puts with_report at
    // row 2 and without at row 1.
    const int with_report = add_job("with report");
    const int without = add_job("without report");
    const int missing = add_job("missing file");
    add_report(with_report, "r1.log", "2024-05-01 10:00:00", "0 [t] : one\r\n");
    EXPECT_TRUE(dm->exec_sql("insert into tbljobreport (jobid, filename, creation_time) values (?, 'gone.log', ?)",
                             {missing, "2024-05-01 10:00:00"}));
    Tfbackupman page;
    page.resize(900, 600);
    page.show();
    // The first job (the highest id) has a report row whose file is gone: an empty pane, no message.
    EXPECT_EQ(page.SelectedJobId(), missing);
    EXPECT_TRUE(pane(page).empty());
    // The report name is recorded even though its file could not be read.
    EXPECT_EQ(page.LastShownReport(), "gone.log");

    click_row(page, 2);
    EXPECT_EQ(page.SelectedJobId(), with_report);
    EXPECT_EQ(pane(page), (std::vector<Line>{{"[t] : one", "#408080"}}));
    QTextEdit* memo = child<QTextEdit>(&page, "mmmsg");
    // A selection is lost whenever the text is replaced, so it shows whether the report was read
    // again.
    memo->selectAll();

    // The file changes on disk, but the same report is not read again: text and selection stay.
    writeFile(reports() + "r1.log", "2 [t] : rewritten\r\n");
    click_row(page, 2);
    EXPECT_EQ(pane(page), (std::vector<Line>{{"[t] : one", "#408080"}}));
    EXPECT_TRUE(memo->textCursor().hasSelection());

    // A newer report of the job is shown at the next click.
    add_report(with_report, "r2.log", "2024-05-02 10:00:00", "1 [t] : two\r\n");
    click_row(page, 2);
    EXPECT_EQ(pane(page), (std::vector<Line>{{"[t] : two", "#0000ff"}}));

    // A job without any report empties the pane.
    click_row(page, 1);
    EXPECT_EQ(page.SelectedJobId(), without);
    EXPECT_TRUE(pane(page).empty());
    // The recorded name is cleared, so a later click on a job with a report reads it fresh.
    EXPECT_EQ(page.LastShownReport(), "");
    EXPECT_EQ(dialogs.count(), 0u);
}

TEST_F(JobListPageTest, AnEmptyJobTableLeavesThePaneAsItWas)
{
    const int id = add_job("only");
    add_report(id, "only.log", "2024-05-01 10:00:00", "0 [t] : kept\r\n");
    Tfbackupman page;
    ASSERT_EQ(pane(page).size(), 1u);
    // Rows deleted behind the page's back: the refresh finds nothing to select, and the pane
    // changes only when a job is selected.
    ASSERT_TRUE(dm->exec_sql("delete from tbljob"));
    page.btnrefreshClick();
    EXPECT_TRUE(listed_ids(page).empty());
    EXPECT_EQ(page.SelectedJobId(), 0);
    EXPECT_EQ(pane(page), (std::vector<Line>{{"[t] : kept", "#408080"}}));
}

TEST_F(JobListPageTest, HeaderClicksSortAscendingDescendingThenById)
{
    // Ids 1 to 10 in this order. The mixed case of "B" and "J" tests case-blind comparison.
    for (const char* name : {"c", "B", "a", "d", "e", "f", "g", "h", "i", "J"}) add_job(name);
    Tfbackupman page;
    page.resize(900, 600);
    page.show();
    EXPECT_EQ(listed_ids(page), (std::vector<int>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
    ASSERT_EQ(page.SelectedJobId(), 10);

    click_header(page, 0);
    // Numeric comparison of ids: as text, "10" would sort before "2".
    EXPECT_EQ(listed_ids(page), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));  // 9 before 10
    EXPECT_EQ(page.SelectedJobId(), 10) << "the selection follows its row";
    click_header(page, 0);
    EXPECT_EQ(listed_ids(page), (std::vector<int>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
    click_header(page, 0);
    // The third click on ID gives ascending order again.
    EXPECT_EQ(listed_ids(page), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // The cycle goes on over another column; names compare without case.
    click_header(page, 1);
    // By name, ignoring case: a(3), B(2), c(1), then d…J in id order.
    EXPECT_EQ(listed_ids(page), (std::vector<int>{3, 2, 1, 4, 5, 6, 7, 8, 9, 10}));
    // A reload brings the query's order back but keeps the sort state.
    page.btnrefreshClick();
    EXPECT_EQ(listed_ids(page), (std::vector<int>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
    // The rows are back in query order, but the sort state still holds column 1 with direction 1.
    EXPECT_EQ(page.SortState().Direction(), 1);
    EXPECT_EQ(page.SortState().Column(), 1);
}

TEST_F(JobListPageTest, NewEditAndCopyOpenTheEditorAndReloadAfterASave)
{
    const int a = add_job("a");
    // a = 1 and b = 2, listed b then a. Each job has its own report, so a reselection can be
    // checked by its pane text.
    const int b = add_job("b");
    add_report(b, "b.log", "2024-05-01 10:00:00", "0 [t] : b\r\n");
    add_report(a, "a.log", "2024-05-01 10:00:00", "0 [t] : a\r\n");
    Tfbackupman page;
    page.resize(900, 600);
    page.show();
    std::vector<std::pair<int, bool>> opened;
    bool save = false;
    // Replaces the editor. It records the id and the copy flag, adds a job when the editor is
    // meant to have saved, and its return value tells the page whether to reload.
    page.edit_job = [&](int32_t id, bool copy) {
        opened.emplace_back(id, copy);
        if (save) add_job("made by the editor");
        return save;
    };
    int checks = 0;
    bool configured = false;
    // Replaces the server check. The count shows that New consults it before opening the editor.
    page.check_server_configured = [&] {
        ++checks;
        return configured;
    };

    page.btnnewClick();
    EXPECT_EQ(checks, 1);
    EXPECT_TRUE(opened.empty()) << "no server: the editor does not open";
    configured = true;
    page.btnnewClick();
    // New opens the editor with id 0 and no copy flag.
    EXPECT_EQ(opened, (std::vector<std::pair<int, bool>>{{0, false}}));
    EXPECT_EQ(listed_ids(page).size(), 2u) << "cancelled: no reload";

    save = true;
    click_row(page, 1);
    ASSERT_EQ(page.SelectedJobId(), a);
    page.btneditClick();
    EXPECT_EQ(opened.back(), std::make_pair(a, false));
    // A save reloads the list, which now includes the job the hook added.
    ASSERT_EQ(listed_ids(page).size(), 3u);
    EXPECT_EQ(page.SelectedJobId(), a) << "the edited job is selected again";
    EXPECT_EQ(pane(page), (std::vector<Line>{{"[t] : a", "#408080"}})) << "and its report shows";

    page.btncopyClick();
    EXPECT_EQ(opened.back(), std::make_pair(a, true));
    EXPECT_EQ(listed_ids(page).size(), 4u);
    // A copy does not keep the source selected; the first row, the highest id, is selected
    // instead.
    EXPECT_EQ(page.SelectedJobId(), listed_ids(page)[0]) << "after a copy the newest job is selected";

    // A double click edits (the view takes it for the row it was pressed on).
    QTableView* lv = child<QTableView>(&page, "lv");
    // A single click first selects row 2, so the double click that follows edits that same job.
    click_row(page, 2);
    const int third = listed_ids(page)[2];
    QTest::mouseDClick(lv->viewport(), Qt::LeftButton, {}, lv->visualRect(lv->model()->index(2, 1)).center());
    EXPECT_EQ(opened.back(), std::make_pair(third, false));
    EXPECT_EQ(dialogs.count(), 0u);
}

TEST_F(JobListPageTest, CommandsWithoutASelectionSaySo)
{
    Tfbackupman page;
    bool opened = false;
    page.edit_job = [&](int32_t, bool) { return opened = true; };
    page.btneditClick();
    page.btncopyClick();
    page.btndeleteClick();
    page.btnrunClick();
    EXPECT_FALSE(opened);
    // One message per command, in the order the commands were called, and the editor hook is never
    // called.
    EXPECT_EQ(dialogs.texts(),
              (std::vector<std::string>{"Please select a job.", "Please select a job.",
                                        "Please select a job to delete .", "Please select a job to run."}));
}

TEST_F(JobListPageTest, DeleteAsksThenRemovesTheRowOnly)
{
    const int a = add_job("a");
    const int b = add_job("b");
    add_report(b, "b.log", "2024-05-01 10:00:00", "2 [t] : b failed\r\n");
    Tfbackupman page;
    ASSERT_EQ(page.SelectedJobId(), b);

    // The queued answer is returned by the next confirmation. No leaves both rows in place.
    dialogs.answer(DialogButton::No);
    page.btndeleteClick();
    EXPECT_EQ(listed_ids(page), (std::vector<int>{b, a}));

    dialogs.answer(DialogButton::Yes);
    page.btndeleteClick();
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"Are you sure to delete selected job?",
                                                         "Are you sure to delete selected job?"}));
    EXPECT_EQ(listed_ids(page), (std::vector<int>{a}));
    EXPECT_EQ(page.SelectedJobId(), 0);
    // Removing the selected row clears the selection but does not clear the report pane.
    EXPECT_EQ(pane(page), (std::vector<Line>{{"[t] : b failed", "#ff0000"}})) << "the pane keeps its text";
    auto q = dm->open_query("select id from tbljob");
    ASSERT_TRUE(q);
    EXPECT_EQ(q->RecordCount(), 1);
    // Its reports stay, and no schedule notice is written.
    q = dm->open_query("select id from tbljobreport where jobid=?", {b});
    EXPECT_EQ(q->RecordCount(), 1);
    EXPECT_FALSE(fileExists(data.dataFolder() + "Schedule/schedule.ntf"));
}

TEST_F(JobListPageTest, AFailedDeleteShowsTheCatalogueErrorAndTheStatement)
{
    const int id = add_job("a");
    Tfbackupman page;
    // The trigger makes every delete on tbljob fail with the message "kept".
    ASSERT_TRUE(dm->exec_sql("create trigger keep before delete on tbljob begin select raise(abort, 'kept'); end"));
    dialogs.answer(DialogButton::Yes);
    page.btndeleteClick();
    // Three messages: the confirmation, the catalogue error, then the failed statement.
    ASSERT_EQ(dialogs.count(), 3u);
    EXPECT_NE(dialogs.texts()[1].find("kept"), std::string::npos) << dialogs.texts()[1];
    EXPECT_EQ(dialogs.texts()[2], "Failed to delete job , sql=delete from tbljob where id=" + std::to_string(id));
    EXPECT_EQ(listed_ids(page).size(), 1u);
}

TEST_F(JobListPageTest, RunNowStartsTheAgentWithItsArgumentsAndNoShell)
{
    const int id = add_job("run me");
    TempDir dir;
    // A blank, a semicolon and a dollar sign in the path: a shell would split the command line or
    // expand $x here.
    const std::string folder = dir.path() + "/with blank; and $x/";
    fs::create_directories(folder);
    // A stand-in that records the argument vector it was given.
    writeFile(folder + "HalvoraRunner", "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"$(dirname \"$0\")/argv.txt\"\n");
    // Execute permission, so the page can start the script directly.
    fs::permissions(folder + "HalvoraRunner", fs::perms::owner_all);
    Tfbackupman page;
    page.agent_folder = folder;

    dialogs.answer(DialogButton::No);
    page.btnrunClick();
    EXPECT_EQ(page.LastAgentPid(), 0);

    dialogs.answer(DialogButton::Yes);
    page.btnrunClick();
    EXPECT_GT(page.LastAgentPid(), 0);
    // The process runs on its own, so the test waits until the last argument, "show", has been
    // written.
    ASSERT_TRUE(wait_until([&] { return readFile(folder + "argv.txt").find("show\n") != std::string::npos; }));
    // Three separate arguments, exactly as given: the full program path, jobid=<id> and show.
    EXPECT_EQ(readFile(folder + "argv.txt"), folder + "HalvoraRunner\njobid=" + std::to_string(id) + "\nshow\n");
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"Do you really want to run this job now?",
                                                         "Do you really want to run this job now?"}));

    // No agent there: said so.
    page.agent_folder = dir.path() + "/nothing/";
    dialogs.answer(DialogButton::Yes);
    page.btnrunClick();
    // Four messages: the two earlier confirmations, this confirmation and the failure.
    ASSERT_EQ(dialogs.count(), 4u);
    EXPECT_EQ(dialogs.last_text().rfind("Failed to start " + dir.path() + "/nothing/HalvoraRunner: ", 0), 0u)
        << dialogs.last_text();
}

TEST_F(JobListPageTest, ToolbarCarriesTheSixCommands)
{
    QWidget host;
    // The toolbar is built over buttons and dividers owned by the host. The page fills the first
    // six buttons, and buttons[6] shows a seventh slot exists and stays hidden.
    std::array<QToolButton*, TToolbarSlots::kButtons> buttons;
    std::array<QWidget*, TToolbarSlots::kDividers> dividers;
    for (auto& b : buttons) b = new QToolButton(&host);
    for (auto& d : dividers) d = new QFrame(&host);
    TToolbarSlots toolbar(buttons, dividers);
    host.show();
    add_job("a");
    Tfbackupman page;
    int opened = 0;
    // The comma expression counts the call and returns false, so no reload follows.
    page.edit_job = [&](int32_t, bool) { return ++opened, false; };
    toolbar.reset();
    page.AttachToolbar(toolbar);

    const std::vector<std::pair<std::string, std::string>> expected = {
        {"New Backup", "New backup job"},
        {"Edit", "Edit selected backup job"},
        {"Copy", "Create a new job from existing job"},
        {"Delete", "Delete selected job"},
        {"Refresh", "Reload jobs"},
        {"Run Now", "Run selected job"},
    };
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(buttons[i]->text().toStdString(), expected[i].first);
        EXPECT_EQ(buttons[i]->statusTip().toStdString(), expected[i].second);
        EXPECT_TRUE(buttons[i]->isVisible()) << i;
        EXPECT_FALSE(buttons[i]->icon().isNull()) << i;
    }
    EXPECT_FALSE(buttons[6]->isVisible());
    for (QWidget* d : dividers) EXPECT_TRUE(d->isVisible());
    // Slots 1 and 2 are Edit and Copy. Each opens the editor for the selected job.
    toolbar.click(1);
    toolbar.click(2);
    EXPECT_EQ(opened, 2);
}

TEST_F(JobListPageTest, ThePanesMenuCopiesOnlyASelection)
{
    const int id = add_job("a");
    add_report(id, "a.log", "2024-05-01 10:00:00", "0 [t] : text\r\n");
    Tfbackupman page;
    QAction* copy = nullptr;
    for (QAction* a : child<QMenu>(&page, "pmmsg")->actions())
        if (a->objectName() == "mmCopy1") copy = a;
    ASSERT_NE(copy, nullptr);
    // Opening the menu updates Copy's enabled state from the pane's current selection.
    page.pmmsgPopup();
    EXPECT_FALSE(copy->isEnabled());
    action(&page, "Select All")->trigger();
    page.pmmsgPopup();
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_EQ(child<QTextEdit>(&page, "mmmsg")->textCursor().selectedText(), "[t] : text");
}

TEST(JobListModel, PassesTheModelTesterThroughLoadSortAndRemove)
{
    window_app();
    TJobListModel model(kBackupJobColumns);
    // Fatal mode stops the test at the first breach of the model contract during any of the calls
    // below.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.SetRows({{3, {"3", "c"}}, {2, {"2", "a"}}, {1, {"1", "b"}}});
    // Row 2 holds job 1, with text "b".
    QPersistentModelIndex held = model.index(2, 1);
    TJobListSort sort;
    // One click on column 1 sorts by name ascending: a(2), b(1), c(3).
    sort.ColumnClick(1);
    model.SortRows(sort);
    EXPECT_EQ(model.JobId(0), 2);
    EXPECT_EQ(held.row(), 1) << "job 1 moved to the middle";
    EXPECT_EQ(held.data().toString(), "b");
    // Removing job 2 moves c(3) up to row 1. A job that is no longer listed gives row -1.
    model.RemoveRow(0);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.RowOfJob(3), 1);
    EXPECT_EQ(model.RowOfJob(2), -1);
    // The cells run out at two texts, so column 7 reads as an empty string.
    EXPECT_EQ(model.index(0, 7).data().toString(), "") << "a row with fewer texts than columns";
}

}  // namespace
