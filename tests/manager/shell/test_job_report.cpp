// The Job Report page and the report settings dialog on the offscreen platform,
// over a real catalogue and report folder, with the agent's own report purge
// reading what the dialog saved.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextEdit>
#include <filesystem>

#include "agent/job_context.h"
#include "agent/report_purge.h"
#include "catalog/catalog_error_sink.h"
#include "catalog/fdm.h"
#include "catalog/records.h"
#include "manager/base/job_reports.h"
#include "manager/base/manager_helpers.h"
#include "manager/base/manager_ini.h"
#include "manager/base/report_lines.h"
#include "manager/shell/jobreport_page.h"
#include "manager/shell/jobreport_settings.h"
#include "page_test_support.h"
#include "platform/datetime.h"
#include "platform/report_settings.h"
#include "support/window_fixture.h"

namespace {

using namespace halvora::test;

TEST(ReportLines, ColourRunsFollowTheLevelDigitAndKeepTheTextAsItStands)
{
    // Each entry is one raw line from a report file: a level digit, a space and the text, or a
    // line with no level digit of its own.
    const std::vector<std::string> lines = {
        "header before any level",
        "0 [2020-04-04 10:00:00] : Job Begin",
        "",
        "1 [2020-04-04 10:00:01] : <b>not bold</b> & <i>",
        "2 [2020-04-04 10:00:02] : Failed",
        "x continued error text",
        "2",
        "0 [2020-04-04 10:00:03] : 100% done",
    };
    // Every non-empty line loses its first two characters whether or not it starts with a digit,
    // so "header before any level" becomes "ader before any level". A line with no digit takes the
    // last level seen, or kNoLevel if none has been seen yet. The empty line gives no run, and a
    // bare "2" gives an empty level-2 run.
    const std::vector<TReportRun> expected = {
        {kNoLevel, "ader before any level"},
        {0, "[2020-04-04 10:00:00] : Job Begin"},
        {1, "[2020-04-04 10:00:01] : <b>not bold</b> & <i>"},
        {2, "[2020-04-04 10:00:02] : Failed"},
        {2, "continued error text"},
        {2, ""},
        {0, "[2020-04-04 10:00:03] : 100% done"},
    };
    // The markup in the texts is kept as written, with nothing escaped or stripped.
    EXPECT_EQ(report_runs(lines), expected);

    // The page test reads these as blue-green-red bytes: 0x808040 shows as red 0x40, green 0x80,
    // blue 0x80, so level 1 is blue and level 2 is red on screen. Any level without its own colour
    // gives kNoColor.
    const std::pair<int, uint32_t> colors[] = {{0, 0x808040}, {1, 0xFF0000}, {2, 0x0000FF}, {kNoLevel, kNoColor}};
    for (const auto& [level, color] : colors) EXPECT_EQ(report_level_color(level), color) << level;
}

TEST(ReportLines, StateAndTypeTexts)
{
    // The page test shows states 1 and 2 as "Partial Succeeded" and "Failed.", so 0 to 3 are the
    // known states. Anything outside that range, negative included, gives an empty text.
    EXPECT_EQ(report_state_text(0), "Succeeded.");
    EXPECT_EQ(report_state_text(3), "Canceled by user");
    EXPECT_EQ(report_state_text(4), "");
    EXPECT_EQ(report_state_text(-1), "");
    // Job type codes 0 to 2 have names, which the page shows as Backup, Restore and
    // Synchronization. Code 3 gives an empty name.
    EXPECT_EQ(report_type_text(job_type_from_code(2)), "Synchronization");
    EXPECT_EQ(report_type_text(job_type_from_code(3)), "");
}

// Fixture that fills tbljobreport and the report folder directly, then drives a real Tfjobreport
// through its toolbar, its tree of job types (tvlog), its run list (lvdata) and its text pane
// (mmlog).
class JobReportPage : public WindowTest {
protected:
    // The folder the page reads report files from and deletes them in, under the data folder of
    // the test profile.
    std::string reports() const { return data.dataFolder() + "Reports/"; }

    // Every row gets jobid 1. The returned id is the new row's key, read from the same connection
    // right after the insert.
    int add_report(const std::string& jobname, int jobtype, const std::string& created, const std::string& file,
                   int state = 0)
    {
        EXPECT_TRUE(
            dm->exec_sql("insert into tbljobreport (jobid, jobname, filename, jobtype, creation_time, jobstate) "
                         "values (1, ?, ?, ?, ?, ?)",
                         {jobname, file, jobtype, created, state}));
        return static_cast<int>(dm->LastInsertId());
    }
    // Creates the report folder on demand, so a test that never calls this also covers the case
    // where the folder is missing.
    void write_report(const std::string& name, const std::string& text)
    {
        std::filesystem::create_directories(reports());
        writeFile(reports() + name, text);
    }
    int row_count()
    {
        auto q = dm->open_query("select count(*) as n from tbljobreport");
        // -1 tells a failed query apart from an empty table.
        return q ? Tdm::field_as_int(*q, "n") : -1;
    }

    // Exactly one tree node must carry the caption. If none does, the failure is recorded and a
    // null item comes back.
    QTreeWidgetItem* node(const QString& text)
    {
        auto found = tvlog()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        EXPECT_EQ(found.size(), 1) << text.toStdString();
        return found.value(0);
    }
    QTreeWidget* tvlog() { return child<QTreeWidget>(&page, "tvlog"); }
    QTreeWidget* lvdata() { return child<QTreeWidget>(&page, "lvdata"); }
    QTextEdit* mmlog() { return child<QTextEdit>(&page, "mmlog"); }
    // Columns are 0 creation time, 1 job name, 2 state text and 3 type text, in the order the rows
    // appear on screen.
    std::vector<std::string> listed(int column = 1)
    {
        std::vector<std::string> out;
        for (int i = 0; i < lvdata()->topLevelItemCount(); ++i)
            out.push_back(lvdata()->topLevelItem(i)->text(column).toStdString());
        return out;
    }
    // The toolbar is attached only after the page is shown, so captions and visibility are read
    // from the live page.
    void show_page()
    {
        page.resize(900, 600);
        page.show();
        toolbar.attach(page);
    }

    Tfjobreport page;
    PageToolbar toolbar;
};

TEST_F(JobReportPage, ToolbarAndTreeFilterNewestFirst)
{
    // Creation times are out of insert order, to show that the list sorts newest first rather than
    // by row id.
    add_report("nightly", 0, "2024-01-01 10:00:00", "a.log", 0);
    add_report("restore old", 1, "2024-01-02 10:00:00", "b.log", 2);
    add_report("restore new", 1, "2024-03-01 10:00:00", "c.log", 1);
    add_report("sync", 2, "2024-02-01 10:00:00", "d.log", 3);
    show_page();
    // Showing the page makes the global page pointer refer to it.
    EXPECT_EQ(fjobreport, &page);
    const std::vector<QString> captions = {"Refresh", "Delete", "Clear", "Settings"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(toolbar.caption(i), captions[i]);
        EXPECT_TRUE(toolbar.shown(i));
    }
    // Buttons 4 to 6 of the shared toolbar are hidden, and so is the divider after Clear.
    for (int i = 4; i < 7; ++i) EXPECT_FALSE(toolbar.shown(i)) << i;
    EXPECT_FALSE(toolbar.divider_shown(2));
    EXPECT_EQ(toolbar.bar->button(2)->statusTip(), "Delete all report");

    // Nothing is listed until a node is clicked.
    EXPECT_EQ(lvdata()->topLevelItemCount(), 0);
    // The Restore node lists only job type 1, newest first.
    click_item(tvlog(), node("Restore"));
    EXPECT_EQ(listed(), (std::vector<std::string>{"restore new", "restore old"}));
    EXPECT_EQ(listed(0), (std::vector<std::string>{"2024-03-01 10:00:00", "2024-01-02 10:00:00"}));
    EXPECT_EQ(listed(2), (std::vector<std::string>{"Partial Succeeded", "Failed."}));
    EXPECT_EQ(listed(3), (std::vector<std::string>{"Restore", "Restore"}));

    click_item(tvlog(), node("All Jobs"));
    EXPECT_EQ(listed(), (std::vector<std::string>{"restore new", "sync", "restore old", "nightly"}));
    EXPECT_EQ(listed(2)[1], "Canceled by user");

    // Refresh reloads the node's list; a click on the same node does not.
    add_report("later", 0, "2024-04-01 10:00:00", "e.log");
    click_item(tvlog(), node("All Jobs"));
    EXPECT_EQ(lvdata()->topLevelItemCount(), 4);
    toolbar.click(0);
    EXPECT_EQ(listed().front(), "later");
    EXPECT_TRUE(dialogs.texts().empty());
}

TEST_F(JobReportPage, ReportIsShownAsPlainTextInTheColourOfItsLevel)
{
    // The file has CRLF line ends, markup, an empty line and a continuation line with no level
    // digit, so display goes through the same run rules as report_runs.
    write_report("r.log", "0 [2024-01-01 10:00:00] : Job Begin\r\n"
                          "1 [2024-01-01 10:00:01] : <b>bold?</b> <script>x</script>\r\n"
                          "\r\n"
                          "2 [2024-01-01 10:00:02] : Failed\r\n"
                          "  continued\r\n");
    add_report("nightly", 0, "2024-01-01 10:00:00", "r.log");
    add_report("gone", 0, "2023-01-01 10:00:00", "missing.log");
    show_page();
    click_item(tvlog(), node("Backup"));
    click_item(lvdata(), lvdata()->topLevelItem(0));
    // Markup appears as literal text, the empty line is gone, and "  continued" loses its two
    // leading spaces.
    EXPECT_EQ(mmlog()->toPlainText().toStdString(), "[2024-01-01 10:00:00] : Job Begin\n"
                                                    "[2024-01-01 10:00:01] : <b>bold?</b> <script>x</script>\n"
                                                    "[2024-01-01 10:00:02] : Failed\n"
                                                    "continued");
    // The continuation line inherits level 2 and so shares the red of the Failed line.
    const QColor expected[] = {QColor(0x40, 0x80, 0x80), QColor(0x00, 0x00, 0xFF), QColor(0xFF, 0x00, 0x00),
                               QColor(0xFF, 0x00, 0x00)};
    QTextBlock block = mmlog()->document()->firstBlock();
    for (const QColor& color : expected) {
        ASSERT_TRUE(block.isValid());
        EXPECT_EQ(block.begin().fragment().charFormat().foreground().color(), color) << block.text().toStdString();
        block = block.next();
    }

    // A run whose file is gone leaves the pane as it was.
    click_item(lvdata(), lvdata()->topLevelItem(1));
    EXPECT_NE(mmlog()->toPlainText().indexOf("Job Begin"), -1);
}

// Rows list newest first: "no file", "second", "first". The first Yes therefore deletes a row
// whose file never existed.
TEST_F(JobReportPage, DeleteRemovesTheRowEvenWithoutItsFile)
{
    write_report("keep.log", "0 [t] : first\r\n");
    write_report("del.log", "0 [t] : second\r\n");
    add_report("first", 0, "2024-01-01 10:00:00", "keep.log");
    add_report("second", 0, "2024-02-01 10:00:00", "del.log");
    add_report("no file", 0, "2024-03-01 10:00:00", "gone.log");
    show_page();

    // With no row selected, Delete only shows a prompt and asks nothing.
    toolbar.click(1);  // nothing listed yet
    EXPECT_EQ(dialogs.last_text(), "Please select a log item!");

    click_item(tvlog(), node("All Jobs"));
    click_item(lvdata(), lvdata()->topLevelItem(0));
    dialogs.answer(DialogButton::No);
    toolbar.click(1);
    // Answering No leaves every row in place.
    EXPECT_EQ(row_count(), 3);

    dialogs.answer(DialogButton::Yes);
    toolbar.click(1);
    EXPECT_EQ(dialogs.last_text(), "Do you really want to delete selected job log?");
    EXPECT_EQ(row_count(), 2);
    // The first remaining item is selected and shown.
    EXPECT_EQ(listed(), (std::vector<std::string>{"second", "first"}));
    EXPECT_TRUE(lvdata()->topLevelItem(0)->isSelected());
    // After a deletion the new first row is selected and its report is loaded without a click.
    EXPECT_EQ(mmlog()->toPlainText(), "[t] : second");

    // This deletes "second", removing del.log together with its row. The next Yes deletes "first"
    // and keep.log, leaving an empty list and an empty pane.
    dialogs.answer(DialogButton::Yes);
    toolbar.click(1);
    EXPECT_FALSE(std::filesystem::exists(reports() + "del.log"));
    EXPECT_TRUE(std::filesystem::exists(reports() + "keep.log"));
    dialogs.answer(DialogButton::Yes);
    toolbar.click(1);
    EXPECT_EQ(row_count(), 0);
    EXPECT_EQ(lvdata()->topLevelItemCount(), 0);
    EXPECT_TRUE(mmlog()->toPlainText().isEmpty());
    EXPECT_FALSE(std::filesystem::exists(reports() + "keep.log"));
}

TEST_F(JobReportPage, ClearDeletesOnlyLogFilesAndEveryRow)
{
    show_page();
    // No report folder yet: the rows stay.
    add_report("a", 0, "2024-01-01 10:00:00", "a.log");
    dialogs.answer(DialogButton::Yes);
    toolbar.click(2);
    EXPECT_EQ(row_count(), 1);

    write_report("a.log", "0 [t] : a\r\n");
    // These entries show the filter: only regular files whose extension is exactly lower-case
    // ".log" are removed. Upper case, a ".log.txt" ending and a directory named "sub.log" are all
    // kept.
    write_report("b.LOG", "x");
    write_report("note.txt", "x");
    write_report("c.log.txt", "x");
    std::filesystem::create_directories(reports() + "sub.log");
    click_item(tvlog(), node("All Jobs"));
    dialogs.answer(DialogButton::No);
    toolbar.click(2);
    EXPECT_TRUE(std::filesystem::exists(reports() + "a.log"));

    dialogs.answer(DialogButton::Yes);
    toolbar.click(2);
    EXPECT_EQ(dialogs.last_text(), "Do you really want to clear all reports?");
    EXPECT_FALSE(std::filesystem::exists(reports() + "a.log"));
    for (const char* kept : {"b.LOG", "note.txt", "c.log.txt", "sub.log"})
        EXPECT_TRUE(std::filesystem::exists(reports() + kept)) << kept;
    // Clear empties the whole table, including rows whose files are still on disk.
    EXPECT_EQ(row_count(), 0);
    EXPECT_EQ(lvdata()->topLevelItemCount(), 0);
}

TEST_F(JobReportPage, ReportNamesStayInsideTheReportFolder)
{
    const std::string folder = reports();
    // Only the last path component is kept, with either slash as a separator. A name that is
    // empty, "." or "..", or that ends in a separator, maps to an empty path.
    const std::pair<std::string, std::string> cases[] = {
        {"job_[2024_01_01_00_00_00].log", folder + "job_[2024_01_01_00_00_00].log"},
        {"../../etc/passwd", folder + "passwd"},
        {"..\\..\\secret.log", folder + "secret.log"},
        {"/etc/shadow", folder + "shadow"},
        {"..", ""},
        {".", ""},
        {"", ""},
        {"dir/", ""},
    };
    for (const auto& [name, path] : cases) EXPECT_EQ(report_file_path(name), path) << name;

    // A row naming a file outside the folder never reaches it.
    const std::string outside = data.profile() + "/outside.log";
    writeFile(outside, "0 [t] : outside\r\n");
    // The stored name climbs out of the folder, but it maps to "outside.log" inside the report
    // folder, which does not exist.
    add_report("evil", 0, "2024-01-01 10:00:00", "../../outside.log");
    show_page();
    click_item(tvlog(), node("All Jobs"));
    click_item(lvdata(), lvdata()->topLevelItem(0));
    EXPECT_TRUE(mmlog()->toPlainText().isEmpty());
    dialogs.answer(DialogButton::Yes);
    // Deleting removes the row while the file outside the folder stays.
    toolbar.click(1);
    EXPECT_TRUE(std::filesystem::exists(outside));
    EXPECT_EQ(row_count(), 0);
}

class ReportSettingsDialog : public WindowTest {};

TEST_F(ReportSettingsDialog, DefaultsWithoutAFileAndCancelWritesNothing)
{
    TempDir dir;
    // The file does not exist yet, so the dialog shows its built-in defaults.
    const std::string ini = dir.file("Halvora.ini");
    Tfjobreportsettings dialog(ini);
    EXPECT_EQ(dialog.windowTitle(), "Job Report Settings");
    EXPECT_TRUE(child<QCheckBox>(&dialog, "ckbdeleteold")->isChecked());
    EXPECT_EQ(child<QSpinBox>(&dialog, "udexpiredperiod")->value(), 60);
    EXPECT_EQ(child<QSpinBox>(&dialog, "udexpiredperiod")->minimum(), 1);
    EXPECT_EQ(child<QSpinBox>(&dialog, "udexpiredperiod")->maximum(), 1000);
    EXPECT_EQ(child<QComboBox>(&dialog, "cmbexpireunit")->currentText(), "Day(s)");
    child<QSpinBox>(&dialog, "udexpiredperiod")->setValue(5);
    QTest::mouseClick(child<QPushButton>(&dialog, "btncancel"), Qt::LeftButton);
    // Cancel after an edit must not create the settings file.
    EXPECT_FALSE(std::filesystem::exists(ini));
}

// What the dialog saves beside the programs is what the agent's report purge
// acts on at the end of its next run.
TEST_F(ReportSettingsDialog, TheAgentsReportPurgeFollowsWhatItSaved)
{
    // This is the shared path the agent reads. It is removed before the test and, through the
    // destructor below, on any exit from the test.
    const std::string ini = report_settings_path();
    std::filesystem::remove(ini);
    struct RemovedAtEnd {
        std::string path;
        ~RemovedAtEnd() { std::filesystem::remove(path); }
    } removed{ini};

    // Points the global data module at a local one so that purge_old_reports runs against the test
    // catalogue. It is reset before the module goes out of scope.
    Tfdm agent_module;
    fdm = &agent_module;
    const std::string folder = data.dataFolder() + "Reports/";
    std::filesystem::create_directories(folder);
    const TDateTime now = Now();
    // Ages are in days, as TDateTime counts days: 10.0 / 1440 is ten minutes and 1.0 / 1440 is one
    // minute.
    auto add = [&](const std::string& name, double age_days) {
        writeFile(folder + name, "0 [t] : x\r\n");
        ASSERT_TRUE(dm->exec_sql("insert into tbljobreport (jobid, jobname, filename, jobtype, creation_time, "
                                 "jobstate) values (1, 'j', ?, 0, ?, 0)",
                                 {name, SqlValue::DateTime(now - age_days)}));
    };
    add("ten_minutes.log", 10.0 / 1440);
    add("one_minute.log", 1.0 / 1440);
    auto files = [&] {
        std::vector<std::string> names;
        auto q = dm->open_query("select filename from tbljobreport order by filename");
        for (; q && !q->Eof(); q->Next()) names.push_back(Tdm::field_as_string(*q, "filename"));
        return names;
    };
    // Each purge gets a fresh job and context. The log lines the purge writes to the context are
    // returned for checking.
    auto run_purge = [] {
        TtblJob job;
        TJobContext context;
        purge_old_reports(job, &context);
        return context.lines;
    };

    {  // Switched off: nothing goes.
        // Combo index 0 is Minute(s), so this saves a five-minute limit with deletion switched
        // off.
        Tfjobreportsettings dialog(ini);
        child<QCheckBox>(&dialog, "ckbdeleteold")->setChecked(false);
        child<QSpinBox>(&dialog, "udexpiredperiod")->setValue(5);
        child<QComboBox>(&dialog, "cmbexpireunit")->setCurrentIndex(0);
        QTest::mouseClick(child<QPushButton>(&dialog, "btnok"), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    // With deletion off, both rows survive even though one of them is older than the limit.
    run_purge();
    EXPECT_EQ(files(), (std::vector<std::string>{"one_minute.log", "ten_minutes.log"}));

    {  // Five minutes: the older report goes, row and file.
        // Reopening the dialog shows that the saved values load back: deletion off, 5, Minute(s).
        Tfjobreportsettings dialog(ini);
        EXPECT_FALSE(child<QCheckBox>(&dialog, "ckbdeleteold")->isChecked());
        EXPECT_EQ(child<QSpinBox>(&dialog, "udexpiredperiod")->value(), 5);
        EXPECT_EQ(child<QComboBox>(&dialog, "cmbexpireunit")->currentText(), "Minute(s)");
        child<QCheckBox>(&dialog, "ckbdeleteold")->setChecked(true);
        QTest::mouseClick(child<QPushButton>(&dialog, "btnok"), Qt::LeftButton);
    }
    // The saved fields read back directly: pure holds the tick box, period 5 and unit 0.
    const TReportSettings saved = read_report_settings(ini);
    EXPECT_TRUE(saved.pure);
    EXPECT_EQ(saved.period, 5);
    EXPECT_EQ(saved.unit, 0);
    // Ten minutes exceeds the five-minute limit and one minute does not, so only ten_minutes.log
    // loses both its row and its file.
    const std::vector<std::string> lines = run_purge();
    EXPECT_EQ(files(), std::vector<std::string>{"one_minute.log"});
    EXPECT_FALSE(std::filesystem::exists(folder + "ten_minutes.log"));
    EXPECT_TRUE(std::filesystem::exists(folder + "one_minute.log"));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("Deleting reports older than 5 minute(s) ... ...") != std::string::npos;
    }));
    // Clears the global before agent_module is destroyed.
    fdm = nullptr;
    EXPECT_TRUE(dialogs.texts().empty());
}

TEST_F(ReportSettingsDialog, AFileThatCannotBeWrittenKeepsTheDialogOpen)
{
    TempDir dir;
    // A folder where the file should be.
    const std::string ini = dir.file("Halvora.ini");
    // A directory with the settings file's name makes the write fail.
    std::filesystem::create_directories(ini);
    Tfjobreportsettings dialog(ini);
    dialog.show();
    QTest::mouseClick(child<QPushButton>(&dialog, "btnok"), Qt::LeftButton);
    // A failed save keeps the dialog open and shows exactly one message saying the settings could
    // not be saved.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialogs.count(), 1u);
    EXPECT_NE(dialogs.last_text().find("could not be saved"), std::string::npos);
}

}  // namespace
