#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <utility>

#include "agent/backup_names.h"
#include "agent/backup_parts.h"
#include "agent/dump_options.h"
#include "agent/mysql_tools.h"
#include "backupset/stream.h"
#include "support/test_support.h"

using namespace halvora::test;

TEST(DumpOptions, CharsetSwitch)
{
    struct Case {
        const char* description;
        const char* expected;
        int32_t version = 11119;
    } cases[] = {
        // The full four-byte form wherever the server has it, the three-byte one before.
        {"UTF-8 Unicode", " --default-character-set=utf8mb4"},
        {"  UTF-8 Unicode  ", " --default-character-set=utf8mb4"},
        {"UTF-8 Unicode", " --default-character-set=utf8mb4", 5503},
        {"UTF-8 Unicode", " --default-character-set=utf8", 5502},
        {"UTF-8 Unicode", " --default-character-set=utf8", 5173},
        {"UTF-8 Unicode", " --default-character-set=utf8", 0},
        {"UCS-2 Unicode", " --default-character-set=ucs2", 5502},
        {"utf-8 unicode", ""},
        {"<DEFAULT>", ""},
        {"<default>", ""},
        {"", ""},
        {"Klingon", ""},
        {"UJIS for Windows Japanese", " --default-character-set=eucjpms"},
        {"Big5 Traditional Chinese", " --default-character-set=big5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(charset_switch_text(c.description, c.version), c.expected) << c.description << " " << c.version;
    EXPECT_EQ(charset_name_of("cp1252 West European"), "latin1");
    EXPECT_EQ(charset_name_of("nothing"), "");
}

TEST(DumpOptions, ContentAndSwitchText)
{
    EXPECT_EQ(content_switch_text(0), " --no-data");
    EXPECT_EQ(content_switch_text(1), " --no-create-info");
    EXPECT_EQ(content_switch_text(2), "");
    EXPECT_EQ(dump_switch_text(0, 8, 200), " --no-create-db --skip-lock-tables");
    EXPECT_EQ(dump_switch_text(2097151, 8, 200),
              " --no-create-db --flush-logs --lock-tables --flush-privileges --routines --compress --compact"
              " --quick --max_allowed_packet=8M --net_buffer_length=200 --add-drop-database --allow-keywords"
              " --add-drop-table --delayed-insert --create-options --disable-keys --extended-insert --hex-blob"
              " --insert-ignore --order-by-primary --quote-names --add-drop-trigger");
    // Bits above 20 mean nothing; the panel's defaults are bits 2, 10 and 14.
    EXPECT_EQ(dump_switch_text(0x7fe00000 | 17412, 16, 4096),
              " --no-create-db --skip-lock-tables --routines --add-drop-table --quote-names");
    EXPECT_EQ(dump_switch_text(0xC0000, 1024, 1048576),
              " --no-create-db --skip-lock-tables --max_allowed_packet=1024M --net_buffer_length=1048576");
}

TEST(DumpOptions, ExtraOptionsSplitAsACommandLine)
{
    using Words = std::vector<std::string>;
    struct Case {
        std::string text;
        Words args;
        std::string logged;
    } cases[] = {
        {" --opt  --quick", {"--opt", "--quick"}, " --opt --quick"},
        {" --where=\"id > 1\"", {"--where=id > 1"}, " --where=\"id > 1\""},
        {" \"--where=name='a b'\" --skip-comments",
         {"--where=name='a b'", "--skip-comments"},
         " \"--where=name='a b'\" --skip-comments"},
        {" --where=\"note = \\\"x y\\\"\"", {"--where=note = \"x y\""}, " --where=\"note = \\\"x y\\\"\""},
        {" --fields-terminated-by=\\t", {"--fields-terminated-by=\\t"}, " --fields-terminated-by=\\t"},
        {" --where=\"id > 1\r\n --quick", {"--where=id > 1\r\n --quick"}, " --where=\"id > 1\r\n --quick"},
        {" \"\" --quick", {"--quick"}, " --quick"},
        {"", {}, ""},
    };
    for (const Case& c : cases) {
        TToolCommand command;
        command.add_switches(c.text);
        EXPECT_EQ(command.args, c.args) << c.text;
        EXPECT_EQ(command.logged, c.logged) << c.text;
    }
}

TEST(BackupNames, RuleAndFileNames)
{
    TDateTime t = EncodeDateTime({2020, 4, 4, 10, 20, 30});
    struct Case {
        std::string rule, server, db, table;
        int type;
        std::string expected;
    } cases[] = {
        {"[server]_[database]_[table]_[datetime]", "db01", "shop", "orders", 0,
         "[db01]_[shop]_[orders]_[2020-04-04-10-20-30].dat"},
        {"[server]_[database]_[table]_[datetime]", "db01", "shop", "", 0, "[db01]_[shop]_[2020-04-04-10-20-30].dat"},
        {"[server]_[database]_[table]_[datetime]", "db01", "shop", "", 1, "[db01]_[shop]_[2020-04-04-10-20-30].xml"},
        {"[server]\\[date]\\[database]_[datetime]", "db01", "shop", "", 0,
         "db01/2020-04-04/[shop]_[2020-04-04-10-20-30].dat"},
        {"[server]/[date]/[database]_[datetime]", "db01", "shop", "", 7,
         "db01/2020-04-04/[shop]_[2020-04-04-10-20-30].xml"},
        {"[SERVER]_[DATABASE]", "DB01", "Shop", "", 0, "[DB01]_[Shop].dat"},
        {"Backup_[SERVER]", "db01", "shop", "", 0, "backup_[db01].dat"},
        {"[database][table]", "db01", "shop", "", 0, "[shop][table].dat"},
        {"my.rule.[database]", "s", "shop", "", 0, "my.rule.[shop].dat"},
        // A server's name is a name like the others: no folder level of its own.
        {"[server]_[database]", "a\\b", "shop", "", 0, "[a_b]_[shop].dat"},
        {"[server]\\[database]", "a/b", "shop", "", 0, "a_b/[shop].dat"},
        {"[server]_[database]", "../up", "shop", "", 0, "[.._up]_[shop].dat"},
        {"[database]_[datetime]", "s", "[date]", "", 0, "[[2020-04-04]]_[2020-04-04-10-20-30].dat"},
        // Names from the server never leave the backup path.
        {"[server]_[database]_[table]", "s", "../../tmp/evil", "", 0, "[s]_[.._.._tmp_evil].dat"},
        {"[database]\\[table]", "s", "..", "x", 0, "__/[x].dat"},
        {"[database]\\[database]", "s", ".", "", 0, "_/[.].dat"},
        {"[database]\\[table]", "s", "a/b", "c\\d", 0, "a_b/[c_d].dat"},
        {"[database]", "s", std::string("x\x01y\ny\0z", 7), "", 0, "[x_y_y_z].dat"},
        {"\\..\\..\\[database]", "s", "-dash", "", 0, "__/__/[-dash].dat"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(backup_file_name(c.rule, c.server, c.db, c.table, t, c.type), c.expected) << c.rule << " " << c.db;
    EXPECT_EQ(backup_file_name("[database]", "s", std::string("x\0y", 3), "", t, 0), "[x_y].dat");

    EXPECT_EQ(apply_name_rule(false, "[server]-[date]", "db01", "shop", "", t), "db01-2020-04-04");
    EXPECT_EQ(sync_copy_file_name("[server]\\[date]_[database]_[table]_[datetime]", "db01", "shop", "", t, 0),
              "[db01]/[date]_[shop]_[2020-04-04-10-20-30].dat");
    EXPECT_EQ(sync_copy_file_name("[database]_[table]", "db01", "../x", "t/1", t, 1), "[.._x]_[t_1].xml");
    EXPECT_EQ(sync_copy_file_name("[server]_[database]", "a/b", "shop", "", t, 0), "[a_b]_[shop].dat");
}

TEST(BackupParts, ReservePublishAndLeftovers)
{
    TempDir dir;
    std::string error;
    std::string stem = dir.file("[s]_[db]");
    // The final name is only picked; what the writer fills is the temporary file.
    ASSERT_EQ(reserve_backup_part(stem, ".sql.gz", 7, error), stem + ".sql.gz");
    EXPECT_FALSE(fileExists(stem + ".sql.gz"));
    EXPECT_TRUE(fileExists(stem + ".sql.gz.7.part"));
    writeFile(stem + ".sql.gz.7.part", "whole");
    ASSERT_TRUE(publish_backup_part(stem + ".sql.gz", 7, error)) << error;
    EXPECT_EQ(readFile(stem + ".sql.gz"), "whole");
    EXPECT_FALSE(fileExists(stem + ".sql.gz.7.part"));

    // Taken names, and names another writer is filling, are skipped; none is replaced.
    EXPECT_EQ(reserve_backup_part(stem, ".sql.gz", 7, error), stem + " (2).sql.gz");
    EXPECT_EQ(reserve_backup_part(stem, ".sql.gz", 7, error), stem + " (3).sql.gz");
    discard_backup_part(stem + " (3).sql.gz", 7);
    EXPECT_FALSE(fileExists(stem + " (3).sql.gz.7.part"));
    mkdir((stem + ".bak").c_str(), 0700);
    EXPECT_EQ(reserve_backup_part(stem, ".bak", 7, error), stem + " (2).bak");
    writeFile(dir.file("not-a-folder"), "x");
    EXPECT_EQ(reserve_backup_part(dir.file("not-a-folder/x"), ".bak", 7, error), "");
    EXPECT_FALSE(error.empty());
    // The folder of an item that another run, ending, took back empty is made again.
    EXPECT_EQ(reserve_backup_part(dir.file("taken-back/x"), ".bak", 7, error), dir.file("taken-back/x.bak"));
    discard_backup_part(dir.file("taken-back/x.bak"), 7);
    // A name taken while the file was written is not replaced: the item fails.
    writeFile(stem + " (2).bak", "other");
    writeFile(stem + " (2).bak.7.part", "late");
    EXPECT_FALSE(publish_backup_part(stem + " (2).bak", 7, error));
    EXPECT_EQ(error, system_error_text(EEXIST));
    EXPECT_EQ(readFile(stem + " (2).bak"), "other");
    EXPECT_FALSE(fileExists(stem + " (2).bak.7.part"));

    // Leftovers: only this job's, only as deep as asked, and never one that a
    // writer still fills ("(2).sql.gz" was reserved above and is still held).
    mkdir(dir.file("day").c_str(), 0700);
    mkdir(dir.file("day/deeper").c_str(), 0700);
    for (const char* name : {"a.sql.7.part", "day/b.bak.7.part", "day/deeper/c.bak.7.part", "d.sql.17.part",
                             "e.sql.7.part.sql", "day/f.sql"})
        writeFile(dir.file(name), "x");
    std::vector<std::string> removed = remove_leftover_parts(dir.path(), 7, 1);
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, (std::vector<std::string>{dir.file("a.sql.7.part"), dir.file("day/b.bak.7.part")}));
    EXPECT_TRUE(fileExists(stem + " (2).sql.gz.7.part"));
    EXPECT_TRUE(fileExists(dir.file("day/deeper/c.bak.7.part")));
    EXPECT_TRUE(fileExists(dir.file("d.sql.17.part")));
    EXPECT_TRUE(fileExists(dir.file("e.sql.7.part.sql")));
    // Once its writer let go of it, it is a leftover like the others.
    ASSERT_TRUE(publish_backup_part(stem + " (2).sql.gz", 7, error)) << error;
    EXPECT_TRUE(remove_leftover_parts(dir.path(), 7, 0).empty());
    EXPECT_TRUE(fileExists(stem + " (2).sql.gz"));
}

TEST(BackupParts, AnyFinalNameThatFitsHasAPartTheCleanUpFinds)
{
    TempDir dir;
    std::string error;
    const std::string stem = dir.file(std::string(242, 'l'));  // with ".sql.gz", 249 bytes
    ASSERT_EQ(reserve_backup_part(stem, ".sql.gz", 1234, error), stem + ".sql.gz") << error;
    const std::string part = backup_part_path(stem + ".sql.gz", 1234);
    EXPECT_TRUE(fileExists(part));
    EXPECT_TRUE(remove_leftover_parts(dir.path(), 1234, 0).empty()) << "its writer holds it";
    writeFile(part, "whole");
    ASSERT_TRUE(publish_backup_part(stem + ".sql.gz", 1234, error)) << error;
    EXPECT_EQ(readFile(stem + ".sql.gz"), "whole");
    // What a killed writer left under a cut name is the job's to clear.
    const std::string dead = backup_part_path(stem + " (2).sql.gz", 1234);
    writeFile(dead, "cut");
    EXPECT_EQ(remove_leftover_parts(dir.path(), 1234, 0), std::vector<std::string>{dead});
}

TEST(BackupParts, ALiveWritersPartIsNeitherRemovedNorTaken)
{
    // Two runs of one job: the second one's clean-up and reservation meet the
    // first one's file while it is written.
    TempDir dir;
    std::string error;
    const std::string stem = dir.file("[s]_[db]_[2020-04-04-10-20-30]");
    ASSERT_EQ(reserve_backup_part(stem, ".sql.7z", 7, error), stem + ".sql.7z");
    writeFile(stem + ".sql.7z.7.part", "being written");
    EXPECT_TRUE(remove_leftover_parts(dir.path(), 7, 0).empty());
    ASSERT_EQ(reserve_backup_part(stem, ".sql.7z", 7, error), stem + " (2).sql.7z");
    ASSERT_TRUE(publish_backup_part(stem + ".sql.7z", 7, error)) << error;
    ASSERT_TRUE(publish_backup_part(stem + " (2).sql.7z", 7, error)) << error;
    EXPECT_EQ(readFile(stem + ".sql.7z"), "being written");

    // A killed writer's lock is gone with it: its file is a leftover.
    const std::string killed = stem + " (9).sql.7z.7.part";
    RunResult held = run({"flock", killed, "true"});
    ASSERT_EQ(held.exitCode, 0) << held.err;
    EXPECT_EQ(remove_leftover_parts(dir.path(), 7, 0), std::vector<std::string>{killed});
}

TEST(BackupParts, WritersOfDifferentJobsNeverPickOneName)
{
    TempDir dir;
    std::string error;
    const std::string stem = dir.file("[db01]_[shop]");
    const std::pair<int, std::string> writers[] = {
        {7, stem + ".sql.gz"}, {8, stem + " (2).sql.gz"}, {9, stem + " (3).sql.gz"}};
    for (const auto& [jobid, name] : writers) {
        ASSERT_EQ(reserve_backup_part(stem, ".sql.gz", jobid, error), name) << error;
        writeFile(backup_part_path(name, jobid), std::to_string(jobid));
    }
    // The names are held while they are filled: no file stands under them yet.
    EXPECT_FALSE(fileExists(stem + ".sql.gz"));
    EXPECT_TRUE(fileExists(backup_claim_path(stem + ".sql.gz")));
    ASSERT_TRUE(publish_backup_part(stem + " (2).sql.gz", 8, error)) << error;
    ASSERT_TRUE(publish_backup_part(stem + ".sql.gz", 7, error)) << error;
    discard_backup_part(stem + " (3).sql.gz", 9);
    EXPECT_EQ(readFile(stem + ".sql.gz"), "7");
    EXPECT_EQ(readFile(stem + " (2).sql.gz"), "8");
    // A name let go of is free again; the claims went with their writers.
    EXPECT_EQ(reserve_backup_part(stem, ".sql.gz", 8, error), stem + " (3).sql.gz") << error;
    discard_backup_part(stem + " (3).sql.gz", 8);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"[db01]_[shop] (2).sql.gz", "[db01]_[shop].sql.gz"}));

    // Whichever job's writer left a claim when it was killed, the next clean-up in the
    // folder takes it back, unsaid; a living writer's and a file with content stay.
    ASSERT_EQ(reserve_backup_part(stem, ".sql", 8, error), stem + ".sql") << error;
    RunResult dead = run({"flock", backup_claim_path(dir.file("killed.sql")), "true"});
    ASSERT_EQ(dead.exitCode, 0) << dead.err;
    writeFile(dir.file("notes.claim.part"), "the user's");
    EXPECT_TRUE(remove_leftover_parts(dir.path(), 7, 0).empty());
    EXPECT_FALSE(fileExists(backup_claim_path(dir.file("killed.sql"))));
    EXPECT_TRUE(fileExists(backup_claim_path(stem + ".sql")));
    EXPECT_TRUE(fileExists(dir.file("notes.claim.part")));
    EXPECT_EQ(reserve_backup_part(stem, ".sql", 7, error), stem + " (2).sql") << error;
    discard_backup_part(stem + ".sql", 8);
    discard_backup_part(stem + " (2).sql", 7);
}

TEST(BackupParts, ADeadSpillFileGoesWithTheNextRunInItsFolderWhicheverJobLeftIt)
{
    TempDir dir;
    std::string error;
    // A living writer's spill: readable by its owner alone, and left alone.
    const std::string living = reserve_spill_part(dir.file(""), 9, error);
    ASSERT_EQ(living, dir.file("dump.spill")) << error;
    struct stat st {};
    ASSERT_EQ(stat(backup_part_path(living, 9).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Another run of the same job beside it.
    EXPECT_EQ(reserve_spill_part(dir.file(""), 9, error), dir.file("dump (2).spill"));

    mkdir(dir.file("day").c_str(), 0700);
    struct Case {
        const char* name;
        bool removed;
    } cases[] = {
        {"dump.spill.7.part", true},      // the job's own
        {"dump.spill.31.part", true},     // another job's
        {"dump (3).spill.4.part", true},  // beside a living one
        {"day/dump.spill.5.part", true},  // as deep as the run's items lie
        {"dump.spill.x.part", false},     // look-alikes are none of ours
        {"mydump.spill.3.part", false},   {"dump (a).spill.3.part", false},
        {"dump.spill.3.part.sql", false}, {"dump.spill.part", false},
    };
    for (const Case& c : cases) writeFile(dir.file(c.name), "x");
    std::vector<std::string> removed = remove_leftover_parts(dir.path(), 7, 1);
    std::sort(removed.begin(), removed.end());
    std::vector<std::string> expected;
    for (const Case& c : cases)
        if (c.removed) expected.push_back(dir.file(c.name));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(removed, expected);
    for (const Case& c : cases) EXPECT_EQ(fileExists(dir.file(c.name)), !c.removed) << c.name;
    EXPECT_TRUE(fileExists(backup_part_path(living, 9)));
    EXPECT_TRUE(fileExists(backup_part_path(dir.file("dump (2).spill"), 9)));
    discard_backup_part(living, 9);
    discard_backup_part(dir.file("dump (2).spill"), 9);
}
