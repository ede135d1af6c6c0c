// End to end: a synchronisation job made in the editor copies a database of the
// fixture's MariaDB into the fixture's second, TLS-only MariaDB, run by the real
// HalvoraRunner through the page's Run Now, on the fly and with a kept copy. The
// target's CHECKSUM TABLE must equal the source's, and the kept copy must restore
// into a database with the same checksums.
#include <QRadioButton>
#include <algorithm>
#include <csignal>

#include "manager/editors/sync_page.h"
#include "sync_editor_fixture.h"

namespace {

using namespace halvora::test;

const char* const kTables = "customers, orders, blobs, Sales, sales, audit";

// The checksum values of CHECKSUM TABLE in table order, without the tables' names.
std::string checksum_values(const RunResult& result)
{
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::string values;
    for (size_t at = 0; at < result.out.size();) {
        const size_t end = result.out.find('\n', at);
        const std::string line = result.out.substr(at, end - at);
        values += line.substr(line.find('\t') + 1) + ";";
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return values;
}

class SyncEndToEnd : public SyncEditorTest {
protected:
    SyncEndToEnd()
    {
        add_fixture_server("fixture");
        const Services& s = services();
        EXPECT_TRUE(dm->exec_sql("insert into tblserver (servername, dbhost, port, dbuser, dbpwd, sslconn, key_path, "
                                 "cert_path, ca_path) values ('second', ?, ?, ?, ?, 1, ?, ?, ?)",
                                 {s.mysqlHost, s.tlsPort, s.tlsUser, s.tlsPassword, s.tlsKey, s.tlsCert, s.tlsCa}));
    }
    ~SyncEndToEnd() override
    {
        for (const std::string& database : targets) mysqlTlsExec("DROP DATABASE IF EXISTS `" + database + "`");
    }
    std::string target(const std::string& prefix) { return targets.emplace_back(uniqueName(prefix)); }

    // Makes the job in the editor: shop of the fixture into `target_db` of the second server.
    void make_job(const std::string& name, const std::string& target_db, const std::function<void(Tfsyncedit&)>& more)
    {
        Tfsyncedit editor(0, false);
        show_source_tab(editor);
        child<QLineEdit>(&editor, "edtjobname")->setText(QString::fromStdString(name));
        choose_source(editor, "fixture");
        click_box(editor, node(editor, "shop"));
        click_node(editor, node(editor, "shop"));
        type_target(editor, QString::fromStdString(target_db));
        choose(child<QComboBox>(&editor, "cmbtarget"), "second");
        more(editor);
        click_ok(editor);
        ASSERT_EQ(dialogs.texts(), std::vector<std::string>{});
        ASSERT_EQ(editor.result(), QDialog::Accepted);
    }

    // Run Now on the page, then waits for the job's state in the catalogue.
    int run_now(int jobid)
    {
        Tfsyncman page;
        page.agent_folder = binDir() + "/";
        page.SelectJobById(jobid);
        dialogs.answer(DialogButton::Yes);
        page.btnrunClick();
        EXPECT_GT(page.LastAgentPid(), 0);
        int state = -1;
        wait_until(
            [&] {
                auto q = dm->open_query("select lastrunstate from tbljob where id=? and lastruntime is not null",
                                        {jobid});
                if (!q || q->Eof() || q->Field(0).IsNull()) return false;
                state = q->Field(0).AsInteger();
                return true;
            },
            180000);
        // The agent lingers to show its window; the job is done.
        if (page.LastAgentPid() > 0) kill(static_cast<pid_t>(page.LastAgentPid()), SIGTERM);
        return state;
    }

    std::string report_of(int jobid)
    {
        auto q = dm->open_query("select filename from tbljobreport where jobid=? order by id desc", {jobid});
        if (!q || q->Eof()) return {};
        return readFile(data.dataFolder() + "Reports/" + q->Field(0).AsString());
    }

    std::vector<std::string> targets;
    std::string source = checksum_values(mysqlExec(std::string("CHECKSUM TABLE ") + kTables, "shop"));
};

TEST_F(SyncEndToEnd, OnTheFlyLeavesTheTargetEqualToTheSource)
{
    ASSERT_EQ(std::count(source.begin(), source.end(), ';'), 6) << source;
    const std::string copy = target("sync_fly");
    make_job("fly", copy, [](Tfsyncedit&) {});
    const int id = last_job_id();
    EXPECT_EQ(run_now(id), 0) << report_of(id);
    EXPECT_EQ(checksum_values(mysqlTlsExec(std::string("CHECKSUM TABLE ") + kTables, copy)), source);
    auto q = dm->open_query("select count(*) from tblbackups where jobid=?", {id});
    ASSERT_TRUE(q);
    EXPECT_EQ(q->Field(0).AsInteger(), 0);  // nothing kept on the fly
}

TEST_F(SyncEndToEnd, AKeptCopyRestoresEqual)
{
    TempDir copies;
    const std::string copy = target("sync_kept");
    make_job("kept", copy, [&](Tfsyncedit& editor) {
        child<QRadioButton>(&editor, "syncmode2")->setChecked(true);
        child<QComboBox>(&editor, "edtbackuppath")->setEditText(QString::fromStdString(copies.path()));
        child<QRadioButton>(&editor, "rbbackupformat3")->setChecked(true);  // gzip
    });
    const int id = last_job_id();
    EXPECT_EQ(run_now(id), 0) << report_of(id);
    EXPECT_EQ(checksum_values(mysqlTlsExec(std::string("CHECKSUM TABLE ") + kTables, copy)), source);

    auto q = dm->open_query("select backupname, isok, jobtype from tblbackups where jobid=?", {id});
    ASSERT_TRUE(q && !q->Eof());
    const std::string file = q->Field(0).AsString();
    EXPECT_EQ(q->Field(1).AsInteger(), 1);
    EXPECT_EQ(q->Field(2).AsInteger(), 2);
    EXPECT_EQ(file.rfind(copies.path() + "/", 0), 0u) << file;
    RunResult dump = run({"gzip", "-dc", file});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    const std::string restored = uniqueName("sync_restored");
    ASSERT_EQ(mysqlExec("CREATE DATABASE `" + restored + "` CHARACTER SET utf8mb4").exitCode, 0);
    const RunResult load = run(
        {"mariadb", "--no-defaults", "-h" + services().mysqlHost, "-P" + std::to_string(services().mysqlPort),
         "-u" + services().mysqlUser, "-p" + services().mysqlPassword, restored},
        dump.out);
    EXPECT_EQ(load.exitCode, 0) << load.err;
    EXPECT_EQ(checksum_values(mysqlExec(std::string("CHECKSUM TABLE ") + kTables, restored)), source);
    mysqlExec("DROP DATABASE `" + restored + "`");
}

}  // namespace
