// The rows the agent program writes into the catalogue keep every name as it
// stands, and its codes as integers, whatever the names hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sqlite3.h>

#include "agent_test_support.h"
#include "support/program_fixture.h"

namespace {

using namespace halvora::test;
namespace fs = std::filesystem;

// The columns of the only row `sql` selects, read by an independent reader, with
// every byte of the texts; empty when there is no such row or more than one.
std::vector<std::string> onlyRow(const std::string& catalog, const std::string& sql, int jobid)
{
    sqlite3* db = nullptr;
    std::vector<std::string> row;
    EXPECT_EQ(sqlite3_open_v2(catalog.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_bind_int(st, 1, jobid);
    if (st && sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            row.emplace_back(text ? text : "", text ? sqlite3_column_bytes(st, i) : 0);
        }
        if (sqlite3_step(st) == SQLITE_ROW) row.clear();
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return row;
}

class AgentRows : public ProgramCatalogTest {};

TEST_F(AgentRows, NamesOfEveryKindReachTheReportAndBackupRowsAsTheyStand)
{
    // Quotes, a percent sign, backslashes and letters of two and three bytes (none
    // in the server's name, which the name rule would take for a folder level); the
    // job's name also holds a zero byte, which ends a statement that pastes it.
    const std::string database = dropAtEnd(uniqueName("rows") + " q'u\"o%t\\e Ün€");
    const std::string table = "t'a%b\\c ïé€";
    const std::string server = "db'01 \"%\" Ü€";
    const std::string jobname = std::string("O'Neil's \"100%\" C:\\jobs\\ Ünïcødé €") + '\0' + " after zero";
    RunResult made = mysqlExec("CREATE DATABASE " + halvora::test::quoted(database) + "; CREATE TABLE " +
                               halvora::test::quoted(database) + "." + halvora::test::quoted(table) +
                               " (n int); INSERT INTO " + halvora::test::quoted(database) + "." +
                               halvora::test::quoted(table) + " VALUES (1), (2);");
    ASSERT_EQ(made.exitCode, 0) << made.err;

    addServer(server, services().mysqlPort);
    const int id = addBackupJob(
        {.name = jobname, .format = 1, .databases = database, .server = server, .tableLevel = true});

    RunResult r = run({runner(), "jobid=" + std::to_string(id)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.find("could not be recorded"), std::string::npos) << r.err;

    const std::string catalog = data.dataFolder() + "catalog.dat";
    const std::vector<std::string> report = onlyRow(
        catalog,
        "select jobname, filename, jobtype, typeof(jobtype), jobstate, typeof(jobstate) from tbljobreport "
        "where jobid=?",
        id);
    EXPECT_EQ(report.size(), 6u) << "one report row";
    if (report.size() == 6) {
        EXPECT_EQ(report[0], jobname);
        EXPECT_TRUE(fs::is_regular_file(data.dataFolder() + "Reports/" + report[1])) << report[1];
        EXPECT_EQ(report[2] + " " + report[3], "0 integer");
        EXPECT_EQ(report[4] + " " + report[5], "0 integer");
    }

    const std::vector<std::string> backup = onlyRow(
        catalog,
        "select jobname, servername, dbname, tablename, backupname, backup_format, typeof(backup_format), "
        "outputfiletype, typeof(outputfiletype), jobtype, typeof(jobtype), isok from tblbackups where jobid=?",
        id);
    ASSERT_EQ(backup.size(), 12u) << "one backup row";
    EXPECT_EQ(backup[0], jobname);
    EXPECT_EQ(backup[1], server);
    EXPECT_EQ(backup[2], database);
    EXPECT_EQ(backup[3], table);
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(backups.path())) files.push_back(entry.path().string());
    EXPECT_EQ(files, std::vector<std::string>{backup[4]});
    EXPECT_EQ(backup[5] + " " + backup[6], "1 integer");
    EXPECT_EQ(backup[7] + " " + backup[8], "0 integer");
    EXPECT_EQ(backup[9] + " " + backup[10], "0 integer");
    EXPECT_EQ(backup[11], "1");
}

// One event, one line: names that hold line breaks and other control characters
// reach the report cleaned as the backup file's name is.
TEST_F(AgentRows, ANameWithALineBreakKeepsTheReportOneLineAnEvent)
{
    // A line break in a database's name would split the job's list of databases.
    const std::string database = dropAtEnd(uniqueName("lines") + "\x02next");
    const std::string table = "t\nu\x01v";
    RunResult made = mysqlExec("CREATE DATABASE " + halvora::test::quoted(database) + "; CREATE TABLE " +
                               halvora::test::quoted(database) + "." + halvora::test::quoted(table) +
                               " (n int); INSERT INTO " + halvora::test::quoted(database) + "." +
                               halvora::test::quoted(table) + " VALUES (1);");
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const int id = addBackupJob({.name = uniqueName("lines"), .format = 1, .databases = database, .tableLevel = true});
    EXPECT_EQ(run({runner(), "jobid=" + std::to_string(id)}).exitCode, 0);
    EXPECT_EQ(lastRunState(id), "0");

    const std::vector<std::string> row = onlyRow(data.dataFolder() + "catalog.dat",
                                                 "select filename from tbljobreport where jobid=?", id);
    ASSERT_EQ(row.size(), 1u);
    const std::string report = readFile(data.dataFolder() + "Reports/" + row[0]);
    const std::regex line(R"([012] \[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] : [^\x00-\x1f\x7f]*)");
    size_t lines = 0;
    for (size_t at = 0; at < report.size(); ++lines) {
        const size_t end = report.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "every line ends in CR LF";
        const std::string text = report.substr(at, end - at);
        EXPECT_TRUE(std::regex_match(text, line)) << text;
        at = end + 2;
    }
    EXPECT_GT(lines, 10u);
    const std::string cleaned_database = database.substr(0, database.size() - 5) + "_next";
    EXPECT_NE(report.find(cleaned_database), std::string::npos) << report;
    EXPECT_NE(report.find("t_u_v"), std::string::npos) << report;
}

}  // namespace
