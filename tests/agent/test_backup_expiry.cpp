// The backup expiry in the agent's own process, on rows set up by the test: a file
// that another row still names stays for it, and a purge that ends at a commit the
// catalogue refused counts the file it deleted before.
#include <gtest/gtest.h>

#include <filesystem>

#include "agent/backup_expiry.h"
#include "backup_job_fixture.h"
#include "catalog/catalog_error_sink.h"
#include "platform/stop_event.h"
#include "support/test_support.h"

using namespace halvora::test;

namespace {

class BackupExpiry : public BackupJob {
protected:
    // A purge of every backup of job 77 older than its start.
    void setUpPurge(TtblJob& job)
    {
        setUpJob(job, "", 1);
        job.start_time = EncodeDateTime({2024, 3, 31, 12, 0, 0});
        job.purebackup = 1;
        job.expiredperiod = 0;
        job.periodunit = 2;
    }

    void addRow(int jobid, const std::string& file, const char* when)
    {
        ASSERT_TRUE(lock_and_open_catalog());
        EXPECT_TRUE(exec_sql("insert into tblbackups (jobid, backupname, creationtime, isok) values (?, ?, ?, 1)",
                             {jobid, file, when}));
        close_and_unlock_catalog();
    }
};

constexpr const char* kExpired = "2020-01-01 00:00:00";

// A file that a row staying in the catalogue names (an import of it, or a row of a
// catalogue written before two rows could share a name) stays with that row; the
// expired row goes alone. Of two expired rows of one file, the last takes the file.
TEST_F(BackupExpiry, AFileThatAnotherRowNamesStaysForIt)
{
    TtblJob job;
    setUpPurge(job);
    const std::string shared = backups.file("shared.sql"), twice = backups.file("twice.sql"),
                      alone = backups.file("alone.sql");
    for (const auto& file : {shared, twice, alone}) writeFile(file, "x");
    addRow(77, shared, kExpired);
    addRow(-1, shared, "2024-03-30 00:00:00");
    addRow(77, twice, kExpired);
    addRow(77, twice, kExpired);
    addRow(77, alone, kExpired);

    purge_expired_backups(job, &context);
    EXPECT_TRUE(fileExists(shared));
    EXPECT_FALSE(fileExists(twice));
    EXPECT_FALSE(fileExists(alone));
    EXPECT_TRUE(rows(77).empty());
    const auto imports = rows(-1);
    ASSERT_EQ(imports.size(), 1u);
    EXPECT_EQ(imports[0].backupname, shared);
    EXPECT_EQ(levelOf(shared + " stays , another row of the catalog names it ; only the expired row is deleted."), 1)
        << log();
    EXPECT_EQ(levelOf(twice + " stays , another row of the catalog names it ; only the expired row is deleted."), 1)
        << log();
    EXPECT_TRUE(logHas("OK , 2 expired backup(s) are deleted.")) << log();
}

// A row that names the catalogue itself: deleting its "file" removes the catalogue,
// whose commit is then refused. The purge ends there, the line names the file, and
// the closing count holds it with the file deleted before.
TEST_F(BackupExpiry, ACommitRefusedOnceTheFileWasDeletedCountsTheFile)
{
    TtblJob job;
    setUpPurge(job);
    const std::string catalog = data.dataFolder() + "catalog.dat";
    const std::string first = backups.file("first.sql"), last = backups.file("last.sql");
    writeFile(first, "x");
    writeFile(last, "x");
    addRow(77, first, kExpired);
    addRow(77, catalog, kExpired);
    addRow(77, last, kExpired);

    // The run's module: the catalogue it used is not made anew under it.
    TStopEvent stop;
    module.AttachRun(&stop);
    set_catalog_error_sink(nullptr);
    purge_expired_backups(job, &context);
    module.AttachRun(nullptr);
    EXPECT_FALSE(fileExists(first));
    EXPECT_FALSE(fileExists(catalog));
    EXPECT_TRUE(fileExists(last));
    EXPECT_EQ(levelOf(catalog + " deleted , but its row stays in the catalog , error=the catalog " + catalog +
                      " was removed while this program used it; nothing more is written to it"),
              2)
        << log();
    EXPECT_EQ(levelOf("Purge ended , 2 expired backup(s) deleted , the others stay for the next purge."), 2) << log();
}

}  // namespace
