// A restore whose mysql tool fails in the middle of a large backup, against the
// fixture server and the real mysqldump and mysql: the run ends by itself, the item
// failed, with the tool's own words.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "restore_job_fixture.h"
#include "support/backup_files.h"
#include "support/tcp_relay.h"

using namespace halvora::test;

namespace {

// Rows a data-only dump holds in extended INSERTs of about 1 MB each, over four MB.
constexpr int kLargeStatementRows = 30000;

// A database that holds the table of digestDatabase and none of its rows.
std::string empty_digest_target(DroppedAtEnd& targets, const std::string& prefix)
{
    const std::string target = targets.add(prefix);
    EXPECT_EQ(mysqlExec("CREATE DATABASE " + quoted(target) + "; CREATE TABLE " + quoted(target) +
                        ".big (n int primary key, h varchar(128))")
                  .exitCode,
              0);
    return target;
}

class RestoreToolFailure : public RestoreJob {
protected:
    using Clock = std::chrono::steady_clock;

    // A new database of digest rows, dropped at the end, and its data-only dump.
    std::string data_only_source(const std::string& prefix, std::string& dump)
    {
        const std::string source = digestDatabase(prefix, kLargeStatementRows);
        if (!source.empty()) targets_.names.push_back(source);
        dump = dump_of(source, {"--no-create-info"});
        return source;
    }
    // How long the run of the items takes, which must succeed.
    Clock::duration control_run(const std::vector<TRestoreXmlItem>& items)
    {
        const Clock::time_point started = Clock::now();
        EXPECT_EQ(run_job(items), JOB_STATE_SUCCEEDED) << all_lines();
        return Clock::now() - started;
    }
    // Runs the job on a thread of its own: false when it had not ended by itself
    // within `limit`, after a stop ended it.
    bool ends_within(Clock::duration limit, const std::vector<TRestoreXmlItem>& items, int& status)
    {
        prepare_job(restore_xml_text(items));
        std::promise<int> done;
        std::future<int> ended = done.get_future();
        std::thread runner([&] { done.set_value(run_restore_job(*job_, log_.get())); });
        const bool by_itself = ended.wait_for(limit) == std::future_status::ready;
        if (!by_itself) log_->request_stop();
        runner.join();
        status = ended.get();
        return by_itself;
    }
    // Whether an error line begins with `start` and holds `text`.
    bool error_line(const std::string& start, const std::string& text) const
    {
        for (const auto& line : log_->lines) {
            const size_t at = line.find("] : ");
            if (line[0] == '2' && at != std::string::npos && line.compare(at + 4, start.size(), start) == 0 &&
                line.find(text) != std::string::npos)
                return true;
        }
        return false;
    }
    // The tool's words shown: the start of the statement it echoed, its closing
    // message, and no more than a few KiB in all.
    void expect_tools_words(const std::string& start, const std::string& text) const
    {
        EXPECT_TRUE(logged(2, "------------------------------- MySQL messages ------------------------------"))
            << all_lines();
        EXPECT_TRUE(error_line("INSERT INTO `big` VALUES", "")) << all_lines();
        EXPECT_TRUE(error_line(start, text)) << all_lines();
        EXPECT_LT(all_lines().size(), 16384u) << all_lines();
    }
};

// The mysql tool echoes the whole statement it fails on before its own message: an
// extended INSERT of a MB fills its error pipe many times over while the rest of the
// dump fills its input. The run ends by itself, the item failed, in the tool's words,
// well within ten times the restore of the same backup into a target without the rows.
TEST_F(RestoreToolFailure, ALargeStatementTheToolRefusesEndsTheRunInItsWords)
{
    std::string dump;
    const std::string source = data_only_source("dupes", dump);
    ASSERT_FALSE(source.empty());
    const struct {
        const char* name;
        TBackupFormat format;
        std::function<void(const std::string&)> write;
    } cases[] = {
        {"data.sql", TBackupFormat::Plain, [&](const std::string& p) { writeFile(p, dump); }},
        {"data.sql.gz", TBackupFormat::Gzip, [&](const std::string& p) { write_gzip(p, dump); }},
        {"data.sql.7z", TBackupFormat::SevenZip, [&](const std::string& p) { write_archive(p, dump, false); }},
        {"data.bak", TBackupFormat::Set, [&](const std::string& p) { write_set(p, dump, true, ""); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_.file(c.name);
        c.write(path);
        const int id = add_backup(source, path, c.format, "2024-01-01 00:00:00");
        const Clock::duration control = control_run(
            {item_for(source, empty_digest_target(targets_, "control"), id, 0)});
        // Overwrite off, over the rows the backup holds.
        int status = -1;
        EXPECT_TRUE(ends_within(control * 10, {item_for(source, source, id, 0)}, status))
            << "the run waits on the tool\n"
            << all_lines();
        EXPECT_EQ(status, JOB_STATE_FAILED) << all_lines();
        expect_tools_words("ERROR 1062 (23000) at line ", ": Duplicate entry '1' for key 'PRIMARY'");
    }
}

// A target server that goes away while a large backup is restored into it: the tool
// echoes the statement it was sending and ends. The run ends by itself, failed, in
// the tool's words.
TEST_F(RestoreToolFailure, ATargetServerThatGoesAwayEndsTheRestore)
{
    std::string dump;
    const std::string source = data_only_source("gone", dump);
    ASSERT_FALSE(source.empty());
    const std::string path = dir_.file("gone.sql");
    writeFile(path, dump);
    const int id = add_backup(source, path, TBackupFormat::Plain, "2024-01-01 00:00:00");
    const Clock::duration control = control_run({item_for(source, empty_digest_target(targets_, "control"), id, 0)});

    TcpRelay relay(services().mysqlPort, static_cast<int64_t>(dump.size() / 3));
    const Services& s = services();
    ASSERT_TRUE(lock_and_open_catalog());
    ASSERT_TRUE(exec_sql("insert into tblserver (servername, dbhost, port, dbuser, dbpwd, sslconn) "
                         "values ('going', ?, ?, ?, ?, 0)",
                         {s.mysqlHost, relay.port(), s.mysqlUser, s.mysqlPassword}));
    close_and_unlock_catalog();
    TRestoreXmlItem item = item_for(source, empty_digest_target(targets_, "gone"), id, 0);
    item.target_server = "going";
    int status = -1;
    EXPECT_TRUE(ends_within(control * 10, {item}, status)) << "the run waits on the tool\n" << all_lines();
    EXPECT_TRUE(relay.cut());
    EXPECT_EQ(status, JOB_STATE_FAILED) << all_lines();
    expect_tools_words("ERROR 20", " at line ");
}

}  // namespace
