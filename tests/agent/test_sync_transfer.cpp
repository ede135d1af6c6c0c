// The transfer of one synchronisation item between the real tools: the dump of a
// source database pumped into `mysql` on a target of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "agent/backup_parts.h"
#include "agent/job_context.h"
#include "agent/mysql_tools.h"
#include "agent/sync_transfer.h"
#include "agent/tool_runner.h"
#include "agent_test_support.h"
#include "catalog/records.h"
#include "support/table_lock.h"
#include "support/tcp_relay.h"
#include "support/test_support.h"

using namespace halvora::test;

namespace {

constexpr int kServerVersion = 11119;

class SyncTransfer : public ::testing::Test {
protected:
    TJobContext context;
    TtblJob job;
    TCommandData item;
    std::unique_ptr<char[]> buffer{new char[TSyncTransfer::kBlockSize + 16]};
    std::vector<std::string> created;

    void SetUp() override
    {
        set_tool_base_folder(binDir());
        item.buffer = buffer.get();
    }
    void TearDown() override
    {
        for (const auto& name : created) mysqlExec("DROP DATABASE IF EXISTS " + quoted(name));
    }
    std::string database(const std::string& prefix)
    {
        created.push_back(uniqueName(prefix));
        EXPECT_EQ(mysqlExec("CREATE DATABASE `" + created.back() + "`").exitCode, 0);
        return created.back();
    }
    TToolCommand dump(const std::string& db, const std::string& options = "")
    {
        const Services& s = services();
        TToolCommand command = make_dump_command(s.mysqlHost, s.mysqlUser, s.mysqlPassword, s.mysqlPort);
        command.add("--skip-lock-tables");
        command.add_switches(options);
        add_sync_item(command, db, "");
        return command;
    }
    TToolCommand load(const std::string& user, const std::string& password, const std::string& db)
    {
        const Services& s = services();
        return make_mysql_command(s.mysqlHost, user, password, s.mysqlPort, "", db);
    }
    // The engine's first block: three blanks and up to 1024 bytes of the dump.
    int64_t firstBlock(TCOMMAND_HANDLE* tool)
    {
        std::memset(buffer.get(), ' ', 3);
        ssize_t n = read_tool_output(tool, buffer.get() + 3, TSyncTransfer::kFirstRead);
        EXPECT_GT(n, 0);
        return n + 3;
    }
    bool logHas(const std::string& text) const { return JobLines{context}.has(text); }
    // The tool has written all it had and exited (not yet reaped).
    static bool toolEnded(const TCOMMAND_HANDLE* tool)
    {
        const std::string stat = readFile("/proc/" + std::to_string(tool->pid) + "/stat");
        const size_t close = stat.rfind(')');
        return close != std::string::npos && stat.compare(close + 2, 1, "Z") == 0;
    }
    std::string log() const { return JobLines{context}.all(); }
};

TEST_F(SyncTransfer, EveryByteOfTheDumpReachesTheTargetAndIsCounted)
{
    const std::string target = database("xfer_ok");
    // What the dump tool writes, taken once on its own to know its size.
    TToolHandle probe = start_dump_tool(dump("shop"), kServerVersion, &context, true);
    ASSERT_NE(probe, nullptr);
    int64_t dump_size = 0;
    for (ssize_t n; (n = read_tool_output(probe.get(), buffer.get(), TSyncTransfer::kBlockSize)) > 0;) dump_size += n;
    EXPECT_EQ(close_dump_tool(probe, false), 0);

    TToolHandle source = start_dump_tool(dump("shop"), kServerVersion, &context, true);
    TToolHandle sink = start_mysql_tool(load(services().hostileUser, services().hostilePassword, target),
                                        kServerVersion, &context);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(sink, nullptr);
    int64_t count = firstBlock(source.get());
    context.job_bytes = 0;
    TSyncTransfer t{job, &context, item, source.get(), sink.get(), count, count};
    EXPECT_TRUE(sync_without_backup(t)) << log();
    EXPECT_FALSE(t.stopped);
    EXPECT_EQ(close_mysql_tool(sink, false), 0);
    EXPECT_EQ(close_dump_tool(source, false), 0);
    // The three blanks of the first block count as taken and as written.
    EXPECT_EQ(count, dump_size + 3);
    EXPECT_EQ(context.job_bytes.load(), dump_size + 3);
    const char* tables = "customers, orders, blobs, Sales, sales, audit";
    EXPECT_EQ(checksums(target, tables), checksums("shop", tables));
    EXPECT_TRUE(context.lines.empty()) << log();
}

TEST_F(SyncTransfer, ATargetThatRefusesShowsItsMessagesAndFails)
{
    // More than the pipes hold, so the write after the refusal fails.
    const std::string source_db = database("xfer_big");
    ASSERT_EQ(mysqlExec("CREATE TABLE big (id INT PRIMARY KEY, v LONGTEXT); "
                        "INSERT INTO big SELECT seq, REPEAT('x', 4000) FROM seq_1_to_400",
                        source_db)
                  .exitCode,
              0);
    const std::string target = database("xfer_refused");
    TToolHandle source = start_dump_tool(dump(source_db), kServerVersion, &context, true);
    TToolHandle sink = start_mysql_tool(load(services().readerUser, services().readerPassword, target), kServerVersion,
                                        &context);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(sink, nullptr);
    int64_t count = firstBlock(source.get());
    TSyncTransfer t{job, &context, item, source.get(), sink.get(), count, count};
    EXPECT_FALSE(sync_without_backup(t));
    close_mysql_tool(sink, false);
    close_dump_tool(source, true);
    // The tool's message keeps its four lines: the statement between its dashes, the error.
    EXPECT_EQ(context.lines.size(), 8u) << log();
    EXPECT_TRUE(logHas("DROP TABLE IF EXISTS `big`")) << log();
    EXPECT_TRUE(logHas("sync_without_backup : Failed to write backup to database , error=")) << log();
    EXPECT_TRUE(logHas("------------------------------- MySQL messages ------------------------------")) << log();
    EXPECT_TRUE(logHas("command denied to user 'reader'")) << log();
    EXPECT_TRUE(logHas("Maybe incorrect charset settings cause this error")) << log();
}

// The target's mysql fails on a large statement, or its server goes away in the
// middle of one: the tool echoes the whole statement before its message, far more
// than its error pipe holds, while the rest of the dump fills its input. The
// transfer ends by itself, failed, in the tool's words, well within ten times the
// whole transfer into a target without the rows.
TEST_F(SyncTransfer, ATargetToolThatFailsOnALargeStatementEndsTheTransfer)
{
    using Clock = std::chrono::steady_clock;
    // Extended INSERTs of about 1 MB each, over four MB of them.
    const std::string source_db = database("xfer_dupes");
    ASSERT_EQ(mysqlExec("CREATE TABLE big (n int primary key, h varchar(128)); "
                        "INSERT INTO big SELECT seq, SHA2(seq, 512) FROM seq_1_to_30000",
                        source_db)
                  .exitCode,
              0);
    // Targets that hold the table but none of its rows.
    const std::string empty = database("xfer_empty"), behind_relay = database("xfer_gone");
    for (const std::string& target : {empty, behind_relay})
        ASSERT_EQ(mysqlExec("CREATE TABLE big (n int primary key, h varchar(128))", target).exitCode, 0);
    const std::string user = services().mysqlUser, password = services().mysqlPassword;
    // The data alone into `sink`, on a thread of its own; false when it had not ended
    // by itself within `limit` (if any), after a stop of `run` ended it.
    auto transfer = [&](TJobContext& run, const TToolCommand& sink_command, std::optional<Clock::duration> limit,
                        bool& ok) {
        TToolHandle source = start_dump_tool(dump(source_db, "--no-create-info"), kServerVersion, &run, true);
        TToolHandle sink = start_mysql_tool(sink_command, kServerVersion, &run);
        EXPECT_NE(source, nullptr);
        EXPECT_NE(sink, nullptr);
        if (!source || !sink) return true;
        int64_t count = firstBlock(source.get());
        TSyncTransfer t{job, &run, item, source.get(), sink.get(), count, count};
        std::promise<bool> done;
        std::future<bool> ended = done.get_future();
        std::thread runner([&] { done.set_value(sync_without_backup(t)); });
        const bool by_itself = !limit || ended.wait_for(*limit) == std::future_status::ready;
        if (!by_itself) run.request_stop();
        runner.join();
        ok = ended.get();
        if (ok) {
            EXPECT_EQ(close_mysql_tool(sink, false), 0);
        }
        return by_itself;
    };
    bool ok = false;
    const Clock::time_point started = Clock::now();
    transfer(context, load(user, password, empty), std::nullopt, ok);
    const Clock::duration control = Clock::now() - started;
    ASSERT_TRUE(ok) << log();
    EXPECT_EQ(checksums(empty, "big"), checksums(source_db, "big"));

    TcpRelay relay(services().mysqlPort, 1 << 20);
    const TToolCommand going = make_mysql_command(services().mysqlHost, user, password, relay.port(), "", behind_relay);
    const struct {
        const char* name;
        TToolCommand sink;
        const char* start;  // of the tool's closing message
        const char* text;
    } cases[] = {
        {"its own rows", load(user, password, source_db), "ERROR 1062 (23000) at line ",
         ": Duplicate entry '1' for key 'PRIMARY'"},
        {"a server gone", going, "ERROR 20", " at line "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TJobContext run;
        const JobLines lines{run};
        EXPECT_TRUE(transfer(run, c.sink, control * 10, ok)) << "the transfer waits on the tool\n" << lines.all();
        EXPECT_FALSE(ok);
        EXPECT_TRUE(lines.has("sync_without_backup : Failed to write backup to database , error=")) << lines.all();
        EXPECT_TRUE(lines.has("] : INSERT INTO `big` VALUES")) << lines.all();
        bool closing = false;
        for (const auto& line : run.lines)
            closing |= line.find(std::string("] : ") + c.start) != std::string::npos &&
                       line.find(c.text) != std::string::npos;
        EXPECT_TRUE(closing) << lines.all();
        EXPECT_LT(lines.all().size(), 16384u) << lines.all();
    }
    EXPECT_TRUE(relay.cut());
}

TEST_F(SyncTransfer, CancelEndsTheLoopAtOnce)
{
    const std::string target = database("xfer_cancel");
    TToolHandle source = start_dump_tool(dump("shop"), kServerVersion, &context, true);
    TToolHandle sink = start_mysql_tool(load(services().mysqlUser, services().mysqlPassword, target), kServerVersion,
                                        &context);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(sink, nullptr);
    int64_t count = firstBlock(source.get());
    context.request_stop();
    TSyncTransfer t{job, &context, item, source.get(), sink.get(), count, count};
    EXPECT_TRUE(sync_without_backup(t));
    EXPECT_TRUE(t.stopped);
    close_mysql_tool(sink, true);
    close_dump_tool(source, true);
    // Only the first block was taken.
    EXPECT_GT(count, 3);
    EXPECT_LE(count, 1027);
}

// A target that stops reading (here a table of the same name locked by another
// session) holds up the archive copy, which is written block by block with it; the
// dump tool must still be able to write out everything meanwhile, or the source
// server drops it once its net_write_timeout passes.
TEST_F(SyncTransfer, AKeptArchiveCopyNeverHoldsUpTheDump)
{
    // About 24 MB of dump, far more than the pipe and the sockets hold, and quick to
    // compress.
    const std::string source_db = database("xfer_slow");
    ASSERT_EQ(mysqlExec("CREATE TABLE big (n int primary key, v text); INSERT INTO big "
                        "SELECT seq, REPEAT(CHAR(65 + seq % 26), 2000) FROM seq_1_to_12000",
                        source_db)
                  .exitCode,
              0);
    const std::string target = database("xfer_slow_target");
    ASSERT_EQ(mysqlExec("CREATE TABLE big (n int)", target).exitCode, 0);
    TableLock lock(quoted(target) + ".big");
    TempDir dir;
    item.backup_file = dir.file("copy.dat");
    job.id = 71;

    TToolHandle source = start_dump_tool(dump(source_db), kServerVersion, &context, true);
    TToolHandle sink = start_mysql_tool(load(services().mysqlUser, services().mysqlPassword, target), kServerVersion,
                                        &context);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(sink, nullptr);
    int64_t count = firstBlock(source.get());
    std::atomic<bool> dumpEnded{false};
    std::thread watcher([&] {
        // Far past the seconds the dump takes: only a dump held up by the copy meets it.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!toolEnded(source.get()) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        dumpEnded = toolEnded(source.get());
        lock.release();
    });
    TSyncTransfer t{job, &context, item, source.get(), sink.get(), count, count};
    const bool ok = sync_and_create_7zip_backup(t, false);
    watcher.join();
    EXPECT_TRUE(dumpEnded) << "the dump tool waited for the target";
    EXPECT_TRUE(ok) << log();
    EXPECT_EQ(close_mysql_tool(sink, false), 0);
    EXPECT_EQ(close_dump_tool(source, false), 0);
    EXPECT_EQ(checksums(target, "big"), checksums(source_db, "big"));
    // The copy holds what the target got; the drain's spill file is gone. The copy is
    // not settled here: it still holds the claim of its name.
    const std::string part = item.backup_file + ".71.part";
    EXPECT_EQ(static_cast<int64_t>(dumpOf(part, 3, false, "").size()), count);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) left.push_back(entry.path().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{part, backup_claim_path(item.backup_file)}));
}

}  // namespace
