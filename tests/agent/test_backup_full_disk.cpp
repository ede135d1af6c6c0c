// A backup folder on a small tmpfs that fills up during the backup: each writer
// reports its own error line, the item is recorded as failed and the part written
// is removed, never left under the name of a whole backup.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cerrno>
#include <filesystem>

#include "agent/backup_job.h"
#include "backup_job_fixture.h"
#include "support/small_disk.h"
#include "support/test_support.h"

using namespace halvora::test;
namespace fs = std::filesystem;

namespace {

const char* const kHint =
    "GZip lib returns file system error,maybe target directory has no enough space for the backup.";

TEST_F(BackupJob, AFullDiskFailsEachWriterWithItsLineAndLeavesNoPartialFile)
{
    const std::string database = uniqueName("full_disk");
    RunResult made = mysqlExec("SET max_recursive_iterations = 100000; CREATE DATABASE `" + database + "`; USE `" +
                               database + "`; " + digestRows("big", 8000) + digestRows("small", 150));
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const std::string device = "No space left on device";
    // The system's reason and the hint are two texts, kept apart.
    const std::string hinted = device + " , " + kHint;
    struct Case {
        int format;
        bool compress;
        const char* items;
        const char* size;
        std::string line;  // what the error line tells after its own words
    } cases[] = {
        // Full in the middle of the dump, and (16 KiB of gzip buffer, 4 KiB disk) only at the final flush.
        {2, false, "[big]", "256k", hinted}, {2, false, "[small]", "4k", hinted}, {1, false, "[big]", "256k", device},
        {0, false, "[big]", "256k", device}, {0, false, "[small]", "4k", device}, {0, true, "[big]", "256k", hinted},
        {0, true, "[small]", "4k", hinted},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.format) + (c.compress ? "z" : "") + c.items);
        const std::string folder = backups.file("disk" + std::to_string(++n));
        SmallDisk disk(folder, c.size);
        if (!disk.mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here: " << disk.error();
        context.lines.clear();
        TtblJob job;
        setUpJob(job, database + c.items + "\r\n", c.format);
        job.id = 300 + n;
        job.tablelevel = 1;
        job.iscompress = c.compress;
        job.backuppath = folder;
        EXPECT_EQ(run_backup_job(job, &context), 2) << log();

        std::vector<Row> recorded = rows(job.id);
        ASSERT_EQ(recorded.size(), 1u) << log();
        EXPECT_EQ(recorded[0].isok, 0);
        const std::string file = recorded[0].backupname;
        EXPECT_EQ(fs::path(file).parent_path(), fs::path(folder));
        EXPECT_FALSE(fileExists(file)) << file;
        EXPECT_TRUE(fs::is_empty(folder)) << "the part written is removed";
        EXPECT_FALSE(logHas("OK , bytes read : "));
        // The dump tool that was still writing was ended and waited for.
        errno = 0;
        EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
        switch (c.format) {
        case 2:
            EXPECT_TRUE(
                logHas("] : Failed to save backup data , error=" + fs::path(file).filename().string() + ": " + c.line))
                << log();
            break;
        case 1: EXPECT_TRUE(logHas("] : Failed to save backup data , error=" + c.line)) << log(); break;
        case 0:
            // The gzip layer inside the set names the member as the gzip writer names its file.
            EXPECT_TRUE(logHas("] : Failed to write backup : " +
                               (c.compress ? fs::path(file).filename().string() + ": " : "") + c.line))
                << log();
            break;
        }
    }
    mysqlExec("DROP DATABASE `" + database + "`");
}

}  // namespace
