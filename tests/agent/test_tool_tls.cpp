// The TLS settings of a server row marked SSL reach mysqldump and mysql: against the
// fixture server that refuses plain connections and whose backup user must show a
// client certificate, every job kind works, and a CA that did not sign the
// server's certificate stops the tools themselves.
#include <gtest/gtest.h>

#include "agent/backup_job.h"
#include "agent/mysql_tools.h"
#include "agent/restore_job.h"
#include "agent/sync_job.h"
#include "agent/tool_runner.h"
#include "agent_test_support.h"

using namespace halvora::test;

namespace {

TtblServer ssl_row(int32_t sslconn)
{
    TtblServer server;
    server.dbhost = "h";
    server.dbuser = "u";
    server.port = 1;
    server.sslconn = sslconn;
    server.ca_path = "/ca dir/ca.pem";
    server.pem_path = "/etc/ssl/certs";
    server.cert_path = "/c\"q\\uote.pem";
    server.key_path = "/k.pem";
    server.cipher = "ECDHE-ECDSA-AES256-GCM-SHA384";
    return server;
}

TEST(ToolTls, OptionFileCarriesTheSettingsOfAnSslRowOnly)
{
    // The settings come in this order: ssl, ssl-ca, ssl-capath (taken from pem_path), ssl-cert,
    // ssl-key, ssl-cipher, then ssl-verify-server-cert. Each value is quoted and escaped as the
    // password is.
    const std::string all_settings =
        "[client]\nssl\nssl-ca=\"/ca dir/ca.pem\"\nssl-capath=\"/etc/ssl/certs\"\n"
        "ssl-cert=\"/c\\\"q\\\\uote.pem\"\nssl-key=\"/k.pem\"\nssl-cipher=\"ECDHE-ECDSA-AES256-GCM-SHA384\"\n"
        "ssl-verify-server-cert\n";
    TtblServer only_ca = ssl_row(1);
    // The chained assignment empties four fields, so only ssl-ca is left among the paths.
    only_ca.pem_path = only_ca.cert_path = only_ca.key_path = only_ca.cipher = "";
    TtblServer with_password = ssl_row(1);
    // The password line comes right after [client], before any TLS setting.
    with_password.dbpwd = "pw";
    const struct Case {
        const char* name;
        TtblServer server;
        bool needs_file;
        std::string text;
    } cases[] = {
        // Only 1 switches SSL on, as for the agent's own connection.
        {"off", ssl_row(0), false, "[client]\n"},
        {"two", ssl_row(2), false, "[client]\n"},
        {"all", ssl_row(1), true, all_settings},
        {"only CA", only_ca, true, "[client]\nssl\nssl-ca=\"/ca dir/ca.pem\"\nssl-verify-server-cert\n"},
        {"password", with_password, true,
         "[client]\npassword=\"pw\"\n" + all_settings.substr(std::string("[client]\n").size())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TToolCommand dump = make_dump_command(c.server);
        TToolCommand mysql = make_mysql_command(c.server, "", "db");
        // Without a password or TLS settings, no option file is needed; the text is then just the
        // bare [client] line.
        EXPECT_EQ(dump.needs_option_file(), c.needs_file);
        // The include path is empty here, so no !include line is written.
        EXPECT_EQ(tool_option_file_text(dump.password, "", dump.tls), c.text);
        EXPECT_EQ(tool_option_file_text(mysql.password, "", mysql.tls), c.text);
        // Nothing of it reaches the command line or its logged twin.
        for (const auto& arg : dump.args) EXPECT_EQ(arg.find("ssl"), std::string::npos) << arg;
        // The logged twin shows -pPASSWORD only when the row has a password.
        EXPECT_EQ(mysql.logged,
                  std::string("mysql -hh -uUSER") + (c.server.dbpwd.empty() ? "" : " -pPASSWORD") + " -P1 db");
    }
}

// created lists the target databases. TearDown drops them over the TLS connection even after a
// failed ASSERT, because TearDown still runs.
class ToolTlsJob : public AgentJobTest {
protected:
    std::vector<std::string> created;

    void TearDown() override
    {
        // IF EXISTS keeps the drop harmless for a name that no job ever created.
        for (const auto& name : created) mysqlTlsExec("DROP DATABASE IF EXISTS " + quoted(name));
        AgentJobTest::TearDown();
    }

    // A row for the TLS-only server with the client certificate and the given CA.
    void addSslServer(const std::string& name, const std::string& ca)
    {
        const Services& s = services();
        // The catalog must be locked and opened before exec_sql, then closed and unlocked.
        ASSERT_TRUE(lock_and_open_catalog());
        // sslconn is 1, and pem_path and cipher are left out. The option file therefore carries
        // only the CA, cert and key.
        EXPECT_TRUE(exec_sql("insert into tblserver (servername, dbhost, port, dbuser, dbpwd, sslconn, key_path, "
                             "cert_path, ca_path) values (?, ?, ?, ?, ?, 1, ?, ?, ?)",
                             {name, s.mysqlHost, s.tlsPort, s.tlsUser, s.tlsPassword, s.tlsKey, s.tlsCert, ca}));
        close_and_unlock_catalog();
    }

    std::string target(const std::string& prefix)
    {
        // The name is recorded before any job uses it, so even a half-made database is dropped.
        created.push_back(uniqueName(prefix));
        return created.back();
    }

    static std::string tlsChecksums(const std::string& database)
    {
        return checksums(database, kShopTables, mysqlTlsExec);
    }
    // A SELECT that uses the database as its default exits with 0 only if the database exists.
    static bool databaseExists(const std::string& database) { return mysqlTlsExec("SELECT 1", database).exitCode == 0; }

    // id and isok of every backup row.
    std::vector<std::pair<int, int>> backupRows()
    {
        std::vector<std::pair<int, int>> result;
        EXPECT_TRUE(lock_and_open_catalog());
        auto q = open_query("select id, isok from tblbackups order by id");
        // The loop tolerates a failed query: a null q gives an empty list.
        for (; q && !q->Eof(); q->Next())
            result.emplace_back(static_cast<int>(q->FieldByName("id").AsInt64()),
                                static_cast<int>(q->FieldByName("isok").AsInt64()));
        close_and_unlock_catalog();
        return result;
    }

    void backupJob(TtblJob& job, const std::string& server)
    {
        job.id = 31;
        job.jobname = "tls backup";
        job.servername = server;
        job.backuppath = backups.path();
        job.namerule = "0[server]_[database]_[datetime]";
        job.databases = "shop\r\n";
        job.backup_format = TBackupFormat::Plain;
        job.contenttype = 2;
        job.defcharset = "<Default>";
        job.option_bits = 17412;  // --add-drop-table --quote-names --routines
        job.start_time = Now();
    }

    // The restore takes the shop backup with the given id into another database and overwrites it.
    int runRestore(const std::string& server, int backup_id, const std::string& into)
    {
        TRestoreXmlItem item;
        item.servername = item.target_server = server;
        item.dbname = "shop";
        item.target_dbname = into;
        item.overwrite = 1;
        item.backup_selection = 1;
        item.backup_id = backup_id;
        TtblJob job;
        job.jobname = "tls restore";
        job.jobtype = TJobType::Restore;
        job.resbackups = restore_xml_text({item});
        return run_restore_job(job, &context);
    }

    // The sync copies shop into the target database on the same server row.
    int runSync(const std::string& server, const std::string& into)
    {
        TtblJob job;
        job.id = 32;
        job.jobname = "tls sync";
        job.jobtype = TJobType::Sync;
        job.servername = server;
        job.backuppath = backups.path();
        job.resbackups = syncSettingsText({{0, "shop", "", into, "", ""}}, false, server, server, 1);
        job.syncmode = 1;
        job.contenttype = 2;
        job.defcharset = "<Default>";
        job.option_bits = 17412;
        job.start_time = Now();
        return run_sync_job(job, &context);
    }
};

TEST_F(ToolTlsJob, BackupRestoreAndSyncWithTheClientCertificateRestoreEqual)
{
    addSslServer("tls", services().tlsCa);
    // These checksums are taken before any job runs. Each copy must match them.
    const std::string source = tlsChecksums("shop");

    TtblJob backup;
    backupJob(backup, "tls");
    ASSERT_EQ(run_backup_job(backup, &context), JOB_STATE_SUCCEEDED) << log();
    auto rows = backupRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].second, 1);

    // Clearing the lines means log() on failure shows only the job that follows.
    context.lines.clear();
    const std::string restored = target("tls_restored");
    ASSERT_EQ(runRestore("tls", rows[0].first, restored), JOB_STATE_SUCCEEDED) << log();
    EXPECT_EQ(tlsChecksums(restored), source);

    context.lines.clear();
    const std::string synced = target("tls_synced");
    ASSERT_EQ(runSync("tls", synced), JOB_STATE_SUCCEEDED) << log();
    EXPECT_EQ(tlsChecksums(synced), source);
}

TEST_F(ToolTlsJob, ACaThatDidNotSignTheServerCertificateFailsEveryJob)
{
    // The first fixture server's CA: a real CA, just not this server's.
    addSslServer("wrongca", services().mysqlCa);
    // Every job must log this text at level 2.
    const char* const refusal = "TLS/SSL error";

    TtblJob backup;
    backupJob(backup, "wrongca");
    EXPECT_EQ(run_backup_job(backup, &context), JOB_STATE_FAILED) << log();
    EXPECT_EQ(levelOf(refusal), 2) << log();
    // A failed backup leaves no row marked ok; an empty list also passes.
    for (const auto& row : backupRows()) EXPECT_EQ(row.second, 0);

    // A good backup file, so that only the connection can fail the restore.
    const std::string file = backups.file("shop.sql");
    // The file is inserted into tblbackups directly, so the restore gets as far as its connection.
    writeFile(file, "CREATE TABLE t (id INT);\n");
    ASSERT_TRUE(lock_and_open_catalog());
    ASSERT_TRUE(exec_sql("insert into tblbackups (jobid, jobname, backuplevel, jobtype, servername, dbname, "
                         "backupname, creationtime, tablename, backup_format, isok, outputfiletype) "
                         "values (1, 'b', 0, 0, 'wrongca', 'shop', ?, '2024-01-01 00:00:00', '', 1, 1, 0)",
                         {file}));
    // LastInsertId is read before the catalog is closed.
    const int backup_id = static_cast<int>(fdm->conn.LastInsertId());
    close_and_unlock_catalog();
    context.lines.clear();
    const std::string restored = target("tls_norestore");
    EXPECT_EQ(runRestore("wrongca", backup_id, restored), JOB_STATE_FAILED) << log();
    EXPECT_EQ(levelOf(refusal), 2) << log();
    // A refused restore never creates its target database.
    EXPECT_FALSE(databaseExists(restored));

    context.lines.clear();
    const std::string synced = target("tls_nosync");
    EXPECT_EQ(runSync("wrongca", synced), JOB_STATE_FAILED) << log();
    EXPECT_EQ(levelOf(refusal), 2) << log();
    EXPECT_FALSE(databaseExists(synced));
}

// The jobs above stop at the agent's own connection; each tool must refuse the
// server by itself too.
TEST_F(ToolTlsJob, BothToolsCheckTheServerCertificate)
{
    const Services& s = services();
    TtblServer server;
    server.dbhost = s.mysqlHost;
    server.port = s.tlsPort;
    server.dbuser = s.tlsUser;
    server.dbpwd = s.tlsPassword;
    server.sslconn = 1;
    server.key_path = s.tlsKey;
    server.cert_path = s.tlsCert;
    const int version = 11119;
    const struct Case {
        std::string ca;
        bool refused;
    } cases[] = {{s.tlsCa, false}, {s.mysqlCa, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ca);
        server.ca_path = c.ca;

        TToolCommand dump_command = make_dump_command(server);
        add_backup_item(dump_command, "shop", "orders");
        TToolHandle dump = start_dump_tool(dump_command, version, &context);
        ASSERT_NE(dump, nullptr);
        std::string output;
        char buffer[65536];
        // The dump is started without the separate error flag, so a refused dump's error text
        // arrives in this output.
        for (ssize_t n; (n = read_tool_output(dump.get(), buffer, sizeof buffer)) > 0;) output.append(buffer, n);
        // A refused dump exits with status 2, and its output starts with an error line that names
        // the TLS error.
        EXPECT_EQ(close_dump_tool(dump, false), c.refused ? 2 : 0);
        EXPECT_EQ(is_dump_tool_error(output), c.refused) << output.substr(0, 200);
        EXPECT_EQ(output.find("TLS/SSL error") != std::string::npos, c.refused) << output.substr(0, 200);

        TToolHandle mysql = start_mysql_tool(make_mysql_command(server, "", ""), version, &context);
        ASSERT_NE(mysql, nullptr);
        const std::string sql = "SELECT 1;\n";
        // The result of the write is not checked, because a refused tool may already have ended
        // before the write.
        write_tool_input(mysql.get(), sql.data(), sql.size());
        // A refused tool has ended, so its error output is complete.
        if (c.refused) {
            std::string errors = read_tool_errors(mysql.get());
            EXPECT_NE(errors.find("TLS/SSL error"), std::string::npos) << errors;
        }
        // A refused mysql tool exits with status 1; an accepted one exits with 0.
        EXPECT_EQ(close_mysql_tool(mysql, false), c.refused ? 1 : 0);
    }
}

}  // namespace
