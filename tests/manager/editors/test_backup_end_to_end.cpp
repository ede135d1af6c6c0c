// A backup job made in the editor, run by the real programs against the fixture's
// MariaDB server: once by Run Now (the real HalvoraRunner beside the manager), once
// by the real HalvoraClock from a schedule a little ahead; each run's backup, row
// and report show on the backup page.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QTimeEdit>

#include "manager/editors/backup_editor.h"
#include "manager/editors/backup_page.h"
#include "manager/editors/check_tree_view.h"
#include "manager/editors/widget_mysqldbs.h"
#include "scheduler/clock_program_support.h"
#include "support/window_fixture.h"

// Passed to posix_spawn below so that HalvoraClock starts with the same environment as the test
// process.
extern char** environ;

namespace {

using namespace halvora::test;

// Each test gets its own database from uniqueName("edited") holding a parts table with two rows, a
// server row named db01 that points at the fixture's MariaDB, and a temporary folder for the
// backups; the destructor drops the database again.
class BackupEndToEnd : public WindowTest {
protected:
    BackupEndToEnd() : database(uniqueName("edited"))
    {
        module->reopen_delay_ms = 0;
        const Services& s = services();
        // The editor's server combo later finds this row by the text "db01"; sslconn is fixed at
        // 0.
        dm->exec_sql(
            "insert into tblserver (servername, dbhost, port, dbuser, dbpwd, sslconn) values (?, ?, ?, ?, ?, 0)",
            {"db01", s.mysqlHost, s.mysqlPort, s.mysqlUser, s.mysqlPassword});
        // The name is quoted with backticks in every statement; the dump checks below look for the
        // parts table and its (1,'bolt') row.
        EXPECT_EQ(mysqlExec("CREATE DATABASE `" + database + "`; CREATE TABLE `" + database +
                            "`.parts (id int primary key, name varchar(20)); INSERT INTO `" + database +
                            "`.parts VALUES (1, 'bolt'), (2, 'nut')")
                      .exitCode,
                  0);
    }
    // The exit code is ignored here, so a failed drop does not fail the test.
    ~BackupEndToEnd() override { mysqlExec("DROP DATABASE `" + database + "`"); }

    // Makes the job in the editor as a user would; `prepare` sets what differs.
    int make_job(const QString& name, const std::function<void(Tfbackupedit&)>& prepare)
    {
        Tfbackupedit editor(0, false);
        auto* panel = child<TWidgetMySQLDB>(&editor, "widgetmysqldb");
        QTest::keyClicks(child<QLineEdit>(&editor, "edtjobname"), name);
        auto* server = child<QComboBox>(&editor, "cmbserver");
        server->setCurrentIndex(server->findText("db01"));
        // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
        // test emits it itself; the panel's Busy() must then turn false before the tree is read.
        emit server->activated(server->currentIndex());
        EXPECT_TRUE(wait_until([&] { return !panel->Busy(); }));
        auto* tree = child<TCheckTreeView>(&editor, "tvdatabases");
        // Exactly one node must match the database name at any depth; with none the job is not
        // made and 0 is returned, which makes the caller's ASSERT_GT fail.
        const auto nodes = tree->findItems(QString::fromStdString(database), Qt::MatchExactly | Qt::MatchRecursive);
        EXPECT_EQ(nodes.size(), 1);
        if (nodes.isEmpty()) return 0;
        tree->ChangeNodeState(nodes.first(), csChecked);
        // The dumps land in this test's temporary folder.
        child<QComboBox>(&editor, "edtbackuppath")->setEditText(QString::fromStdString(backups.path()));
        prepare(editor);
        QTest::mouseClick(child<QPushButton>(&editor, "btnok"), Qt::LeftButton);
        // If the editor was not accepted, the text of the last dialog shown is printed to explain
        // why.
        EXPECT_EQ(editor.result(), QDialog::Accepted) << dialogs.last_text();
        // The new job's id is taken as the highest id in tbljob; if the query fails, 0 is
        // returned.
        auto q = dm->open_query("select max(id) from tbljob");
        return q ? q->Field(0).AsInteger() : 0;
    }

    std::string report_of(int jobid)
    {
        // Returns an empty string until the job's report row exists, which is what both tests poll
        // for.
        auto q = dm->open_query("select filename from tbljobreport where jobid=?", {jobid});
        return q && !q->Eof() ? q->Field(0).AsString() : std::string();
    }

    // The page's texts of a job's row, by column caption.
    static std::map<QString, QString> row_texts(TJobListPage& page, int jobid)
    {
        // If no row holds the job id in column 0, the map stays empty and the callers' at()
        // throws.
        std::map<QString, QString> texts;
        QAbstractItemModel* model = child<QTableView>(&page, "lv")->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->index(r, 0).data().toInt() != jobid) continue;
            for (int c = 0; c < model->columnCount(); ++c)
                texts[model->headerData(c, Qt::Horizontal).toString()] = model->index(r, c).data().toString();
        }
        return texts;
    }

    std::string database;
    TempDir backups;
};

TEST_F(BackupEndToEnd, RunNowBacksUpAndThePageShowsTheReport)
{
    // Format 2 is chosen; the dump is read below as plain text.
    const int id = make_job("run now", [](Tfbackupedit& e) { child<QRadioButton>(&e, "rbbackupformat2")->click(); });
    ASSERT_GT(id, 0);
    Tfbackupman page;
    page.resize(900, 600);
    page.show();
    // The folder needs its trailing slash; the real runner is looked up in the build's bin folder.
    page.agent_folder = binDir() + "/";
    // The Run Now button acts on the selected job, so the new job must be the one selected.
    ASSERT_EQ(page.SelectedJobId(), id);
    // A Yes is queued for any question btnrunClick asks before it starts the agent.
    dialogs.answer(DialogButton::Yes);
    page.btnrunClick();
    ASSERT_GT(page.LastAgentPid(), 0) << dialogs.last_text();
    // The report row is written last; the shown agent then waits 30 s before it ends.
    ASSERT_TRUE(wait_until([&] { return !report_of(id).empty(); }, 120000));
    // The test ends the agent itself instead of waiting out those 30 s.
    kill(static_cast<pid_t>(page.LastAgentPid()), SIGTERM);

    auto backup = dm->open_query("select isok, backupname, dbname from tblbackups where jobid=?", {id});
    ASSERT_TRUE(backup && !backup->Eof());
    EXPECT_EQ(backup->FieldByName("isok").AsInteger(), 1);
    EXPECT_EQ(backup->FieldByName("dbname").AsString(), database);
    // backupname holds the path of the dump file.
    const std::string dump = readFile(backup->FieldByName("backupname").AsString());
    EXPECT_NE(dump.find("CREATE TABLE `parts`"), std::string::npos);
    EXPECT_NE(dump.find("(1,'bolt')"), std::string::npos);

    // The page is reloaded so that it shows the run's status, time and report.
    page.btnrefreshClick();
    const auto texts = row_texts(page, id);
    EXPECT_EQ(texts.at("Status"), "Succeeded");
    EXPECT_FALSE(texts.at("Last Run Time").isEmpty());
    EXPECT_EQ(page.LastShownReport(), report_of(id));
    const QString pane = child<QTextEdit>(&page, "mmmsg")->toPlainText();
    EXPECT_TRUE(pane.contains("Job Status : [Succeeded]")) << pane.toStdString();
    EXPECT_FALSE(pane.startsWith("0 ")) << "lines show without their level digit";
}

TEST_F(BackupEndToEnd, TheClockStartsAScheduledJobAndRefreshShowsIt)
{
    // A one-off run a little ahead, in whole seconds.
    const QDateTime due = QDateTime::currentDateTime().addSecs(45);
    const int id = make_job("scheduled", [&](Tfbackupedit& e) {
        child<QRadioButton>(&e, "rbbackupformat3")->click();
        child<QCheckBox>(&e, "ckbuseschedule")->setChecked(true);
        child<QComboBox>(&e, "cmbtype")->setCurrentIndex(0);
        child<QDateEdit>(&e, "dtpdate")->setDate(due.date());
        child<QTimeEdit>(&e, "dtptime")->setTime(QTime(due.time().hour(), due.time().minute(), due.time().second()));
    });
    ASSERT_GT(id, 0);
    auto q = dm->open_query("select nextruntime from tbljob where id=?", {id});
    EXPECT_EQ(q->Field(0).AsString(), due.toString("yyyy-MM-dd HH:mm:ss").toStdString());

    Tfbackupman page;
    page.resize(900, 600);
    page.show();
    // The row must show no run yet, so the later check proves that the clock made the run.
    EXPECT_TRUE(row_texts(page, id).at("Last Run Time").isEmpty());

    std::string program = binDir() + "/HalvoraClock";
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
    ChildGuard clock{pid};
    // The run is due after 45 s, so up to 150 s are allowed; on a timeout the clock's log is
    // printed.
    ASSERT_TRUE(wait_until([&] { return !report_of(id).empty(); }, 150000))
        << readFile(data.dataFolder() + "Log/HalvoraClock.log");

    page.btnrefreshClick();
    const auto texts = row_texts(page, id);
    EXPECT_EQ(texts.at("Status"), "Succeeded");
    EXPECT_FALSE(texts.at("Last Run Time").isEmpty());
    EXPECT_TRUE(child<QTextEdit>(&page, "mmmsg")->toPlainText().contains("Job Status : [Succeeded]"));
    auto backup = dm->open_query("select isok, backupname from tblbackups where jobid=?", {id});
    ASSERT_TRUE(backup && !backup->Eof());
    EXPECT_EQ(backup->FieldByName("isok").AsInteger(), 1);
    // Format 3 writes a gzip file; gzip -dc unpacks it to stdout for the check.
    RunResult dump = run({"gzip", "-dc", backup->FieldByName("backupname").AsString()});
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    EXPECT_NE(dump.out.find("CREATE TABLE `parts`"), std::string::npos);

    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The pid is cleared once reaped, so the guard no longer holds it.
    clock.pid = 0;
    // The clock must end on SIGTERM with exit code 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
