// Synchronisation items: selection lines, rebuilt settings, exclusions and the
// preparation of targets, against the fixture server (two server rows name it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "agent/sync_items.h"
#include "agent_test_support.h"

using namespace halvora::test;

namespace {

// Adds nothing of its own; the TEST_F cases below run on SyncJobTest's set-up.
class SyncItems : public SyncJobTest {};

// Each case feeds its steps in order to one fresh list; a level-1 step adds its table to the line
// of exactly the same pair, and pairs keep the order they first came in. In case four the bare
// line "db=>tdb" from level 0 takes t1 later and becomes "db=>tdb[t1]"; in case five "a=>a" stays
// as written.
TEST(SyncSelection, LinesGatherTablesOfOnePairOnly)
{
    // One call of add_sync_selection_line: level 0 names a whole database pair, level 1 one table
    // of it.
    struct Step {
        int level;
        const char* pair;
        const char* table;
    };
    // The calls of one case and the lines they must leave.
    struct Case {
        std::vector<Step> steps;
        std::vector<std::string> lines;
    } cases[] = {
        {{{1, "db=>tdb", "t1"}, {1, "db=>tdb", "t2"}}, {"db=>tdb[t1,t2]"}},
        {{{1, "db=>tdb", "t1"}, {1, "mydb=>tdb", "t2"}, {1, "db=>tdb", "t3"}}, {"db=>tdb[t1,t3]", "mydb=>tdb[t2]"}},
        // The tables of "db=>tdb" do not join the line of "db=>tdbx".
        {{{1, "db=>tdbx", "a"}, {1, "db=>tdb", "b"}}, {"db=>tdbx[a]", "db=>tdb[b]"}},
        {{{0, "db=>tdb", ""}, {1, "db=>tdb", "t1"}}, {"db=>tdb[t1]"}},
        {{{0, "a=>a", ""}, {0, "b=>c", ""}}, {"a=>a", "b=>c"}},
    };
    for (const auto& c : cases) {
        TSyncSelectionLines lines;
        for (const auto& s : c.steps) add_sync_selection_line(lines, s.level, s.pair, s.table);
        EXPECT_EQ(lines, c.lines);
    }
}

// The three lines give four items: "db=>tdb[t1,t2]" gives one level-1 item per table (2), "plain"
// one level-0 item (1) and "x=>y" one (1), in line order.
TEST(SyncSelection, RebuiltSettingsHoldOneItemPerTable)
{
    std::string xml = make_sync_settings({"db=>tdb[t1,t2]", "plain", "x=>y"}, "s", "t", 1);
    TSyncSettings read;
    std::string error;
    ASSERT_TRUE(read_sync_xml(xml, read, error)) << error;
    EXPECT_EQ(read.version, 1);
    EXPECT_EQ(read.source_server, "s");
    EXPECT_EQ(read.target_server, "t");
    EXPECT_EQ(read.overwrite, 1);
    ASSERT_EQ(read.items.size(), 4u);
    EXPECT_EQ(read.items[0].backuplevel, 1);
    EXPECT_EQ(read.items[0].tablename, "t1");
    EXPECT_EQ(read.items[1].tablename, "t2");
    EXPECT_EQ(read.items[1].target_dbname, "tdb");
    // A line without "=>" restores a database onto its own name.
    EXPECT_EQ(read.items[2].backuplevel, 0);
    EXPECT_EQ(read.items[2].dbname, "plain");
    EXPECT_EQ(read.items[2].target_dbname, "plain");
    EXPECT_EQ(read.items[3].dbname, "x");
    EXPECT_EQ(read.items[3].target_dbname, "y");
}

// The lines here name what to leave out; what remains of the source server comes back as plain
// lines with no "=>".
TEST_F(SyncItems, ExclusionsLeaveTheRestUnderTheSameNames)
{
    TtblServer source;
    // The server row "src" that the later calls read tables from.
    ASSERT_TRUE(LoadFromServerName(source, "src"));
    TtblJob job;
    // A table the server lacks is ignored; all tables of a database by name drop it.
    TSyncSelectionLines lines = {"shop=>elsewhere[orders,no_such_table]", "EMPTY_DB", "a/b[c/d]", "missing_db"};
    // Succeeds though "no_such_table" and "missing_db" name nothing on the server.
    ASSERT_TRUE(apply_sync_exclusions(job, source, lines, &context)) << log();
    auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    // "shop" keeps every table but "orders"; either place of "Sales" among the other names is
    // accepted.
    EXPECT_TRUE(has("shop[Sales,audit,blobs,customer_orders,customers,sales]") ||
                has("shop[audit,blobs,customer_orders,customers,Sales,sales]"))
        << ::testing::PrintToString(lines);
    // With "EMPTY_DB" among the exclusions, no line "empty_db" is left.
    EXPECT_FALSE(has("empty_db"));
    EXPECT_FALSE(has("a/b"));
    // Databases no line names stay as whole-database lines.
    EXPECT_TRUE(has("broken_view"));
    EXPECT_TRUE(has("café"));
    for (const auto& line : lines) EXPECT_EQ(line.find("=>"), std::string::npos) << line;
}

// The first load has an unreachable target and must change nothing; the second has one bad target
// name and must still prepare the others.
TEST_F(SyncItems, TargetsAreReachedBeforeAnyIsDroppedAndAFailedOneFailsAlone)
{
    const std::string kept = target("items_kept");
    ASSERT_EQ(
        mysqlExec("CREATE DATABASE " + quoted(kept) + "; CREATE TABLE " + quoted(kept) + ".old (id INT)").exitCode, 0);
    const std::string upper = target("items_case");
    ASSERT_EQ(mysqlExec("CREATE DATABASE " + quoted(upper)).exitCode, 0);
    std::string upper_name = upper;
    // An upper-case copy of upper's name, so the "café" item below maps onto a name that differs
    // from an existing database only in letter case.
    for (auto& c : upper_name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    // An unreachable target: nothing is prepared, the existing database stays.
    addServer("deadtgt", services().mysqlUser, services().mysqlPassword, 1);
    {
        TtblJob job;
        TSyncPlan plan;
        std::string xml = make_sync_settings({"shop=>" + kept}, "src", "deadtgt", 1);
        // One unreachable target fails the whole load.
        EXPECT_FALSE(load_sync_items(job, &context, xml, "src", "deadtgt", 1, plan));
        EXPECT_EQ(levelOf("Failed to connect to mysql server [deadtgt], error="), 2) << log();
        EXPECT_EQ(levelOf("Failed to prepare sync target command."), 0) << log();
        EXPECT_TRUE(job.sync_items.empty());
        // Table old is still there: nothing was dropped.
        EXPECT_EQ(mysqlExec("SELECT 1 FROM old", kept).exitCode, 0);
    }
    // Clears the lines gathered in context, so the checks below see only what the second load
    // logs.
    context.lines.clear();
    // A name MariaDB refuses (over 64 characters) fails its own item only; the
    // other items keep their commands and the overwritten database is re-created.
    const std::string too_long(70, 'x');
    TtblJob job;
    job.defcharset = "UTF-8 Unicode";
    TSyncPlan plan;
    std::string xml = make_sync_settings(
        {"shop=>" + kept + "[orders,customers]", "empty_db=>" + too_long, "café=>" + upper_name}, "src", "tgt", 1);
    // Four items from three lines: the two tables of kept (indexes 0 and 1), the too-long name (2)
    // and "café" (3).
    ASSERT_TRUE(load_sync_items(job, &context, xml, "src", "tgt", 1, plan)) << log();
    ASSERT_EQ(job.sync_items.size(), 4u);
    ASSERT_EQ(plan.target_commands.size(), 4u);
    EXPECT_EQ(job.sync_items[0]->level, LEVEL_TABLE);
    EXPECT_EQ(job.sync_items[0]->tablename, "orders");
    EXPECT_EQ(job.sync_items[1]->tablename, "customers");
    EXPECT_FALSE(plan.target_commands[0].args.empty());
    // The item with the refused name has neither a command in the plan nor a command text.
    EXPECT_TRUE(plan.target_commands[2].args.empty());
    EXPECT_TRUE(job.sync_items[2]->target_command.empty());
    EXPECT_FALSE(plan.target_commands[3].args.empty());
    EXPECT_EQ(levelOf("Failed to create database , error = "), 2) << log();
    // Table items never drop their database.
    EXPECT_EQ(mysqlExec("SELECT 1 FROM old", kept).exitCode, 0);
    // The cached list finds a database that differs only in letter case; the
    // drop of the overwrite compares exactly and leaves it alone.
    EXPECT_EQ(mysqlExec("SELECT 1", upper).exitCode, 0);
    // Items 0 and 3 reach the same server "tgt", so they carry the same version.
    EXPECT_EQ(job.sync_items[3]->target_version, job.sync_items[0]->target_version);
    EXPECT_GT(job.sync_items[0]->target_version, 10000);
    // The command runs the mysql tool with the target database as its last argument and holds the
    // password apart from its arguments.
    const TToolCommand& command = plan.target_commands[0];
    EXPECT_EQ(command.args[0], "mysql");
    EXPECT_EQ(command.args.back(), kept);
    EXPECT_EQ(command.password, services().hostilePassword);
    EXPECT_NE(job.sync_items[0]->target_command.find("--default-character-set=utf8"), std::string::npos)
        << job.sync_items[0]->target_command;
    // The command text holds no password.
    EXPECT_EQ(job.sync_items[0]->target_command.find(services().hostilePassword), std::string::npos);
    // Each step of the preparation is logged at level 0.
    for (const char* line : {"Preparing sync command ... ...", "Connecting to target server [tgt] ... ...",
                             "Getting database information ... ...", "Closeing target server connection ... ...",
                             "OK to prepare sync command."})
        EXPECT_EQ(levelOf(line), 0) << line << "\n" << log();
    EXPECT_EQ(levelOf("Target MySQL Server : "), 1) << log();
}

// In the older layout every item names its own source and target servers and its own overwrite
// flag.
TEST_F(SyncItems, OlderSettingsSendEachItemToItsOwnTarget)
{
    addServer("other", services().mysqlUser, services().mysqlPassword);
    addServer("gone", services().mysqlUser, services().mysqlPassword, 1);
    const std::string t1 = target("items_old1");
    const std::string t2 = target("items_old2");
    TtblJob job;
    job.resbackups = syncSettingsText({{1, "shop", "orders", t1, "src", "tgt", 0},
                                       {0, "café", "", t2, "src", "other", 1},
                                       {0, "empty_db", "", t2, "src", "gone", 0},
                                       {0, "empty_db", "", t2, "src", "missing", 0}},
                                      true);
    TSyncPlan plan;
    ASSERT_TRUE(load_old_sync_items(job, &context, plan)) << log();
    ASSERT_EQ(job.sync_items.size(), 4u);
    EXPECT_EQ(job.sync_items[0]->target_server, "tgt");
    // Each command takes the password of its own item's server.
    EXPECT_EQ(plan.target_commands[0].password, services().hostilePassword);
    EXPECT_EQ(plan.target_commands[1].password, services().mysqlPassword);
    EXPECT_EQ(job.sync_items[1]->overwrite, 1);
    // Items whose target cannot be prepared stay, with no command.
    EXPECT_TRUE(plan.target_commands[2].args.empty());
    EXPECT_TRUE(plan.target_commands[3].args.empty());
    EXPECT_TRUE(logHas("Connecting to target server [tgt]")) << log();
    EXPECT_TRUE(logHas("Connecting to target server [other]")) << log();
    EXPECT_EQ(levelOf("Failed to connect to mysql server [gone]"), 2) << log();
    EXPECT_EQ(levelOf("Failed to load target server missing settings , it maybe renamed or deleted."), 2) << log();
    // The prepared items left both targets in place.
    EXPECT_EQ(mysqlExec("SELECT 1", t1).exitCode, 0);
    EXPECT_EQ(mysqlExec("SELECT 1", t2).exitCode, 0);
}

TEST_F(SyncItems, SettingsOfBothLayoutsGiveTheSelectionLines)
{
    TtblJob job;
    TSyncSettingsRead settings;
    TSyncSelectionLines lines;
    std::string error;
    // A job with no settings text gives no lines.
    EXPECT_FALSE(read_sync_settings(job, settings, lines, error));
    job.resbackups = syncSettingsText(
        {{1, "db", "t1", "tdb"}, {1, "mydb", "t2", "tdb"}, {1, "db", "t3", "tdb"}, {0, "x", "", "y"}}, false, "s", "t",
        1);
    ASSERT_TRUE(read_sync_settings(job, settings, lines, error)) << error;
    EXPECT_EQ(settings.version, 1);
    EXPECT_EQ(settings.source_server, "s");
    EXPECT_EQ(settings.target_server, "t");
    EXPECT_EQ(settings.overwrite, 1);
    // The new layout groups tables by pair as add_sync_selection_line does: t1 and t3 share
    // "db=>tdb".
    EXPECT_EQ(lines, (TSyncSelectionLines{"db=>tdb[t1,t3]", "mydb=>tdb[t2]", "x=>y"}));
    lines.clear();
    job.resbackups = syncSettingsText({{0, "db", "", "tdb", "a", "b", 1}}, true);
    ASSERT_TRUE(read_sync_settings(job, settings, lines, error)) << error;
    // The older layout reads as version 0.
    EXPECT_EQ(settings.version, 0);
    EXPECT_EQ(lines, (TSyncSelectionLines{"db=>tdb"}));
    job.resbackups = "<sync><version><value>one</value></version></sync>";
    // A version that is not a number fails the read.
    EXPECT_FALSE(read_sync_settings(job, settings, lines, error));
}

// An Overwrite through a user who may drop the target but not create it keeps the
// target and prepares nothing for it; with the right to create, the drop is logged.
TEST_F(SyncItems, AnOverwriteKeepsATargetTheUserCouldNotCreateAgain)
{
    const std::string kept = target("items_limited");
    ASSERT_EQ(
        mysqlExec("CREATE DATABASE " + quoted(kept) + "; CREATE TABLE " + quoted(kept) + ".old (id INT)").exitCode, 0);
    ScopedUser user(kept);
    ASSERT_TRUE(user.made()) << user.error();
    ASSERT_NO_FATAL_FAILURE(user.add_server("limited"));
    const std::string xml = make_sync_settings({"shop=>" + kept}, "src", "limited", 1);
    {
        TtblJob job;
        TSyncPlan plan;
        // The result is not checked here; only the plan and the log are.
        load_sync_items(job, &context, xml, "src", "limited", 1, plan);
        // The target keeps its slot in the plan even when nothing is prepared for it.
        ASSERT_EQ(plan.target_commands.size(), 1u) << log();
        EXPECT_TRUE(plan.target_commands[0].args.empty());
        EXPECT_EQ(levelOf("Database " + kept + " is not dropped , it cannot be created again , error = "), 2) << log();
        EXPECT_EQ(levelOf(" dropped , it is created again."), -1) << log();
        // The existing table survives: the target was not dropped.
        EXPECT_EQ(mysqlExec("SHOW TABLES", kept).out, "old\n");
    }
    // Clears the first load's lines, so levelOf below reads only the second.
    context.lines.clear();
    ASSERT_TRUE(user.grant("CREATE", kept)) << user.error();
    TtblJob job;
    TSyncPlan plan;
    ASSERT_TRUE(load_sync_items(job, &context, xml, "src", "limited", 1, plan)) << log();
    ASSERT_EQ(plan.target_commands.size(), 1u);
    EXPECT_FALSE(plan.target_commands[0].args.empty()) << log();
    EXPECT_EQ(levelOf("Database " + kept + " dropped , it is created again."), 1) << log();
    // After the logged drop and creation, the target holds no tables.
    EXPECT_EQ(mysqlExec("SHOW TABLES", kept).out, "");
}

}  // namespace
