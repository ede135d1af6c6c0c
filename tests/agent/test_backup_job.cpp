// The backup engine against the fixture server and the real tools: every output
// form is restored by independent means and compared with CHECKSUM TABLE.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "agent/backup_expiry.h"
#include "agent/backup_job.h"
#include "backup_job_fixture.h"
#include "backupset/sevenzip_library.h"
#include "platform/data_folder.h"
#include "platform/sqlite_db.h"
#include "platform/text_utils.h"
#include "support/catalog_lock.h"
#include "support/test_support.h"

using namespace halvora::test;
namespace fs = std::filesystem;

namespace {

// Each case runs a real job on the fixture's "shop" database, reads the one recorded file back
// through dumpOf and restores it into a fresh database; equal CHECKSUM TABLE results against the
// source mean that form lost nothing. The extension table gives the formats: 1 plain .sql, 2
// .sql.gz, 0 a .bak with optional compression and encryption, 3 .sql.7z, 4 .sql.zip.
TEST_F(BackupJob, EveryOutputFormRestoresToTheSource)
{
    struct Case {
        int format;
        bool compress;
        bool encrypt;
        const char* extension;
    } cases[] = {
        {1, false, false, ".sql"},    {2, false, false, ".sql.gz"}, {0, false, false, ".bak"},
        {0, true, false, ".bak"},     {0, false, true, ".bak"},     {0, true, true, ".bak"},
        {3, false, false, ".sql.7z"}, {3, false, true, ".sql.7z"},  {4, false, false, ".sql.zip"},
    };
    const std::string key = "s3cret-key-16byt";
    // The source checksums are taken once, before any case runs, and every restore is compared
    // with this one value.
    const std::string source = checksums("shop");
    for (const auto& c : cases) {
        // The trace packs the case into one number, format·100 + compress·10 + encrypt: a
        // compressed, encrypted .bak shows as 11 and an encrypted 7z as 301.
        SCOPED_TRACE(c.format * 100 + c.compress * 10 + c.encrypt);
        context.lines.clear();
        TtblJob job;
        setUpJob(job, "shop\r\n", c.format);
        // Each case gets its own job id, so rows(job.id) sees only this case's row. The .bak cases
        // give 100 to 103, because compress adds 2 and encrypt adds 1. The others give 110, 120,
        // 130, 131 and 140, so every id is distinct.
        job.id = 100 + c.format * 10 + c.compress * 2 + c.encrypt;
        job.iscompress = c.compress;
        job.encryptbackup = c.encrypt;
        // Unencrypted cases pass an empty key.
        job.encrytionkey = c.encrypt ? key : "";
        ASSERT_EQ(run_backup_job(job, &context), 0) << log();
        std::vector<Row> recorded = rows(job.id);
        ASSERT_EQ(recorded.size(), 1u);
        const std::string file = recorded[0].backupname;
        // Compares only the last strlen(extension) characters of the recorded name, so a ".bak"
        // case fails if the name ends in anything else.
        EXPECT_EQ(file.substr(file.size() - strlen(c.extension)), c.extension);
        EXPECT_EQ(recorded[0].isok, 1);
        // The key is handed to dumpOf only for encrypted cases outside format 4, so only those
        // cases are read back with it.
        std::string dump = dumpOf(file, c.format, c.compress, c.encrypt && c.format != 4 ? key : "");
        // Three blanks, then mariadb-dump's sandbox line, which is neither warning nor error.
        EXPECT_EQ(dump.substr(0, 12), "   /*M!99999");
        if (c.format == 1) {
            // Only in the plain .sql form is the logged byte count compared with the length of the
            // text dumpOf returns, written with thousands separators.
            EXPECT_TRUE(logHas("OK , bytes read : " + format_thousands(dump.size()))) << log();
        }
        // The "compressed." line is expected exactly for gzip and for a compressed .bak; every
        // other case must not log it.
        EXPECT_EQ(logHas("compressed."), c.format == 2 || (c.format == 0 && c.compress));
        std::string target = uniqueName("restored");
        ASSERT_EQ(mysqlExec("CREATE DATABASE `" + target + "`").exitCode, 0);
        // The dump text itself is fed to the client against the new database; a non-zero exit
        // prints the client's stderr.
        RunResult restore = mysqlExec(dump, target);
        EXPECT_EQ(restore.exitCode, 0) << restore.err;
        EXPECT_EQ(checksums(target), source);
        // Each restored copy is dropped, and the next case makes a new unique name.
        mysqlExec("DROP DATABASE `" + target + "`");
    }
}

// The extra options hold a double-quoted clause with a blank inside. The logged command must show
// it in place after the fixed switches. The restored table must hold only ids 2 and 3, so the
// clause reached the tool whole.
TEST_F(BackupJob, QuotedExtraOptionsReachTheToolWhole)
{
    TtblJob job;
    setUpJob(job, "shop[orders]\r\n", 1);
    job.extra_options = " --where=\"id > 1\" --skip-comments";
    ASSERT_EQ(run_backup_job(job, &context), 0) << log();
    EXPECT_TRUE(logHas(" --skip-lock-tables --routines --add-drop-table --quote-names --where=\"id > 1\" "
                       "--skip-comments --databases shop --tables orders"))
        << log();
    std::vector<Row> recorded = rows();
    ASSERT_EQ(recorded.size(), 1u);
    const std::string target = uniqueName("where");
    ASSERT_EQ(mysqlExec("CREATE DATABASE `" + target + "`").exitCode, 0);
    RunResult restore = mysqlExec(readFile(recorded[0].backupname), target);
    EXPECT_EQ(restore.exitCode, 0) << restore.err;
    EXPECT_EQ(mysqlExec("SELECT id FROM orders ORDER BY id", target).out, "2\n3\n");
    mysqlExec("DROP DATABASE `" + target + "`");
}

TEST_F(BackupJob, RowsCarryTheRunAndTheLogHidesTheLogin)
{
    TtblJob job;
    // Table level splits shop into one item per listed table, while empty_db stays a database
    // item; the checks expect the two table rows first and empty_db's last.
    setUpJob(job, "shop[orders,customers]\r\nempty_db\r\n", 2);
    job.tablelevel = 1;
    ASSERT_EQ(run_backup_job(job, &context), 0) << log();
    std::vector<Row> recorded = rows();
    // empty_db has no tables: it stays one database item.
    ASSERT_EQ(recorded.size(), 3u) << log();
    // The last row is empty_db's: level 0 and no table name.
    EXPECT_EQ(recorded[2].backuplevel, 0);
    EXPECT_EQ(recorded[2].tablename, "");
    // Every row carries the job's start time, not the time its own item finished.
    const std::string when = DateTimeText(job.start_time);
    const char* tables[] = {"orders", "customers"};
    for (size_t i = 0; i < 2; ++i) {
        const Row& r = recorded[i];
        EXPECT_EQ(r.jobid, 77);
        EXPECT_EQ(r.backuplevel, 1);
        EXPECT_EQ(r.jobtype, 0);
        EXPECT_EQ(r.isok, 1);
        EXPECT_EQ(r.outputfiletype, 0);
        EXPECT_EQ(r.backup_format, 2);
        EXPECT_EQ(r.jobname, "nightly");
        EXPECT_EQ(r.servername, "db01");
        EXPECT_EQ(r.dbname, "shop");
        EXPECT_EQ(r.tablename, tables[i]);
        EXPECT_EQ(r.creationtime, when);
        // The default name is [server]_[database]_[table]_[start time] plus ".sql.gz" for format
        // 2, directly under the backup path, e.g. "[db01]_[shop]_[orders]_[...].sql.gz".
        EXPECT_EQ(r.backupname, backups.path() + "/[db01]_[shop]_[" + tables[i] + "]_[" +
                                    FormatDateTime("yyyy-mm-dd-hh-nn-ss", job.start_time) + "].sql.gz");
        EXPECT_TRUE(fileExists(r.backupname));
    }
    // The logged command shows USER and PASSWORD in place of the login. The next two checks make
    // sure the real password, and "-u" followed by the real user, appear nowhere in the log.
    EXPECT_TRUE(logHas("Backup cmd : mysqldump -h" + services().mysqlHost + " -uUSER -pPASSWORD -P"));
    EXPECT_TRUE(logHas("Backing up [shop].orders  ...."));
    EXPECT_TRUE(logHas("Backup level : Table "));
    EXPECT_FALSE(logHas(services().mysqlPassword));
    EXPECT_FALSE(logHas("-u" + services().mysqlUser));
}

// XML output (outputfiletype 1) keeps ".xml" in the name and adds the container's own suffix after
// it: ".xml.gz", ".xml.bak", ".xml.zip". The plain format gives just ".xml".
TEST_F(BackupJob, XmlOutputKeepsXmlInEveryName)
{
    struct Case {
        int format;
        const char* extension;
    } cases[] = {{1, ".xml"}, {2, ".xml.gz"}, {0, ".xml.bak"}, {4, ".xml.zip"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        context.lines.clear();
        TtblJob job;
        setUpJob(job, "shop[orders]\r\n", c.format);
        job.id = 200 + c.format;
        job.outputfiletype = 1;
        ASSERT_EQ(run_backup_job(job, &context), 0) << log();
        EXPECT_TRUE(logHas("1 [") && logHas("XML output type , please note XML data can not be used to restored a "
                                            "database or table."));
        std::vector<Row> recorded = rows(job.id);
        ASSERT_EQ(recorded.size(), 1u);
        EXPECT_EQ(recorded[0].outputfiletype, 1);
        const std::string file = recorded[0].backupname;
        ASSERT_GT(file.size(), strlen(c.extension));
        EXPECT_EQ(file.substr(file.size() - strlen(c.extension)), c.extension);
        // Read back without the compression flag or a key; the text must start with three blanks
        // and the XML declaration, and must hold the orders table's data element.
        std::string xml = dumpOf(file, c.format, false, "");
        EXPECT_EQ(xml.substr(0, 8), "   <?xml") << xml.substr(0, 40);
        EXPECT_NE(xml.find("<table_data name=\"orders\">"), std::string::npos);
    }
}

TEST_F(BackupJob, SelectionByTableLevelExclusionAndFilter)
{
    // Renders each selected command as "database.table"; a whole-database item has an empty table
    // name and shows as "shop.".
    auto items = [](const TtblJob& job) {
        std::vector<std::string> names;
        for (const auto& c : job.commands) names.push_back(c->dbname + "." + c->tablename);
        return names;
    };
    auto has = [](const std::vector<std::string>& v, const std::string& s) {
        return std::find(v.begin(), v.end(), s) != v.end();
    };
    {
        TtblJob job;
        setUpJob(job, "shop\r\n", 1);
        // With just "shop" listed, the run yields a single whole-database item.
        job.contenttype = 0;
        run_backup_job(job, &context);
        EXPECT_EQ(items(job), std::vector<std::string>{"shop."});
    }
    {
        TtblJob job;
        setUpJob(job, "mysql\r\nshop[audit]\r\nbroken_view\r\nperformance_schema\r\ninformation_schema\r\n", 1);
        job.contenttype = 0;
        // In exclude mode the list names what to leave out of the server's databases. Shop loses
        // only audit and is split into its remaining tables, so no "shop." item appears. Empty_db
        // stays, while mysql and broken_view are gone.
        job.isexclude = true;
        run_backup_job(job, &context);
        auto names = items(job);
        EXPECT_TRUE(has(names, "shop.orders"));
        EXPECT_TRUE(has(names, "shop.customer_orders"));
        EXPECT_FALSE(has(names, "shop.audit"));
        EXPECT_FALSE(has(names, "shop."));
        EXPECT_TRUE(has(names, "empty_db."));
        EXPECT_FALSE(has(names, "mysql."));
        EXPECT_FALSE(has(names, "broken_view."));
    }
    {
        TtblJob job;
        setUpJob(job, "", 1);
        job.contenttype = 0;
        job.usefilter = true;
        // The job names no databases, so the filters pick them from the server; café is kept as a
        // whole-database item matched by "caf*".
        job.filters = "sh*\r\nshop.ord*\r\ncaf*\r\n";
        run_backup_job(job, &context);
        // A table filter keeps shop to its matching tables, whatever else matched it.
        EXPECT_EQ(items(job), (std::vector<std::string>{"shop.orders", "café."}));
    }
    {
        TtblJob job;
        setUpJob(job, "", 1);
        job.contenttype = 0;
        job.usefilter = true;
        // Every one of the three table names ends in "ers", so the second filter alone can match
        // them; the expected list has each table once, in this order.
        job.filters = "SHOP.ord*\r\nshop.*ers\r\n";
        run_backup_job(job, &context);
        EXPECT_EQ(items(job), (std::vector<std::string>{"shop.orders", "shop.customer_orders", "shop.customers"}));
    }
}

TEST_F(BackupJob, HostileNamesStayUnderTheBackupPathAndNeverCollide)
{
    TtblJob job;
    setUpJob(job, "../../tmp/evil\r\na/b\r\n-dash\r\nq'uote\r\nsp ace\r\n", 1);
    job.tablelevel = 1;
    job.namerule = "1[database]\\[table]\\[server]";
    ASSERT_EQ(run_backup_job(job, &context), 0) << log();
    std::vector<Row> recorded = rows();
    ASSERT_EQ(recorded.size(), 5u);
    // The canonical root ends in "/", so a sibling folder whose name merely starts the same way
    // cannot pass the prefix test below.
    const std::string root = fs::canonical(backups.path()).string() + "/";
    for (const auto& r : recorded) {
        // weakly_canonical resolves ".." and existing symbolic links; rfind(root, 0) == 0 is a
        // prefix test, so every file must lie inside the backup root.
        EXPECT_EQ(fs::weakly_canonical(r.backupname).string().rfind(root, 0), 0u) << r.backupname;
        EXPECT_TRUE(fileExists(r.backupname)) << r.backupname;
    }
    // Slashes in a name become underscores, so "../../tmp/evil" turns into the single folder
    // ".._.._tmp_evil" and cannot climb out.
    EXPECT_EQ(recorded[0].backupname, backups.path() + "/.._.._tmp_evil/.._escape/[db01].sql");
    EXPECT_EQ(recorded[1].backupname, backups.path() + "/a_b/c_d/[db01].sql");
    EXPECT_EQ(recorded[2].backupname, backups.path() + "/-dash/-t/[db01].sql");
    // The dashed database's file contains "(5)", so its data was dumped although its name begins
    // with a dash.
    EXPECT_NE(readFile(recorded[2].backupname).find("(5)"), std::string::npos);
    // Quotes and blanks reach the path and the catalogue row as they are.
    EXPECT_EQ(recorded[3].backupname, backups.path() + "/q'uote/it's/[db01].sql");
    EXPECT_EQ(recorded[3].dbname, "q'uote");
    EXPECT_EQ(recorded[3].tablename, "it's");
    // The value holding a quote appears in the dump as 'x\'y', escaped inside its SQL string.
    EXPECT_NE(readFile(recorded[3].backupname).find("'x\\'y'"), std::string::npos);
    EXPECT_EQ(recorded[4].backupname, backups.path() + "/sp ace/t 1/[db01].sql");

    // A rule that gives two items one name: the second file gets " (2)", none is replaced.
    TtblJob same;
    setUpJob(same, "shop[orders,customers]\r\n", 1);
    same.id = 78;
    // With only [server] in the rule, both tables map to "[db01].sql".
    same.namerule = "1[server]";
    ASSERT_EQ(run_backup_job(same, &context), 0) << log();
    std::vector<Row> two = rows(78);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].backupname, backups.path() + "/[db01].sql");
    // The second item gets " (2)" before the extension and does not overwrite the first; each file
    // holds its own table.
    EXPECT_EQ(two[1].backupname, backups.path() + "/[db01] (2).sql");
    EXPECT_NE(readFile(two[0].backupname).find("`orders`"), std::string::npos);
    EXPECT_NE(readFile(two[1].backupname).find("`customers`"), std::string::npos);
}

TEST_F(BackupJob, FailuresGiveTheirLinesAndStatus)
{
    {  // The dump fails half-way: recorded as failed, and the part written never
        // takes the name of a whole backup.
        TtblJob job;
        // broken_view makes the dump tool fail part way, which the log reports as exit code 2.
        setUpJob(job, "broken_view\r\n", 1);
        EXPECT_EQ(run_backup_job(job, &context), 2) << log();
        std::vector<Row> recorded = rows();
        ASSERT_EQ(recorded.size(), 1u);
        EXPECT_EQ(recorded[0].isok, 0);
        EXPECT_FALSE(fileExists(recorded[0].backupname));
        // The backup folder is empty: the failed item's partial output was removed and not left
        // under its recorded name.
        EXPECT_TRUE(fs::is_empty(backups.path())) << log();
        EXPECT_TRUE(logHas("Backup command failed , exit code=2")) << log();
    }
    {  // A login the server refuses: the tool's own error line, no file, no row.
        context.lines.clear();
        // A server entry with the right user but a wrong password; job 79 must end with status 2
        // and record no rows.
        addServer("badlogin", services().mysqlUser, "wrong-password");
        TtblJob job;
        setUpJob(job, "shop\r\nempty_db\r\n", 1);
        job.id = 79;
        job.servername = "badlogin";
        EXPECT_EQ(run_backup_job(job, &context), 2);
        EXPECT_TRUE(logHas("Failed to connect to mysql server , error=")) << log();
        EXPECT_TRUE(rows(79).empty());
    }
    {  // A deleted server: one notice, status 2, no folder.
        context.lines.clear();
        TtblJob job;
        setUpJob(job, "shop\r\n", 1);
        // "gone" names no server, so the job stops before making its backup path, and "never" does
        // not exist afterwards.
        job.servername = "gone";
        job.backuppath = backups.file("never");
        EXPECT_EQ(run_backup_job(job, &context), 2);
        EXPECT_TRUE(logHas("1 [") && logHas("MySQL Server : gone has been renamed or deleted."));
        EXPECT_FALSE(fileExists(backups.file("never")));
    }
    {  // A relative backup path: under the service it would land below "/".
        context.lines.clear();
        ScopedWorkingFolder cwd;
        // Three spellings of a relative path, with and without a leading "./"; each is refused at
        // level 2 before any command is logged.
        for (const char* relative : {"rel/dir", "rel", "./rel"}) {
            TtblJob job;
            setUpJob(job, "shop\r\n", 1);
            job.id = 80;
            job.backuppath = relative;
            EXPECT_EQ(run_backup_job(job, &context), 2) << relative;
            EXPECT_TRUE(logHas("2 [") && logHas(std::string("Backup path is not a full path : ") + relative +
                                                " , it must start with \"/\"."))
                << log();
            EXPECT_FALSE(logHas("Backup cmd : "));
        }
        // The scoped working folder stays empty, so none of the attempts wrote relative to it.
        EXPECT_TRUE(fs::is_empty(cwd.path())) << "nothing written relative to the working folder";
        EXPECT_TRUE(rows(80).empty());
    }
    {  // A file where the backup folder should be.
        context.lines.clear();
        // A plain file takes the folder's name, so the write test fails. The error names the path
        // with a trailing slash, and a separate line gives the disk-space hint.
        writeFile(backups.file("blocked"), "x");
        TtblJob job;
        setUpJob(job, "shop\r\n", 1);
        job.backuppath = backups.file("blocked");
        EXPECT_EQ(run_backup_job(job, &context), 2);
        EXPECT_TRUE(logHas("Failed to testing privelege : " + backups.file("blocked") + "/ , error=")) << log();
        EXPECT_TRUE(logHas("(1) Insufficient disk space."));
        EXPECT_FALSE(logHas("Backup cmd : "));
    }
}

TEST_F(BackupJob, LogTextsOfAServerWithoutPasswordAndAFolderThatCannotBeMade)
{
    // Without a password the logged command keeps its old form: a blank at its end,
    // then the first switch with its own.
    const std::string user = uniqueName("nopw");
    // The user without a password gets only SELECT, LOCK TABLES and SHOW VIEW on all databases,
    // which is enough for this one-table dump.
    ASSERT_EQ(
        mysqlExec("CREATE USER '" + user + "'@'%'; GRANT SELECT, LOCK TABLES, SHOW VIEW ON *.* TO '" + user + "'@'%'")
            .exitCode,
        0);
    addServer("open", user, "");
    TtblJob job;
    setUpJob(job, "shop[orders]\r\n", 1);
    job.servername = "open";
    EXPECT_EQ(run_backup_job(job, &context), 0) << log();
    // The two blanks before "--no-create-db" are where the password switch would stand.
    EXPECT_TRUE(logHas("] : Backup cmd : mysqldump -h" + services().mysqlHost + " -uUSER -P" +
                       std::to_string(services().mysqlPort) + "  --no-create-db --skip-lock-tables"))
        << log();
    mysqlExec("DROP USER '" + user + "'@'%'");

    // A folder that cannot be made: the line has no reason to give.
    context.lines.clear();
    writeFile(backups.file("plain file"), "x");
    TtblJob blocked;
    setUpJob(blocked, "shop\r\n", 1);
    blocked.backuppath = backups.file("plain file") + "/below";
    EXPECT_EQ(run_backup_job(blocked, &context), 2);
    // The expected text ends with the folder and its trailing slash, and the check below accepts
    // only lines that end there, so nothing may follow the path.
    const std::string expected = "] : Failed to create backup path : " + backups.file("plain file") + "/below/";
    EXPECT_TRUE(std::any_of(context.lines.begin(), context.lines.end(), [&](const std::string& l) {
        return l.size() >= expected.size() && l.compare(l.size() - expected.size(), expected.size(), expected) == 0;
    })) << log();
}

TEST_F(BackupJob, ToolErrorLineFailsEachItemAndTheJobGoesOn)
{
    // The SELECT-only user connects but may not LOCK TABLES: the tool fails at its start.
    addServer("reader", services().readerUser, services().readerPassword);
    TtblJob job;
    // There are three items, one of them a database that does not exist. Each fails at the tool's
    // start, and the job still goes on to the next item.
    setUpJob(job, "shop[orders]\r\nnonexistent_db_x\r\nshop[customers]\r\n", 1);
    job.servername = "reader";
    job.option_bits = 0x1000;  // --lock-tables, which the reader may not do
    int status = run_backup_job(job, &context);
    EXPECT_EQ(status, 2);
    EXPECT_TRUE(rows().empty());  // the tool's own error line: no file, no row
    EXPECT_TRUE(fs::is_empty(backups.path())) << log();
    // Only level-2 lines are counted. Each item must give both the failed command and the tool's
    // message, three of each.
    int commands = 0, messages = 0;
    for (const auto& line : context.lines) {
        if (line.rfind("2 [", 0) == 0 &&
            line.find("] : Failed to execute backup command : mysqldump -h") != std::string::npos)
            ++commands;
        if (line.rfind("2 [", 0) == 0 && line.find("] : Message : ") != std::string::npos) ++messages;
    }
    EXPECT_EQ(commands, 3) << log();
    EXPECT_EQ(messages, 3);
    // The tool's error lines were read from the dump like data: the total counts them.
    const std::string total = "] : Job bytes total : ";
    auto line = std::find_if(context.lines.begin(), context.lines.end(),
                             [&](const std::string& l) { return l.find(total) != std::string::npos; });
    ASSERT_NE(line, context.lines.end()) << log();
    // The first digit of the total must not be "0", so the bytes of the tool's error output were
    // counted.
    EXPECT_NE(line->substr(line->find(total) + total.size(), 1), "0") << *line;
    EXPECT_TRUE(logHas("] :    mysqldump: ")) << log();
    EXPECT_FALSE(logHas(services().readerPassword));
}

TEST_F(BackupJob, ArchiveLibraryFailureLeavesTheEngineWithoutSucceeding)
{
    // A library path that does not exist makes the first 7z item throw out of run_backup_job.
    set_sevenzip_library_path("/nonexistent/7z.so");
    TtblJob job;
    setUpJob(job, "shop[orders,customers]\r\n", 3);
    EXPECT_ANY_THROW(run_backup_job(job, &context));
    // The real path is set again before any further check can abort the test, so later tests can
    // still load the library.
    set_sevenzip_library_path("/usr/lib/p7zip/7z.so");
    // Even though the call threw, the job's status was set to 2.
    EXPECT_EQ(job.status, 2);
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(std::count_if(context.lines.begin(), context.lines.end(),
                            [](const std::string& l) { return l.find("Backup cmd : ") != std::string::npos; }),
              1)
        << "the second item is not run";
    // The dump tool of the item was closed, not left running or unwaited.
    errno = 0;
    // With pid -1 and WNOHANG, waitpid returns -1 with ECHILD only when this process has no child
    // at all. A still-running tool would give 0, and an unreaped one its pid.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(BackupJob, CancelDuringAnItemStopsTheJob)
{
    TtblJob job;
    setUpJob(job, "shop[orders,customers,blobs]\r\n", 2);
    // The stop is requested from the log callback as soon as the second item starts, so the cancel
    // lands inside that item.
    context.on_line = [this](const std::string& line) {
        if (line.find("Backing up [shop].customers") != std::string::npos) context.request_stop();
    };
    // Status 3 is the cancelled result, distinct from the failure status 2 seen in the other
    // tests.
    EXPECT_EQ(run_backup_job(job, &context), 3);
    std::vector<Row> recorded = rows();
    ASSERT_EQ(recorded.size(), 2u) << log();  // the third item is never started
    EXPECT_EQ(recorded[0].isok, 1);
    EXPECT_EQ(recorded[1].isok, 0);
    // What the cancelled item wrote is no whole backup: it does not stay under a backup's name.
    EXPECT_TRUE(fileExists(recorded[0].backupname));
    EXPECT_FALSE(fileExists(recorded[1].backupname));
    // Exactly one entry is left in the folder: the first item's backup, with nothing beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(backups.path()), fs::directory_iterator()), 1);
}

TEST_F(BackupJob, AFinalNameThatFitsTheFileSystemIsWritten)
{
    // 64 letters of database, 48 letters of three bytes of table: the file per
    // table in gzip is named with 249 bytes.
    std::string database = uniqueName("long");
    // The unique name is padded with 'l' up to 64 characters.
    database += std::string(64 - database.size(), 'l');
    std::string table;
    // The table name is the same three-byte sequence 48 times, 144 bytes.
    for (int i = 0; i < 48; ++i) table += "\xe8\xaa\x9e";
    const std::string db = halvora::test::quoted(database), tbl = db + "." + halvora::test::quoted(table);
    RunResult made = mysqlExec("CREATE DATABASE " + db + "; CREATE TABLE " + tbl + " (n int); INSERT INTO " + tbl +
                               " VALUES (4242);");
    ASSERT_EQ(made.exitCode, 0) << made.err;
    TtblJob job;
    setUpJob(job, database + "\r\n", 2);
    job.tablelevel = 1;
    EXPECT_EQ(run_backup_job(job, &context), 0) << log();
    std::vector<Row> recorded = rows();
    // The database is dropped before the assertions below, so a failing check does not leave it on
    // the server.
    mysqlExec("DROP DATABASE " + db);
    ASSERT_EQ(recorded.size(), 1u) << log();
    EXPECT_EQ(recorded[0].isok, 1);
    // 249 bytes = "[db01]_[" (8) + database (64) + "]_[" (3) + table (144) + "]_[" (3) + the
    // 19-character start time + "].sql.gz" (8). This is just under the 255 bytes a single file
    // name may usually take.
    EXPECT_EQ(file_part(recorded[0].backupname).size(), 249u) << recorded[0].backupname;
    RunResult dump = run({"gzip", "-dc", recorded[0].backupname});
    EXPECT_NE(dump.out.find("(4242);"), std::string::npos) << dump.err;
    // Only one entry is in the folder, so no temporary file stayed beside the final one.
    EXPECT_EQ(std::distance(fs::directory_iterator(backups.path()), fs::directory_iterator()), 1);
}

TEST_F(BackupJob, ARunTakesBackOnlyTheFoldersItMadeAndLeftEmpty)
{
    // A folder per run below one that was there before.
    ASSERT_EQ(mkdir(backups.file("kept").c_str(), 0700), 0);
    // The rule puts each file under kept/[datetime]/[database]/[table], so a run creates several
    // folder levels below the existing kept.
    const std::string rule = "1kept\\[datetime]\\[database]\\[table]";
    TtblJob cancelled;
    setUpJob(cancelled, "shop[orders,customers]\r\n", 2);
    cancelled.namerule = rule;
    context.on_line = [this](const std::string& line) {
        if (line.find("Backing up [shop].orders") != std::string::npos) context.request_stop();
    };
    EXPECT_EQ(run_backup_job(cancelled, &context), 3) << log();
    // The cancelled run took back every folder it made. Kept itself existed beforehand, so it
    // stays, now empty.
    EXPECT_TRUE(fs::is_empty(backups.file("kept")));

    // A run that leaves a backup keeps the folders that hold it.
    TJobContext fresh;
    // A fresh context is used because the shared one has a stop requested and still has the
    // cancelling callback set.
    TtblJob whole;
    setUpJob(whole, "shop[orders]\r\n", 2);
    whole.id = 78;
    whole.namerule = rule;
    EXPECT_EQ(run_backup_job(whole, &fresh), 0) << JobLines{fresh}.all();
    std::vector<Row> kept = rows(78);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(fileExists(kept[0].backupname));
    // The whole run's backup lies below kept/, so its folders were not taken back.
    EXPECT_EQ(kept[0].backupname.rfind(backups.file("kept/"), 0), 0u) << kept[0].backupname;
}

// True once a dump tool started by this process has exited and waits to be reaped.
bool dumpToolEnded()
{
    // Scans /proc for processes named "mysqldump" whose parent is this process and whose state is
    // Z. Such a process has exited but has not yet been waited for.
    const std::string parent = std::to_string(getpid());
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::string stat = readFile(entry.path().string() + "/stat");
        // The last ')' is searched for because the command name inside the parentheses may itself
        // contain one.
        size_t close = stat.rfind(')');
        if (close == std::string::npos || stat.find("(mysqldump)") == std::string::npos) continue;
        // "pid (comm) state ppid ..."
        std::istringstream rest(stat.substr(close + 2));
        std::string state, ppid;
        rest >> state >> ppid;
        if (ppid == parent && state == "Z") return true;
    }
    return false;
}

TEST_F(BackupJob, CancelOfAnArchiveAbandonsItEvenWhenTheWholeDumpWasRead)
{
    // About 4 MB of hex digests: the 7z library takes it all in at once, up to the
    // end of the tool's output, and then compresses for seconds; zip deflates while
    // it reads.
    const std::string database = digestDatabase("archive_cancel", 30000);
    // digestDatabase signals failure with an empty name.
    ASSERT_FALSE(database.empty());
    TtblJob plain;
    setUpJob(plain, database + "\r\n", 1);
    plain.id = 500;
    ASSERT_EQ(run_backup_job(plain, &context), 0) << log();
    // A plain dump of the same database gives the full byte count, used below as the 7z case's
    // cancel threshold and halved for zip.
    const int64_t dumpBytes = get_file_size(rows(500).at(0).backupname);

    struct Case {
        int format;
        int64_t cancelAt;
        bool afterTheEnd;  // once the tool has ended: the library has read to the end
    } cases[] = {{3, dumpBytes, true}, {4, dumpBytes / 2, false}};
    int id = 500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        context.lines.clear();
        TJobContext cancelled;
        // The cancelled context copies its lines into context.lines so that logHas and log() see
        // them.
        cancelled.on_line = [this](const std::string& line) { context.lines.push_back(line); };
        TtblJob job;
        setUpJob(job, database + "\r\n", c.format);
        job.id = ++id;
        // Set once the run returns, so the cancel thread stops waiting even if the threshold was
        // never reached; it then requests a stop on a finished run.
        std::atomic<bool> over{false};
        std::thread cancel([&] {
            // Busy-waits on the job's byte count and, for 7z, also on the dump tool becoming a
            // zombie.
            while (!over && (cancelled.job_bytes < c.cancelAt || (c.afterTheEnd && !dumpToolEnded())))
                std::this_thread::yield();
            cancelled.request_stop();
        });
        const int status = run_backup_job(job, &cancelled);
        over = true;
        cancel.join();
        EXPECT_EQ(status, 3) << log();
        std::vector<Row> recorded = rows(job.id);
        ASSERT_EQ(recorded.size(), 1u) << log();
        EXPECT_EQ(recorded[0].isok, 0) << log();
        EXPECT_TRUE(logHas("Backup canceled , the backup file holds only part of the data.")) << log();
        EXPECT_FALSE(logHas("OK , bytes read")) << log();
        EXPECT_FALSE(fileExists(recorded[0].backupname));
        // Neither the final name nor the intermediate one, the backup name plus "." job id
        // ".part", may remain.
        EXPECT_FALSE(fileExists(recorded[0].backupname + "." + std::to_string(job.id) + ".part"));
        // No ".spill" file may remain in the backup's folder either.
        for (const auto& entry : fs::directory_iterator(fs::path(recorded[0].backupname).parent_path()))
            EXPECT_EQ(entry.path().string().find(".spill"), std::string::npos) << entry.path();
    }
    mysqlExec("DROP DATABASE `" + database + "`");
}

// The cases show expiry_limit going back period units from the start. Unit 0 is minutes (90 gives
// 08:30), 1 hours (25 gives the day before at 09:00), 2 days, 3 weeks (2 gives May 17) and 4
// months. Months clamp to the last day, so 3 months before May 31 2020 is February 29. A negative
// period moves forward, and an unknown unit such as 9 leaves the start as it is.
TEST(BackupExpiry, Limits)
{
    TDateTime start = EncodeDateTime({2020, 5, 31, 10, 0, 0});
    struct Case {
        int period, unit;
        const char* limit;
    } cases[] = {
        {3, 4, "2020-02-29 10:00:00"},  {1, 4, "2020-04-30 10:00:00"},  {15, 4, "2019-02-28 10:00:00"},
        {-1, 4, "2020-06-30 10:00:00"}, {90, 0, "2020-05-31 08:30:00"}, {25, 1, "2020-05-30 09:00:00"},
        {31, 2, "2020-04-30 10:00:00"}, {2, 3, "2020-05-17 10:00:00"},  {0, 2, "2020-05-31 10:00:00"},
        {5, 9, "2020-05-31 10:00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(DateTimeText(expiry_limit(start, c.period, c.unit)), c.limit);
    EXPECT_STREQ(period_unit_word(4), "month(s)");
    // An unknown unit has an empty word.
    EXPECT_STREQ(period_unit_word(7), "");
}

TEST_F(BackupJob, ExpiryDeletesExactlyTheJobsOlderBackups)
{
    TtblJob job;
    setUpJob(job, "", 1);
    // A period of 0 days puts the limit at the start itself, so only rows strictly older than
    // 12:00:00 expire.
    job.start_time = EncodeDateTime({2024, 3, 31, 12, 0, 0});
    job.purebackup = 1;
    job.expiredperiod = 0;
    job.periodunit = 2;
    struct Seed {
        int jobid;
        const char* when;
        bool file;
        bool gone;
    } seeds[] = {
        {77, "2024-03-31 11:59:59", true, true},   // older: deleted
        {77, "2023-01-01 00:00:00", false, true},  // older, file missing: row removed
        {77, "2024-03-31 12:00:00", true, false},  // this run: kept
        {-1, "2020-01-01 00:00:00", true, false},  // an import
        {78, "2020-01-01 00:00:00", true, false},  // another job
    };
    // The seeds are written in one locked session, each with its own name b0.sql to b4.sql. The
    // seed marked without a file gets a row but no file on disk.
    ASSERT_TRUE(lock_and_open_catalog());
    int n = 0;
    std::vector<std::string> files;
    for (const auto& s : seeds) {
        std::string file = backups.file("b" + std::to_string(n++) + ".sql");
        if (s.file) writeFile(file, "x");
        files.push_back(file);
        EXPECT_TRUE(exec_sql("insert into tblbackups (jobid, backupname, creationtime, isok) values (?, ?, ?, 0)",
                             {s.jobid, file, s.when}));
    }
    close_and_unlock_catalog();
    purge_expired_backups(job, &context);
    for (size_t i = 0; i < files.size(); ++i) {
        if (seeds[i].file) {
            // Only seeds that had a file are checked: the first must be gone and the others must
            // stay.
            EXPECT_EQ(fileExists(files[i]), !seeds[i].gone) << files[i];
        }
    }
    // Job 77 keeps only the row made at the start time, so the row whose file was missing is
    // removed as well. Jobs 78 and -1 are left alone.
    EXPECT_EQ(rows(77).size(), 1u);
    EXPECT_EQ(rows(78).size(), 1u);
    EXPECT_EQ(rows(-1).size(), 1u);
    EXPECT_TRUE(logHas("Deleting backups older than 0 day(s) ... ..."));
    EXPECT_TRUE(logHas("Failed to delete " + files[1] + ", it maybe has been deleted or renamed."));
    // Only the file actually deleted counts toward the total of 1; the missing one gives a failure
    // line instead.
    EXPECT_TRUE(logHas("OK , 1 expired backup(s) are deleted.")) << log();

    context.lines.clear();
    // With purebackup 2 the purge does nothing and logs nothing.
    job.purebackup = 2;
    purge_expired_backups(job, &context);
    EXPECT_TRUE(context.lines.empty());

    // Another program holds the catalogue's write lock until the run's stop ends the
    // wait, before the busy timeout could: the purge reads beside the hold, ends at the
    // row it cannot delete and says so in the catalogue's words, and the older backup stays.
    job.purebackup = 1;
    // The first seed's file and its row are put back, so there is an expired backup to purge under
    // the held lock.
    writeFile(files[0], "x");
    ASSERT_TRUE(lock_and_open_catalog());
    EXPECT_TRUE(exec_sql("insert into tblbackups (jobid, backupname, creationtime, isok) values (77, ?, ?, 1)",
                         {files[0], seeds[0].when}));
    close_and_unlock_catalog();
    {
        CatalogWriteLock held(data.dataFolder() + "catalog.dat");
        set_catalog_error_sink(nullptr);
        TStopEvent stop;
        module.AttachRun(&stop);
        // The stop is set before the purge starts, so the wait on the held lock is cut short by it
        // instead of lasting the busy timeout, as the timing check below requires.
        stop.set();
        const auto start = std::chrono::steady_clock::now();
        purge_expired_backups(job, &context);
        EXPECT_LT(std::chrono::steady_clock::now() - start,
                  std::chrono::milliseconds(TSqliteConnection::kBusyTimeoutMs));
        module.AttachRun(nullptr);
    }
    // The log has exactly four lines, two of them the level-2 lines checked below.
    ASSERT_EQ(context.lines.size(), 4u) << log();
    EXPECT_EQ(levelOf("Failed to delete the catalog row of " + files[0] + " , error=database is locked"), 2) << log();
    EXPECT_EQ(levelOf("Purge ended , 0 expired backup(s) deleted , the others stay for the next purge."), 2) << log();
    EXPECT_TRUE(fileExists(files[0]));
    // The file stays, and job 77 has two rows: the one at the start time and the restored expired
    // one.
    EXPECT_EQ(rows(77).size(), 2u);
}

}  // namespace
