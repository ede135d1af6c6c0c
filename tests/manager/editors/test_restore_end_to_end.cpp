// Restore jobs made in the editor, run by the real HalvoraRunner against the
// fixture's MariaDB server, from backups the real agent wrote of the fixture's
// `shop` database: the newest backup by Run Now from the restore page, and a
// chosen older one, encrypted, whose password is the second of the list. Each
// restored database must give back the source's CHECKSUM TABLE.
#include <gtest/gtest.h>
#include <signal.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTextEdit>

#include "catalog/settings_texts.h"
#include "manager/base/backup_job_form.h"
#include "manager/editors/check_list_view.h"
#include "manager/editors/check_tree_view.h"
#include "manager/editors/restore_editor.h"
#include "manager/editors/restore_page.h"
#include "support/job_rows.h"
#include "support/window_fixture.h"

namespace {

using namespace halvora::test;

// Both "Sales" and "sales" are listed, so the two tables are distinct only if the server keeps
// names case-sensitive.
constexpr const char* kShopTables = "customers, orders, blobs, Sales, sales, audit";

// The checksum column of CHECKSUM TABLE, one value a table.
std::string checksums(const std::string& database)
{
    // Each output line reads "table<TAB>checksum". Only the text after the first tab is kept, and
    // each value is followed by ";". For example, "shop.orders\t42" gives "42;". The table column
    // names the database, so dropping it lets the source's checksums compare equal to the
    // target's.
    RunResult r = mysqlExec(std::string("CHECKSUM TABLE ") + kShopTables, database);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::string values;
    for (size_t at = 0; at < r.out.size();) {
        // A final line ending in '\n' sets at to the size and ends the loop. A line with no tab
        // gives npos + 1 = 0, so the whole line is kept.
        const size_t end = std::min(r.out.find('\n', at), r.out.size());
        const std::string line = r.out.substr(at, end - at);
        values += line.substr(line.find('\t') + 1) + ";";
        at = end + 1;
    }
    return values;
}

// The fixture points server db01 at the fixture's real MariaDB. Every target database made through
// target() is dropped in the destructor.
class RestoreEndToEnd : public WindowTest {
protected:
    RestoreEndToEnd()
    {
        module->reopen_delay_ms = 0;
        const Services& s = services();
        dm->exec_sql(
            "insert into tblserver (servername, dbhost, port, dbuser, dbpwd, sslconn) values (?, ?, ?, ?, ?, 0)",
            {"db01", s.mysqlHost, s.mysqlPort, s.mysqlUser, s.mysqlPassword});
    }
    ~RestoreEndToEnd() override
    {
        // The backticks quote the generated name in SQL.
        for (const std::string& db : targets) mysqlExec("DROP DATABASE IF EXISTS `" + db + "`");
    }

    std::string target(const char* prefix)
    {
        // uniqueName keeps the target databases of different runs apart.
        targets.push_back(uniqueName(prefix));
        return targets.back();
    }

    // A backup job of `shop` saved as the backup editor saves it and run by the
    // real agent in the background; the id of its backup row.
    int back_up_shop(const std::string& name, TBackupFormat format, const std::string& key)
    {
        // The form holds the fields the backup editor fills. Encryption is on only when a key is
        // given, and the password and its confirmation are the same key.
        TBackupJobForm form;
        form.jobname = name;
        form.server_selected = true;
        form.servername = "db01";
        form.databases = "shop\r\n";
        form.backuppath = backups.path();
        form.namerule = kDefaultNameRule;
        form.backupoptions = dump_options_text(kDefaultOptionBits, kPanelPacketSize, kPanelNetBufferLength);
        form.backup_format = format;
        form.encryptbackup = !key.empty();
        form.password = form.confirm = key;
        // The save's result is compared to std::nullopt, so any value at all fails the test.
        EXPECT_EQ(save_backup_job(form, {}), std::nullopt);
        const int jobid = last_job_id();  // the save reopened the catalogue
        // The runner gets the new job's id as "jobid=<n>" and must exit with 0.
        const RunResult run_result = run({binDir() + "/HalvoraRunner", "jobid=" + std::to_string(jobid)});
        EXPECT_EQ(run_result.exitCode, 0) << run_result.err;
        auto q = dm->open_query("select id, isok from tblbackups where jobid=?", {jobid});
        EXPECT_TRUE(q && !q->Eof()) << "no backup of job " << jobid;
        // This returns 0 when the job made no backup row, after recording the failure. Otherwise
        // it gives the row's id once its isok has been checked.
        if (!q || q->Eof()) return 0;
        EXPECT_EQ(q->FieldByName("isok").AsInteger(), 1);
        return q->FieldByName("id").AsInteger();
    }

    std::string backup_file(int id)
    {
        auto q = dm->open_query("select backupname from tblbackups where id=?", {id});
        return q && !q->Eof() ? q->Field(0).AsString() : std::string();
    }

    // Makes the restore job in the editor: `shop` of database level into `into`.
    int make_restore_job(const QString& name, const std::string& into, const std::function<void(Tfrestoreedit&)>& more)
    {
        // The job is built through the real editor. It is shown at a fixed size so that the
        // state-icon rectangle is a real spot to click.
        Tfrestoreedit editor(0, false);
        editor.resize(900, 600);
        editor.show();
        QTest::keyClicks(child<QLineEdit>(&editor, "edtjobname"), name);
        auto* tree = child<TCheckTreeView>(&editor, "tvbackups");
        const auto nodes = tree->findItems("shop", Qt::MatchExactly | Qt::MatchRecursive);
        EXPECT_EQ(nodes.size(), 1);
        if (nodes.isEmpty()) return 0;
        tree->scrollToItem(nodes.first());
        // The click lands on the box of the "shop" node, and processEvents lets any queued
        // handling finish before the state is read.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->StateIconRect(nodes.first()).center());
        QApplication::processEvents();
        EXPECT_EQ(StateIndex(nodes.first()), csChecked);
        auto* target_db = child<QLineEdit>(&editor, "edttargetdb");
        target_db->clear();
        QTest::keyClicks(target_db, QString::fromStdString(into));
        more(editor);
        QTest::mouseClick(child<QPushButton>(&editor, "btnok"), Qt::LeftButton);
        EXPECT_EQ(editor.result(), QDialog::Accepted) << dialogs.last_text();
        // The new job is taken as the highest restore job id.
        auto q = dm->open_query("select max(id) from tbljob where jobtype=1");
        return q ? q->Field(0).AsInteger() : 0;
    }

    std::string report_of(int jobid)
    {
        auto q = dm->open_query("select filename from tbljobreport where jobid=?", {jobid});
        return q && !q->Eof() ? q->Field(0).AsString() : std::string();
    }
    std::string report_text(int jobid) { return readFile(data.dataFolder() + "Reports/" + report_of(jobid)); }
    int job_state(int jobid)
    {
        auto q = dm->open_query("select lastrunstate from tbljob where id=?", {jobid});
        // -1 stands for a missing row or an empty last state. A successful run gives 0.
        return q && !q->Eof() && !q->Field(0).IsNull() ? q->Field(0).AsInteger() : -1;
    }

    TempDir backups;
    std::vector<std::string> targets;
};

TEST_F(RestoreEndToEnd, RunNowRestoresTheNewestBackup)
{
    // Pushing the older backup's time back to 2001 makes "newest" unambiguous even if both runs
    // fall in the same second.
    const int older = back_up_shop("shop sql", TBackupFormat::Plain, "");
    const int newer = back_up_shop("shop gzip", TBackupFormat::Gzip, "");
    ASSERT_GT(older, 0);
    ASSERT_GT(newer, 0);
    dm->exec_sql("update tblbackups set creationtime='2001-01-01 00:00:00' where id=?", {older});
    const std::string into = target("restored_newest");
    const int id = make_restore_job("newest shop", into, [](Tfrestoreedit&) {});
    ASSERT_GT(id, 0);

    Tfrestoreman page;
    page.resize(900, 600);
    page.show();
    // The page starts the agent from the folder holding the built binaries.
    page.agent_folder = binDir() + "/";
    ASSERT_EQ(page.SelectedJobId(), id);
    // Yes answers the page's confirmation before Run Now.
    dialogs.answer(DialogButton::Yes);
    page.btnrunClick();
    // A positive pid means the page started an agent. The last message is printed on failure.
    ASSERT_GT(page.LastAgentPid(), 0) << dialogs.last_text();
    // The report row is written last; the shown agent then waits before it ends.
    ASSERT_TRUE(wait_until([&] { return !report_of(id).empty(); }, 120000));
    kill(static_cast<pid_t>(page.LastAgentPid()), SIGTERM);

    const std::string report = report_text(id);
    EXPECT_EQ(job_state(id), 0) << report;
    // The report names the backup it used, which must be the newer file.
    EXPECT_NE(report.find("Backup : " + backup_file(newer)), std::string::npos) << report;
    // The restored copy must give the same checksums as the source.
    EXPECT_EQ(checksums(into), checksums("shop"));

    page.btnrefreshClick();
    QAbstractItemModel* model = child<QTableView>(&page, "lv")->model();
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->index(0, 2).data().toString(), "[db01->shop]");
    // After a refresh the Status column reads "Succeeded" for the finished run.
    EXPECT_EQ(model->index(0, 5).data().toString(), "Succeeded");
    EXPECT_TRUE(child<QTextEdit>(&page, "mmmsg")->toPlainText().contains("Job Status : [Succeeded]"));
}

TEST_F(RestoreEndToEnd, AChosenOlderEncryptedBackupOpensWithTheSecondPassword)
{
    // The older backup is 7z and encrypted, the newer one plain. The chosen list is newest first,
    // so the older backup is row 1.
    const int older = back_up_shop("shop 7z", TBackupFormat::SevenZip, "s3cret key");
    const int newer = back_up_shop("shop sql", TBackupFormat::Plain, "");
    ASSERT_GT(older, 0);
    ASSERT_GT(newer, 0);
    dm->exec_sql("update tblbackups set creationtime='2001-01-01 00:00:00' where id=?", {older});
    const std::string into = target("restored_chosen");
    const int id = make_restore_job("chosen shop", into, [&](Tfrestoreedit& editor) {
        child<QRadioButton>(&editor, "rbchosen")->click();
        auto* list = child<TCheckListView>(&editor, "lvbackups");
        ASSERT_EQ(list->topLevelItemCount(), 2);
        EXPECT_EQ(list->topLevelItem(1)->text(1).toStdString(), backup_file(older)) << "newest first";
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->StateIconRect(list->topLevelItem(1)).center());
        // The wrong password is added first, so the key is the second entry and the runner must
        // get past a failing one.
        for (const char* password : {"wrong one", "s3cret key"}) {
            QTest::keyClicks(child<QLineEdit>(&editor, "edtpwd"), password);
            QTest::mouseClick(child<QPushButton>(&editor, "btnadd"), Qt::LeftButton);
        }
    });
    ASSERT_GT(id, 0);
    auto q = dm->open_query("select descryptpwdlist, resbackups from tbljob where id=?", {id});
    ASSERT_TRUE(q && !q->Eof());
    // Passwords are stored in the order they were added, each ending in CRLF, and resbackups names
    // the chosen backup's id.
    EXPECT_EQ(q->Field(0).AsString(), "wrong one\r\ns3cret key\r\n");
    EXPECT_NE(q->Field(1).AsString().find("<backup_id>" + std::to_string(older) + "</backup_id>"), std::string::npos);

    // As the service starts it: hidden, to the end of the job.
    const RunResult r = run({binDir() + "/HalvoraRunner", "jobid=" + std::to_string(id)});
    // Here the runner runs to its end and must exit with 0.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string report = report_text(id);
    EXPECT_EQ(job_state(id), 0) << report;
    EXPECT_NE(report.find("Backup : " + backup_file(older)), std::string::npos) << report;
    EXPECT_EQ(checksums(into), checksums("shop"));
}

}  // namespace
