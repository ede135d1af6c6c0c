// What an Overwrite restore does to its target, against the fixture server and the
// real tools: a target the user could not make again is kept, a dropped one is
// named in the log, and a backup that names its own database says where it went.
#include <gtest/gtest.h>

#include "restore_job_fixture.h"

using namespace halvora::test;

namespace {

class RestoreTargets : public RestoreJob {
protected:
    int level_of(const std::string& text) const
    {
        for (const auto& line : log_->lines)
            if (line.find(text) != std::string::npos) return line[0] - '0';
        return -1;
    }
};

// A user who may drop the target but not create it: the Overwrite restore keeps the
// target and its rows and says why. Given the right to create, the same restore
// drops it, says so, and restores the backup whole.
TEST_F(RestoreTargets, AnOverwriteKeepsATargetTheUserCouldNotCreateAgain)
{
    // Without definers, which a user without SUPER may not name.
    const std::string path = dir_.file("small.sql");
    writeFile(path, "CREATE TABLE t (v INT);\nINSERT INTO t VALUES (5);\n");
    const int id = add_backup("small", path, TBackupFormat::Plain, "2024-01-01 00:00:00");
    const std::string target = target_with_own_row();
    ScopedUser user(target);
    ASSERT_TRUE(user.made()) << user.error();
    ASSERT_NO_FATAL_FAILURE(user.add_server("limited"));
    TRestoreXmlItem item = item_for("small", target, id);
    item.target_server = "limited";

    EXPECT_EQ(run_job({item}), JOB_STATE_FAILED) << all_lines();
    EXPECT_EQ(mysqlExec("SELECT id FROM precious", target).out, "1\n") << all_lines();
    EXPECT_EQ(level_of("Database " + target + " is not dropped , it cannot be created again , error = "), 2)
        << all_lines();
    EXPECT_EQ(level_of(" dropped , it is created again"), -1) << all_lines();

    ASSERT_TRUE(user.grant("CREATE", target));
    EXPECT_EQ(run_job({item}), JOB_STATE_SUCCEEDED) << all_lines();
    EXPECT_EQ(mysqlExec("SHOW TABLES", target).out, "t\n");
    EXPECT_EQ(mysqlExec("SELECT v FROM t", target).out, "5\n");
    EXPECT_TRUE(logged(1, "Database " + target + " dropped , it is created again.")) << all_lines();

    // A target that is not there is created with no drop to tell of.
    const std::string fresh = targets_.add("fresh");
    ASSERT_TRUE(user.grant("ALL", fresh));
    item.target_dbname = fresh;
    EXPECT_EQ(run_job({item}), JOB_STATE_SUCCEEDED) << all_lines();
    EXPECT_EQ(mysqlExec("SELECT v FROM t", fresh).out, "5\n");
    EXPECT_EQ(level_of(" dropped , it is created again"), -1) << all_lines();
}

// A dump made with "--databases" names its own database: the tool restores into that
// one, as it does from the file, and the log says so beside the mapped target.
TEST_F(RestoreTargets, ABackupThatNamesItsOwnDatabaseSaysWhereItsDataWent)
{
    const std::string named = targets_.add("named");
    ASSERT_EQ(mysqlExec("CREATE DATABASE " + quoted(named) + "; CREATE TABLE " + quoted(named) +
                        ".t (v INT); INSERT INTO " + quoted(named) + ".t VALUES (7)")
                  .exitCode,
              0);
    const std::string path = dir_.file("named.sql");
    writeFile(path, dump_of(named, {"--databases"}));
    ASSERT_EQ(mysqlExec("DROP TABLE t", named).exitCode, 0);
    const int id = add_backup(named, path, TBackupFormat::Plain, "2024-01-01 00:00:00");
    const std::string mapped = targets_.add("mapped");

    EXPECT_EQ(run_job({item_for(named, mapped, id)}), JOB_STATE_SUCCEEDED) << all_lines();
    EXPECT_EQ(mysqlExec("SELECT v FROM t", named).out, "7\n");
    EXPECT_EQ(mysqlExec("SHOW TABLES", mapped).out, "");
    EXPECT_TRUE(logged(0, "Target Database : " + named + " => " + mapped)) << all_lines();
    EXPECT_TRUE(logged(1, "The backup names its own database " + named + " : its data is restored into " + named +
                              ", not into " + mapped + "."))
        << all_lines();

    // Restored into the database it names, it has nothing more to say.
    EXPECT_EQ(run_job({item_for(named, named, id)}), JOB_STATE_SUCCEEDED) << all_lines();
    EXPECT_EQ(level_of("The backup names its own database"), -1) << all_lines();
}

}  // namespace
