// Dumps of many gzip blocks, deflated by the gzip stream's workers: the gzip form and
// the compressed (and enciphered) backup set restore to the source, and a cancel
// while blocks are in flight fails the item, keeps a whole member and leaves no thread.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "agent/backup_job.h"
#include "backup_job_fixture.h"
#include "backupset/parallel_deflate.h"
#include "support/test_support.h"

using namespace halvora::test;

namespace {

struct Form {
    int format;
    bool compress;
    const char* key;
};
const Form kForms[] = {{2, false, ""}, {0, true, ""}, {0, true, "parallel-key-123"}};

// A database whose dump is some 17 MB of hex digests: sixty gzip blocks.
class ParallelGzip : public BackupJob {
protected:
    std::string database = uniqueName("pgzip");

    void SetUp() override
    {
        BackupJob::SetUp();
        RunResult made = mysqlExec("CREATE DATABASE `" + database + "`; USE `" + database +
                                   "`; CREATE TABLE big (n int primary key, h varchar(128));"
                                   " INSERT INTO big SELECT seq, SHA2(seq, 512) FROM seq_1_to_120000;");
        ASSERT_EQ(made.exitCode, 0) << made.err;
    }
    void TearDown() override
    {
        mysqlExec("DROP DATABASE IF EXISTS `" + database + "`");
        BackupJob::TearDown();
    }

    void setUpForm(TtblJob& job, const Form& f, int id)
    {
        setUpJob(job, database + "\r\n", f.format);
        job.id = id;
        job.iscompress = f.compress;
        job.encryptbackup = f.key[0] != '\0';
        job.encrytionkey = f.key;
    }
};

TEST_F(ParallelGzip, EveryGzipWriterRestoresToTheSource)
{
    const std::string source = checksums(database, "big");
    int id = 400;
    for (const Form& f : kForms) {
        SCOPED_TRACE(std::to_string(f.format) + " " + f.key);
        context.lines.clear();
        TtblJob job;
        setUpForm(job, f, ++id);
        ASSERT_EQ(run_backup_job(job, &context), 0) << log();
        std::vector<Row> recorded = rows(job.id);
        ASSERT_EQ(recorded.size(), 1u);
        EXPECT_EQ(recorded[0].isok, 1);
        const std::string dump = dumpOf(recorded[0].backupname, f.format, f.compress, f.key);
        EXPECT_GT(dump.size(), 40 * TDeflateBlock::kSize);
        const std::string target = uniqueName("pgzip_restored");
        ASSERT_EQ(mysqlExec("CREATE DATABASE `" + target + "`").exitCode, 0);
        RunResult restore = mysqlExec(dump, target);
        EXPECT_EQ(restore.exitCode, 0) << restore.err;
        EXPECT_EQ(checksums(target, "big"), source);
        mysqlExec("DROP DATABASE `" + target + "`");
    }
}

TEST_F(ParallelGzip, CancelWhileBlocksAreInFlightFailsTheItemAndLeavesNoThread)
{
    const int64_t cancelAt = 4 * TDeflateBlock::kSize;
    int id = 410;
    for (const Form& f : kForms) {
        SCOPED_TRACE(std::to_string(f.format) + " " + f.key);
        context.lines.clear();
        TJobContext cancelled;
        cancelled.on_line = [this](const std::string& line) { context.lines.push_back(line); };
        TtblJob job;
        setUpForm(job, f, ++id);
        const int before = threadCount();
        std::atomic<bool> over{false};
        std::thread cancel([&] {
            while (!over && cancelled.job_bytes < cancelAt) std::this_thread::yield();
            cancelled.request_stop();
        });
        const int status = run_backup_job(job, &cancelled);
        over = true;
        cancel.join();
        EXPECT_EQ(status, 3) << log();
        EXPECT_EQ(threadCount(), before);

        std::vector<Row> recorded = rows(job.id);
        ASSERT_EQ(recorded.size(), 1u) << log();
        EXPECT_EQ(recorded[0].isok, 0);
        EXPECT_TRUE(logHas("Backup canceled , the backup file holds only part of the data.")) << log();
        // The workers were stopped and the unfinished file never took its final name.
        EXPECT_FALSE(fileExists(recorded[0].backupname));
    }
}

}  // namespace
