// "UTF-8 Unicode" keeps every character: four-byte ones (an emoji, a musical sign)
// go through a backup and its restore, and through a synchronisation, with the real
// dump tool and mysql against the fixture server, and come back as they were.
#include <gtest/gtest.h>

#include "agent/backup_job.h"
#include "agent/restore_job.h"
#include "agent/sync_job.h"
#include "agent_test_support.h"
#include "catalog/settings_xml.h"

using namespace halvora::test;

namespace {

constexpr const char* kUtf8 = "UTF-8 Unicode";

class FullUtf8 : public SyncJobTest {
protected:
    // A database of the test's own whose rows hold characters of one to four bytes,
    // written as bytes so that no client's character set stands between.
    std::string source_with_wide_characters()
    {
        const std::string name = target("wide");
        const RunResult made = mysqlExec(
            "CREATE DATABASE " + quoted(name) + " CHARACTER SET utf8mb4; CREATE TABLE " + quoted(name) +
            ".t (id INT PRIMARY KEY, v VARCHAR(40) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin) "
            "CHARACTER SET utf8mb4; INSERT INTO " +
            quoted(name) +
            ".t VALUES (1, CONVERT(X'F09F9880' USING utf8mb4)), (2, CONVERT(X'F09D849E20636C6566' USING utf8mb4)), "
            "(3, CONVERT(X'6361666520C3A920E282AC' USING utf8mb4))");
        EXPECT_EQ(made.exitCode, 0) << made.err;
        return name;
    }
    static std::string rows_of(const std::string& database)
    {
        return mysqlExec("SELECT id, HEX(v) FROM t ORDER BY id", database).out;
    }
};

TEST_F(FullUtf8, FourByteCharactersSurviveABackupItsRestoreAndASync)
{
    const std::string source = source_with_wide_characters();
    const std::string rows = rows_of(source);
    ASSERT_NE(rows.find("F09F9880"), std::string::npos) << rows;

    TtblJob backup;
    backup.id = 31;
    backup.jobname = "wide";
    backup.servername = "src";
    backup.backuppath = backups.path();
    backup.namerule = "0[server]_[database]_[datetime]";
    backup.databases = source + "\r\n";
    backup.backup_format = TBackupFormat::Plain;
    backup.contenttype = 2;
    backup.defcharset = kUtf8;
    backup.option_bits = 17412;  // --add-drop-table --quote-names --routines
    backup.start_time = Now();
    ASSERT_EQ(run_backup_job(backup, &context), JOB_STATE_SUCCEEDED) << log();

    TRestoreXmlItem item;
    item.servername = "src";
    item.dbname = source;
    item.charset = kUtf8;
    item.target_server = "tgt";
    item.target_dbname = target("wide_restored");
    item.overwrite = 1;
    TtblJob restore;
    restore.jobname = "wide back";
    restore.jobtype = TJobType::Restore;
    restore.resbackups = restore_xml_text({item});
    context.lines.clear();
    ASSERT_EQ(run_restore_job(restore, &context), JOB_STATE_SUCCEEDED) << log();
    EXPECT_EQ(rows_of(item.target_dbname), rows) << "restored";

    TtblJob sync;
    sync.id = 32;
    sync.jobname = "wide mirror";
    sync.jobtype = TJobType::Sync;
    sync.servername = "src";
    sync.backuppath = backups.path();
    sync.namerule = "0[server]_[database]_[table]_[datetime]";
    const std::string synced = target("wide_synced");
    sync.resbackups = syncSettingsText({{0, source, "", synced, "", ""}}, false);
    sync.syncmode = 1;
    sync.contenttype = 2;
    sync.defcharset = kUtf8;
    sync.option_bits = 17412;
    sync.start_time = Now();
    context.lines.clear();
    ASSERT_EQ(run_sync_job(sync, &context), JOB_STATE_SUCCEEDED) << log();
    EXPECT_EQ(rows_of(synced), rows) << "synced";
}

}  // namespace
