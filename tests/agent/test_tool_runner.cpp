// The tool runner against the real mysqldump and mysql of the build's tool folders
// and the fixture server.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mysql.h>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "agent/job_context.h"
#include "agent/job_log.h"
#include "agent/mysql_tools.h"
#include "agent/tool_messages.h"
#include "agent/tool_runner.h"
#include "mysqlclient/client_timeouts.h"
#include "platform/fd_io.h"
#include "support/test_support.h"

using namespace halvora::test;

namespace {

constexpr int kServerVersion = 11119;

class ToolRunner : public ::testing::Test {
protected:
    // Runs before each test body. The tests that need a different tool folder call
    // set_tool_base_folder again inside the body, so their setting replaces this one.
    void SetUp() override { set_tool_base_folder(binDir()); }
    // Collects the job lines that the runner logs. Tests read log.lines to check that a clean run
    // logs nothing and that a failed start logs its error line, and they call log.request_stop to
    // release a blocked reader.
    TJobContext log;
};

// Reads the whole /proc file in binary mode, so the NUL bytes that separate the entries of cmdline
// and environ stay in the string. If the process is already gone, the stream fails and the result
// is empty.
std::string read_proc(pid_t pid, const char* what)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + what, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Reads the tool's output in chunks of 4096 bytes until read_tool_output returns 0 or less. A
// negative return also ends the loop, but it fails the expectation, so only a clean end of the
// pipe passes.
std::string read_all(TCOMMAND_HANDLE* handle)
{
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = read_tool_output(handle, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
    EXPECT_EQ(n, 0) << "the output ends as a closed pipe";
    return out;
}

// Every dump built here logs in as the fixture's hostile user. A run that succeeds therefore also
// shows that this user's password reached the tool intact.
TToolCommand hostile_dump()
{
    const Services& s = services();
    return make_dump_command(s.mysqlHost, s.hostileUser, s.hostilePassword, s.mysqlPort);
}

// A connection of our own that holds a table locked while a tool waits for it.
struct Connection {
    // mysql_init runs as the member initializer, before the constructor body, so the connect call
    // below always has a handle to use.
    MYSQL* db = mysql_init(nullptr);
    Connection()
    {
        const Services& s = services();
        // A failed connect is only recorded as a test failure. The later exec calls on the handle
        // then fail with their own messages.
        EXPECT_TRUE(mysql_real_connect(db, s.mysqlHost.c_str(), s.mysqlUser.c_str(), s.mysqlPassword.c_str(), nullptr,
                                       static_cast<unsigned>(s.mysqlPort), nullptr, 0))
            << mysql_error(db);
    }
    // Closing the session also releases any LOCK TABLES it still holds, so a test that returns
    // early never leaves a table locked.
    ~Connection() { mysql_close(db); }
    // A SELECT leaves its result on the connection. waiting() collects it with mysql_store_result
    // straight after this call.
    void exec(const std::string& sql) { EXPECT_EQ(mysql_query(db, sql.c_str()), 0) << mysql_error(db); }
    // Number of sessions that wait for a table lock of `database`.
    int waiting(const std::string& database)
    {
        // A session counts if its default database is the name or if its statement text contains
        // the name. The name goes into the SQL as it is, so it must hold no quote or percent sign;
        // the names from uniqueName are used this way.
        exec("SELECT COUNT(*) FROM information_schema.processlist WHERE (db='" + database + "' OR info LIKE '%" +
             database + "%') AND state LIKE 'Waiting for table%'");
        MYSQL_RES* res = mysql_store_result(db);
        MYSQL_ROW row = res ? mysql_fetch_row(res) : nullptr;
        // A missing result, a missing row or a NULL count all read as 0. A poll loop then keeps
        // waiting instead of failing.
        int n = row && row[0] ? std::atoi(row[0]) : 0;
        if (res) mysql_free_result(res);
        return n;
    }
};

// A database whose one table our own connection holds locked: a dump of it waits
// until the lock goes, which is at the end of the test.
struct LockedDatabase {
    std::string name;
    // Declared after name, so it is destroyed before name. The destructor body still runs while
    // both members are alive.
    Connection holder;
    explicit LockedDatabase(const char* prefix) : name(uniqueName(prefix))
    {
        EXPECT_EQ(mysqlExec("CREATE DATABASE `" + name + "`; CREATE TABLE `" + name + "`.t (a int);").exitCode, 0);
        // A WRITE lock blocks reads from every other session. A dump of this table therefore waits
        // until the lock goes.
        holder.exec("LOCK TABLES `" + name + "`.t WRITE");
    }
    ~LockedDatabase()
    {
        // The unlock comes before the drop, so the DROP DATABASE never waits on this session's own
        // lock.
        holder.exec("UNLOCK TABLES");
        mysqlExec("DROP DATABASE `" + name + "`");
    }
    // An empty table name makes this a whole-database item.
    TToolCommand dump() const
    {
        TToolCommand command = hostile_dump();
        add_backup_item(command, name, "");
        return command;
    }
};

}  // namespace

TEST(ToolCommands, FolderByServerVersion)
{
    const struct {
        int version;
        const char* folder;
    } cases[] = {
        {0, "mysql-5.4.x"},    {5499, "mysql-5.4.x"}, {5500, "mysql-5.5.x"},
        {5599, "mysql-5.5.x"}, {5600, "mysql-5.6.x"}, {11119, "mysql-5.6.x"},
    };
    // The cases pin the boundaries. 5499 is still 5.4.x, 5500 starts 5.5.x and 5600 starts 5.6.x;
    // version 0 falls into the lowest folder.
    for (const auto& c : cases) EXPECT_EQ(tool_folder_name(c.version), c.folder) << c.version;
}

TEST(ToolCommands, ArgumentVectorsAndLoggedTwins)
{
    TToolCommand dump = make_dump_command("db1", "root", "se cret", 3306);
    dump.add("--default-character-set=utf8");
    dump.add_switches("  --opt\t--quick ");
    add_backup_item(dump, "-dash", "t 1");
    // Trace of the calls above. add_switches splits on spaces and tabs and drops the empty pieces.
    // The items follow "--databases", "--tables" and "--", so "-dash" is never read as an option.
    // The password appears nowhere in args.
    EXPECT_EQ(dump.args,
              (std::vector<std::string>{"mysqldump", "-hdb1", "-uroot", "-P3306", "--default-character-set=utf8",
                                        "--opt", "--quick", "--databases", "--tables", "--", "-dash", "t 1"}));
    // The logged twin shows USER and PASSWORD in place of the real values and leaves out the "--".
    // Each item is placed after its own switch here: "--databases -dash --tables t 1".
    EXPECT_EQ(dump.logged, "mysqldump -hdb1 -uUSER -pPASSWORD -P3306 --default-character-set=utf8 --opt --quick "
                           "--databases -dash --tables t 1");
    EXPECT_EQ(dump.password, "se cret");

    TToolCommand db_item = make_dump_command("h", "u", "", 1);
    add_backup_item(db_item, "shop", "");
    // With an empty password, the twin has no -pPASSWORD. A database-only item adds neither
    // --databases nor --tables.
    EXPECT_EQ(db_item.logged, "mysqldump -hh -uUSER -P1 shop");
    EXPECT_EQ(db_item.args.back(), "shop");
    // The "--" still comes right before the database name.
    EXPECT_EQ(db_item.args[db_item.args.size() - 2], "--");

    TToolCommand sync = make_dump_command("h", "u", "p", 1);
    add_sync_item(sync, "shop", "orders");
    // A sync item puts the database and the table as plain trailing words.
    EXPECT_EQ(sync.logged, "mysqldump -hh -uUSER -pPASSWORD -P1 shop orders");

    TToolCommand mysql = make_mysql_command("h", "u", "p", 1, "", "target");
    // An empty switch string adds no argument, and "--sandbox" is always placed before "--" and
    // the database.
    EXPECT_EQ(mysql.args, (std::vector<std::string>{"mysql", "-hh", "-uu", "-P1", "--sandbox", "--", "target"}));
    EXPECT_EQ(mysql.logged, "mysql -hh -uUSER -pPASSWORD -P1 target");
    for (const auto& a : mysql.args) EXPECT_FALSE(a.empty());
}

TEST(ToolCommands, OptionFileEscapesThePassword)
{
    EXPECT_EQ(tool_option_file_text("p a\"s\\s$w'rd", "/etc/mysql/my.cnf"),
              "!include /etc/mysql/my.cnf\n[client]\npassword=\"p a\\\"s\\\\s$w'rd\"\n");
    EXPECT_EQ(tool_option_file_text("x", ""), "[client]\npassword=\"x\"\n");
}

TEST(ToolCommands, ErrorAndWarningFirstLines)
{
    // A first line that starts with the tool's own name and a colon is an error. The comment that
    // opens a normal dump is not.
    EXPECT_TRUE(is_dump_tool_error("mysqldump: Got error: 1049"));
    EXPECT_TRUE(is_dump_tool_error("MariaDB-dump: Couldn't execute"));
    EXPECT_FALSE(is_dump_tool_error("/*M!999999\\- enable the sandbox mode */ \n"));
    EXPECT_TRUE(is_dump_tool_warning("Warning: Using a password"));
    EXPECT_FALSE(is_dump_tool_warning("-- MariaDB dump"));
}

TEST_F(ToolRunner, DumpReachesEndWithStatusZero)
{
    TToolCommand command = hostile_dump();
    command.add("--default-character-set=utf8");
    add_backup_item(command, "shop", "");
    // The whole shop database is dumped. The same handle variable is then reused for a dump of a
    // single table.
    TToolHandle handle = start_dump_tool(command, kServerVersion, &log);
    ASSERT_NE(handle, nullptr);
    std::string out = read_all(handle.get());
    // On failure, the first 300 bytes of the output are printed to show what the tool said.
    EXPECT_EQ(close_dump_tool(handle, false), 0) << out.substr(0, 300);
    EXPECT_NE(out.find("CREATE TABLE `customers`"), std::string::npos);
    EXPECT_FALSE(is_dump_tool_error(out));
    // A clean dump writes nothing to the job log.
    EXPECT_TRUE(log.lines.empty());

    TToolCommand table = hostile_dump();
    add_backup_item(table, "shop", "orders");
    handle = start_dump_tool(table, kServerVersion, &log);
    ASSERT_NE(handle, nullptr);
    out = read_all(handle.get());
    EXPECT_EQ(close_dump_tool(handle, false), 0);
    EXPECT_NE(out.find("CREATE TABLE `orders`"), std::string::npos);
    // A table item dumps only that table, so the CREATE TABLE of customers must be absent.
    EXPECT_EQ(out.find("CREATE TABLE `customers`"), std::string::npos);
}

TEST_F(ToolRunner, FailingDumpReportsItsExitCode)
{
    TToolCommand command = hostile_dump();
    add_backup_item(command, "broken_view", "");
    // A dump of the broken_view fixture database makes mysqldump fail.
    TToolHandle handle = start_dump_tool(command, kServerVersion, &log);
    ASSERT_NE(handle, nullptr);
    std::string out = read_all(handle.get());
    EXPECT_EQ(close_dump_tool(handle, false), 2);
    // When the dump is started the usual way, its error text arrives in the same stream as its
    // output.
    EXPECT_NE(out.find("mysqldump:"), std::string::npos);
}

TEST_F(ToolRunner, DumpErrorsKeptApartNeverMixWithTheOutput)
{
    TToolCommand failing = hostile_dump();
    add_backup_item(failing, "broken_view", "");
    // The fourth argument true sends the tool's errors to a separate place, which
    // read_dump_tool_errors reads after the output is drained.
    TToolHandle handle = start_dump_tool(failing, kServerVersion, &log, true);
    ASSERT_NE(handle, nullptr);
    std::string out = read_all(handle.get());
    std::string errors = read_dump_tool_errors(handle.get());
    EXPECT_EQ(close_dump_tool(handle, false), 2);
    EXPECT_EQ(out.find("mysqldump:"), std::string::npos);
    // rfind with position 0 checks that the error text begins with "mysqldump:".
    EXPECT_EQ(errors.rfind("mysqldump:", 0), 0u) << errors;
    EXPECT_NE(errors.find("v_gone"), std::string::npos) << errors;

    const Services& s = services();
    // A wrong password gives an empty output, a non-zero status and an "Access denied" error.
    TToolCommand refused = make_dump_command(s.mysqlHost, s.mysqlUser, "not-the-password", s.mysqlPort);
    add_backup_item(refused, "shop", "");
    handle = start_dump_tool(refused, kServerVersion, &log, true);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(read_all(handle.get()), "");
    errors = read_dump_tool_errors(handle.get());
    EXPECT_NE(close_dump_tool(handle, false), 0);
    EXPECT_NE(errors.find("Access denied"), std::string::npos) << errors;

    // A handle of the mysql tool or one started the usual way has no such file.
    TToolCommand clean = hostile_dump();
    add_backup_item(clean, "empty_db", "");
    handle = start_dump_tool(clean, kServerVersion, &log);
    ASSERT_NE(handle, nullptr);
    read_all(handle.get());
    // A dump started without the fourth argument has no error text to read, so the call returns an
    // empty string.
    EXPECT_EQ(read_dump_tool_errors(handle.get()), "");
    EXPECT_EQ(close_dump_tool(handle, false), 0);
}

TEST_F(ToolRunner, PasswordIsNeitherInArgumentsNorEnvironment)
{
    std::string db = uniqueName("toolpw");
    ASSERT_EQ(mysqlExec("CREATE DATABASE `" + db + "`; CREATE TABLE `" + db + "`.t (a int); INSERT INTO `" + db +
                        "`.t VALUES (42);")
                  .exitCode,
              0);
    Connection holder;
    // The lock stops the dump after it has started, so its /proc entries can be read while it
    // still lives.
    holder.exec("LOCK TABLES `" + db + "`.t WRITE");

    TToolCommand command = hostile_dump();
    add_backup_item(command, db, "");
    TToolHandle handle = start_dump_tool(command, kServerVersion, &log);
    ASSERT_NE(handle, nullptr);
    // Once the dump waits for the table lock, its arguments are surely in place.
    for (int i = 0; i < 3000 && holder.waiting(db) == 0; ++i) usleep(10000);
    std::string cmdline = read_proc(handle->pid, "cmdline");
    std::string environ_text = read_proc(handle->pid, "environ");
    EXPECT_FALSE(cmdline.empty());
    EXPECT_EQ(cmdline.find(services().hostilePassword), std::string::npos);
    EXPECT_EQ(environ_text.find(services().hostilePassword), std::string::npos);
    EXPECT_EQ(cmdline.find("p a"), std::string::npos);
    // cmdline separates its arguments with NUL. The substring up to the second NUL holds the first
    // two arguments: 9 bytes of the tool name, 1 NUL and 25 bytes of the option, 35 bytes in all.
    // The password therefore comes from an option file on descriptor 3.
    EXPECT_EQ(cmdline.substr(0, cmdline.find('\0', cmdline.find('\0') + 1)),
              std::string("mysqldump\0--defaults-file=/dev/fd/3", 35));

    // Unlocking lets the dump finish. Its output must still be read to the end before the close
    // returns status 0.
    holder.exec("UNLOCK TABLES");
    std::string out = read_all(handle.get());
    EXPECT_EQ(close_dump_tool(handle, false), 0);
    EXPECT_NE(out.find("(42)"), std::string::npos);
    mysqlExec("DROP DATABASE `" + db + "`");
}

TEST_F(ToolRunner, KillEndsABlockedDump)
{
    LockedDatabase db("toolkill");
    TToolHandle handle = start_dump_tool(db.dump(), kServerVersion, &log);
    ASSERT_NE(handle, nullptr);
    pid_t pid = handle->pid;
    // Closing with a kill returns -1. kill(pid, 0) fails only once the process is gone and reaped;
    // a zombie would still answer.
    EXPECT_EQ(close_dump_tool(handle, true), -1);
    EXPECT_NE(::kill(pid, 0), 0) << "the tool is gone and reaped";
}

// Leaving the inner scope destroys both handles. Neither tool would end by itself, so the handles'
// destructors must end and reap them.
TEST_F(ToolRunner, AHandleNobodyClosedEndsAndReapsItsTool)
{
    LockedDatabase db("toolleft");
    const Services& s = services();
    pid_t dump_pid = -1, mysql_pid = -1;
    {
        // A dump waiting for the locked table and a mysql tool waiting for input:
        // neither would end by itself.
        TToolHandle dump = start_dump_tool(db.dump(), kServerVersion, &log);
        TToolHandle mysql = start_mysql_tool(
            make_mysql_command(s.mysqlHost, s.mysqlUser, s.mysqlPassword, s.mysqlPort, "", db.name), kServerVersion,
            &log);
        ASSERT_NE(dump, nullptr);
        ASSERT_NE(mysql, nullptr);
        dump_pid = dump->pid;
        mysql_pid = mysql->pid;
    }
    EXPECT_NE(::kill(dump_pid, 0), 0) << "the dump tool is gone and reaped";
    EXPECT_NE(::kill(mysql_pid, 0), 0) << "the mysql tool is gone and reaped";
    // A default handle is empty, and closing an empty handle returns -1 from both close functions.
    TToolHandle closed;
    EXPECT_EQ(close_dump_tool(closed, false), -1);
    EXPECT_EQ(close_mysql_tool(closed, false), -1);
}

TEST_F(ToolRunner, MissingToolGivesTheErrorLine)
{
    TempDir empty;
    // An empty folder has no tool folder inside it, so neither start can find its tool.
    set_tool_base_folder(empty.path());
    EXPECT_EQ(start_dump_tool(hostile_dump(), kServerVersion, &log), nullptr);
    // Version 5500 picks a different folder name, but that folder is missing too.
    EXPECT_EQ(start_mysql_tool(make_mysql_command("h", "u", "p", 1, "", "x"), 5500, &log), nullptr);
    ASSERT_EQ(log.lines.size(), 2u);
    // Only the first line's level is checked; each line's text names the kind of process that
    // could not start.
    EXPECT_EQ(job_line_level(log.lines[0]), kErrorLine);
    EXPECT_NE(log.lines[0].find("] : Failed to create backup process."), std::string::npos);
    EXPECT_NE(log.lines[1].find("] : Failed to create restore process."), std::string::npos);
}

TEST_F(ToolRunner, MysqlToolRunsStatementsWithTheHostilePassword)
{
    std::string db = uniqueName("toolok");
    ASSERT_EQ(mysqlExec("CREATE DATABASE `" + db + "`").exitCode, 0);
    const Services& s = services();
    TToolCommand command = make_mysql_command(s.mysqlHost, s.hostileUser, s.hostilePassword, s.mysqlPort,
                                              "--default-character-set=utf8", db);
    TToolHandle handle = start_mysql_tool(command, kServerVersion, &log);
    ASSERT_NE(handle, nullptr);
    std::string sql = "CREATE TABLE t (a varchar(20));\nINSERT INTO t VALUES ('ok');\n";
    EXPECT_TRUE(write_tool_input(handle.get(), sql.data(), sql.size()));
    // A close without a kill closes the input and waits, so the rows are in place by the time of
    // the query below.
    EXPECT_EQ(close_mysql_tool(handle, false), 0);
    EXPECT_EQ(mysqlExec("SELECT a FROM t", db).out, "ok\n");
    mysqlExec("DROP DATABASE `" + db + "`");
}

// The end of the tool's input ends it as the end of a file does: a last statement
// without its ";", with or without a line end, runs, as `mysql db < file` runs it.
TEST_F(ToolRunner, TheEndOfTheInputRunsALastStatementWithoutItsSemicolon)
{
    const Services& s = services();
    // The trace shows 0 or 1, the length of the line end being tried.
    for (const std::string end : {"", "\n"}) {
        SCOPED_TRACE(end.size());
        std::string db = uniqueName("toolopen");
        ASSERT_EQ(mysqlExec("CREATE DATABASE `" + db + "`").exitCode, 0);
        TToolHandle handle = start_mysql_tool(
            make_mysql_command(s.mysqlHost, s.mysqlUser, s.mysqlPassword, s.mysqlPort, "", db), kServerVersion, &log);
        ASSERT_NE(handle, nullptr);
        const std::string sql = "CREATE TABLE t (a INT);\nINSERT INTO t VALUES (1)" + end;
        EXPECT_TRUE(write_tool_input(handle.get(), sql.data(), sql.size()));
        // The close ends the tool's input, and that end runs the last statement even though it has
        // no ";".
        EXPECT_EQ(close_mysql_tool(handle, false), 0);
        EXPECT_EQ(mysqlExec("SELECT a FROM t", db).out, "1\n");
        mysqlExec("DROP DATABASE `" + db + "`");
    }
}

TEST_F(ToolRunner, BadSqlFailsTheNextWriteAndShowsTheError)
{
    std::string db = uniqueName("toolbad");
    ASSERT_EQ(mysqlExec("CREATE DATABASE `" + db + "`").exitCode, 0);
    const Services& s = services();
    TToolHandle handle = start_mysql_tool(
        make_mysql_command(s.mysqlHost, s.mysqlUser, s.mysqlPassword, s.mysqlPort, "", db), kServerVersion, &log);
    ASSERT_NE(handle, nullptr);
    std::string bad = "SELEC broken syntax;\n";
    ASSERT_TRUE(write_tool_input(handle.get(), bad.data(), bad.size()));
    // Keep writing until the tool has stopped reading; the agent gets EPIPE, no signal.
    std::string filler(65536, '\n');
    bool ok = true;
    for (int i = 0; i < 10000 && ok; ++i) ok = write_tool_input(handle.get(), filler.data(), filler.size());
    ASSERT_FALSE(ok);
    // errno is EPIPE, so the write failed on a closed pipe and the test process was not ended by
    // SIGPIPE.
    EXPECT_EQ(errno, EPIPE);
    std::string errors = read_tool_errors(handle.get());
    EXPECT_NE(errors.find("ERROR 1064"), std::string::npos) << errors;
    // However much the tool wrote, the error text kept is at most kToolErrorShowMax bytes.
    EXPECT_LE(errors.size(), kToolErrorShowMax);
    // The tool exits with status 1 after the syntax error.
    EXPECT_EQ(close_mysql_tool(handle, false), 1);
    mysqlExec("DROP DATABASE `" + db + "`");
}

// The tool echoes the statement it failed on whole before its message: the start of
// that and the message are kept.
TEST_F(ToolRunner, ErrorOutputKeepsItsStartAndTheClosingMessage)
{
    const Services& s = services();
    TToolHandle handle = start_mysql_tool(
        make_mysql_command(s.mysqlHost, s.mysqlUser, s.mysqlPassword, s.mysqlPort, "", ""), kServerVersion, &log);
    ASSERT_NE(handle, nullptr);
    // The statement is 3008 bytes long: "SELEC ", 3000 x and ";\n". It is longer than the kept
    // start, so the kept text has to be cut.
    std::string bad = "SELEC " + std::string(3000, 'x') + ";\n";
    ASSERT_TRUE(write_tool_input(handle.get(), bad.data(), bad.size()));
    // Closing the input lets the tool end, so the error text read next is complete.
    close_and_clear(handle->input_fd);
    const std::string errors = read_tool_errors(handle.get());
    // The tool's echo begins with 15 bytes of dashes and a line end. The kept start is therefore
    // those 15 bytes followed by the first kToolErrorShowMax-15 bytes of the statement.
    EXPECT_EQ(errors.substr(0, kToolErrorShowMax), "--------------\n" + bad.substr(0, kToolErrorShowMax - 15));
    const size_t closing = errors.find("\n...\nERROR 1064 (42000) at line 1: ");
    // The "\n...\n" marker follows the kept start with no gap, at byte kToolErrorShowMax.
    EXPECT_EQ(closing, kToolErrorShowMax) << errors;
    EXPECT_NE(errors.find("near 'SELEC xxx", closing), std::string::npos) << errors;
    EXPECT_EQ(errors.substr(errors.size() - 12), "' at line 1\n") << errors;
    EXPECT_EQ(close_mysql_tool(handle, false), 1);
}

// What the tool said, by a table of outputs: all of a short one; the start of a long
// one and its closing message, whole over several lines, however the pieces came.
TEST(ToolMessages, KeepTheStartAndTheClosingMessage)
{
    // The 5000 v make the echo far longer than the kept start.
    const std::string echo = "--------------\nINSERT INTO t VALUES " + std::string(5000, 'v') + "\n--------------\n\n";
    // The message holds a line end, so it must be kept whole across two lines.
    const std::string error = "ERROR 1064 (42000) at line 9: syntax near 'SELEC 1\nFROM dual' at line 1\n";
    const std::string start = echo.substr(0, kToolErrorShowMax);
    const struct {
        const char* name;
        std::string output;
        std::string shown;
    } cases[] = {
        {"short", "--------------\nSELEC 1\n--------------\n\n" + error,
         "--------------\nSELEC 1\n--------------\n\n" + error},
        {"long", echo + error, start + "\n...\n" + error},
        {"long, an ERROR inside the statement", echo + "ERROR in a value\n" + echo + error, start + "\n...\n" + error},
        {"long, no ERROR line", echo + "mysql: Out of memory\n", start + "\n...\nmysql: Out of memory\n"},
        {"the message begins in the start", std::string(1000, 'v') + "\n" + error,
         std::string(1000, 'v') + "\n" + error},
        {"exactly the start", std::string(kToolErrorShowMax, 'v'), std::string(kToolErrorShowMax, 'v')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Piece sizes of 1, 7, 4096 and the whole output must all give the same text, whatever the
        // split points.
        for (size_t piece : {size_t(1), size_t(7), size_t(4096), c.output.size()}) {
            TToolMessages messages;
            for (size_t at = 0; at < c.output.size(); at += piece)
                messages.Add(c.output.data() + at, std::min(piece, c.output.size() - at));
            EXPECT_EQ(messages.Text(), c.shown) << piece;
        }
    }
}

// A stand-in for the mysql tool that tells whether its input ended while it lived.
// It leaves its process group, where a sentinel child stays: a kill of the tool's
// group ends the sentinel, never the stand-in, which then writes "killed" and ends;
// an end of its input seen first is written as "ended". Killed first, the tool
// never sees its input end; closed first, it always does, however fast the kill
// follows.
const char* const kInputWatcher = R"(#!/usr/bin/python3
import os, select, signal, sys
sentinel_end, sentinel_hold = os.pipe()
sentinel = os.fork()
if sentinel == 0:
    os.closerange(0, 3)
    os.close(sentinel_end)
    while True:
        signal.pause()
os.close(sentinel_hold)
os.setpgid(0, os.getpgid(os.getppid()))
sys.stderr.write("ready\n")
sys.stderr.flush()
poller = select.poll()
poller.register(0, select.POLLIN)
poller.register(sentinel_end, select.POLLIN)
seen = None
while seen is None:
    ready = dict(poller.poll())
    if 0 in ready:
        if not os.read(0, 65536):
            seen = "ended"
    elif sentinel_end in ready:
        seen = "killed"
os.kill(sentinel, signal.SIGKILL)
with open("seen", "w") as f:
    f.write(seen)
)";

// Closed with a kill, the tool is killed before its input ends: the end of its
// input would run the cut statement it holds. Closed without, the end of its input
// ends it.
TEST_F(ToolRunner, AToolToBeKilledNeverSeesItsInputEnd)
{
    TempDir base;
    // The folder is named for kServerVersion, so start_mysql_tool picks the script below as its
    // mysql tool.
    const std::string folder = base.file(tool_folder_name(kServerVersion));
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    writeFile(folder + "/mysql", kInputWatcher);
    // owner_all replaces the file's permission bits with read, write and execute for the owner, so
    // the script can run.
    std::filesystem::permissions(folder + "/mysql", std::filesystem::perms::owner_all);
    set_tool_base_folder(base.path());
    const struct {
        const char* how;
        std::function<void(TToolHandle&)> close;
        const char* seen;
    } cases[] = {
        {"close", [](TToolHandle& tool) { EXPECT_EQ(close_mysql_tool(tool, false), 0); }, "ended"},
        {"close with kill", [](TToolHandle& tool) { close_mysql_tool(tool, true); }, "killed"},
        {"handle dropped", [](TToolHandle& tool) { tool.reset(); }, "killed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // Removing the result of the last case means readFile sees only this case's answer.
        std::filesystem::remove(folder + "/seen");
        TToolHandle tool = start_mysql_tool(make_mysql_command("h", "u", "", 1, "", "db"), kServerVersion, &log);
        ASSERT_NE(tool, nullptr);
        // Out of its group before it is closed; its message ends with its line end.
        std::string said;
        char ch = 0;
        while (said.find('\n') == std::string::npos && read_some(tool->error_fd, &ch, 1) == 1) said += ch;
        ASSERT_EQ(said, "ready\n");
        // The statement has no ";". The end of the input would run it, so only a kill that comes
        // first keeps it from running.
        const std::string cut = "UPDATE t SET x=1";
        ASSERT_TRUE(write_tool_input(tool.get(), cut.data(), cut.size()));
        c.close(tool);
        EXPECT_EQ(readFile(folder + "/seen"), c.seen);
    }
}

// A server that takes the connection and never says a word: each tool gives up by
// itself after the agent's connect timeout, the dump tool with the agent's help, well
// before the read timeout, the next longer one, could have ended the wait.
constexpr auto kSilentServerLimit = std::chrono::milliseconds(kDumpQuietMs) +
                                    std::chrono::milliseconds((kAgentConnectTimeout + kAgentReadTimeout) * 500);

TEST_F(ToolRunner, ADumpToolMeetingASilentServerFailsWithinTheConnectTimeout)
{
    // The listener takes the connection and never answers.
    SilentListener silent;
    const Services& s = services();
    TToolCommand command = make_dump_command(s.mysqlHost, s.mysqlUser, s.mysqlPassword, silent.port());
    add_backup_item(command, "shop", "");
    TToolHandle dump = start_dump_tool(command, kServerVersion, &log);
    ASSERT_NE(dump, nullptr);
    // The buffer holds 4096 bytes, but only 1024 are asked for.
    std::vector<char> buffer(4096);
    std::promise<int64_t> head;
    std::future<int64_t> read = head.get_future();
    std::thread reader(
        [&] { head.set_value(read_dump_head(dump.get(), buffer.data(), 1024, "shop", command.logged, &log)); });
    // kSilentServerLimit is the quiet time plus half the sum of the connect and read timeouts, in
    // milliseconds.
    const bool ended = read.wait_for(kSilentServerLimit) == std::future_status::ready;
    // A reader that waits for ever is released by a stop, which ends the tool.
    if (!ended) log.request_stop();
    reader.join();
    ASSERT_TRUE(ended) << "the dump tool waits on the silent server";
    // -1 means the head was not read, and the log line names the connect timeout.
    EXPECT_EQ(read.get(), -1);
    EXPECT_NE(log.lines.back().find("Failed to connect to mysql server , error=MySQL error: Lost connection to "
                                    "server, no answer within " +
                                    std::to_string(kAgentConnectTimeout) + " s"),
              std::string::npos)
        << log.lines.back();
    // A kill close covers the case where the tool still runs after a stop.
    close_dump_tool(dump, true);
}

TEST_F(ToolRunner, AMysqlToolMeetingASilentServerEndsByItself)
{
    SilentListener silent;
    const Services& s = services();
    TToolHandle mysql = start_mysql_tool(
        make_mysql_command(s.mysqlHost, s.mysqlUser, s.mysqlPassword, silent.port(), "", "shop"), kServerVersion, &log);
    ASSERT_NE(mysql, nullptr);
    const std::string sql = "SELECT 1;\n";
    ASSERT_TRUE(write_tool_input(mysql.get(), sql.data(), sql.size()));
    // The tool's error output ends when the tool does.
    std::string errors;
    const auto start = std::chrono::steady_clock::now();
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() - start < kSilentServerLimit) {
        // Each wait lasts at most 500 ms. The loop checks the time limit again after each timeout.
        if (!wait_readable(mysql->error_fd, 500)) continue;
        char part[1024];
        const int64_t n = read_some(mysql->error_fd, part, sizeof part);
        if (n > 0) errors.append(part, static_cast<size_t>(n));
        // A read of 0 or less means the tool's error output has closed, so the tool has ended.
        ended = n <= 0;
    }
    EXPECT_TRUE(ended) << "the mysql tool waits on the silent server";
    EXPECT_NE(errors.find("Lost connection"), std::string::npos) << errors;
    // The kill is used only if the tool never ended. An ended tool reports status 1; a killed one
    // reports -1.
    EXPECT_EQ(close_mysql_tool(mysql, !ended), ended ? 1 : -1);
}
