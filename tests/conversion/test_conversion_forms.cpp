// Every form the agent's backup job writes, made by the real job from the fixture
// server, converts to SQL equal to the dump inside it and to gzip that `gzip -dc`
// inflates to that dump; damaged, it never converts. The dump is read with
// independent tools.
#include <gtest/gtest.h>

#include "agent/backup_job.h"
#include "agent/backup_job_fixture.h"
#include "conversion_test_support.h"
#include "platform/data_folder.h"

using namespace halvora::test;

namespace {

TEST_F(BackupJob, EveryFormTheAgentWritesConvertsToItsDump)
{
    // Rows of digests make a dump of several blocks in every form.
    const std::string database = uniqueName("convert");
    RunResult made = mysqlExec("SET max_recursive_iterations = 100000; CREATE DATABASE `" + database + "`; USE `" +
                               database +
                               "`; CREATE TABLE d (n int primary key, h varchar(128)); INSERT INTO d "
                               "SELECT * FROM (WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s "
                               "WHERE n < 12000) SELECT n, SHA2(n, 512) FROM s) AS x;");
    ASSERT_EQ(made.exitCode, 0) << made.err;
    struct Case {
        int format;
        bool compress;
        bool encrypt;
    } cases[] = {
        {0, false, false}, {0, true, false},  {0, false, true}, {0, true, true},
        {1, false, false}, {2, false, false}, {3, false, true}, {4, false, false},
    };
    const std::string key = "conv3rt-key-16by";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format * 100 + c.compress * 10 + c.encrypt);
        TtblJob job;
        setUpJob(job, database + "\r\n", c.format);
        job.id = 200 + c.format * 10 + c.compress * 2 + c.encrypt;
        job.iscompress = c.compress;
        job.encryptbackup = c.encrypt;
        job.encrytionkey = c.encrypt ? key : "";
        ASSERT_EQ(run_backup_job(job, &context), 0) << log();
        std::vector<Row> recorded = rows(job.id);
        ASSERT_EQ(recorded.size(), 1u);
        const std::string file = recorded[0].backupname;
        const std::string dump = dumpOf(file, c.format, c.compress, c.encrypt ? key : "");
        ASSERT_GT(dump.size(), 1000000u);
        for (int32_t target : {kConvertToPlain, kConvertToGzip}) {
            TempDir out;
            ConversionRun run = convert(out.path(), target, {{file, backup_format_from_code(c.format)}}, {key});
            ASSERT_EQ(run.count("0 Target : "), 1) << run.all();
            EXPECT_EQ(run.count("2 "), 0) << run.all();
            EXPECT_EQ(run.count("0 OK , bytes written : "), 1) << run.all();
            const std::string line = run.lines()[1];
            const std::string result = line.substr(11, line.size() - 12);
            EXPECT_TRUE((target == kConvertToPlain ? readFile(result) : gunzip(result)) == dump);
        }
    }
    mysqlExec("DROP DATABASE `" + database + "`");
}

// A database of a few blocks of dump with a blob that holds zero bytes; its name.
std::string damage_database(const std::string& prefix)
{
    const std::string database = uniqueName(prefix);
    RunResult made = mysqlExec("SET max_recursive_iterations = 100000; CREATE DATABASE `" + database + "`; USE `" +
                               database + "`; " + digestRows("d", 3000) +
                               " CREATE TABLE b (v BLOB); INSERT INTO b VALUES (0x00FF00), ('x\\0y');");
    EXPECT_EQ(made.exitCode, 0) << made.err;
    return database;
}

// The target a run named in its "Target" line.
std::string target_of(const ConversionRun& run)
{
    for (const std::string& line : run.lines())
        if (line.rfind("0 Target : ", 0) == 0) return line.substr(11, line.size() - 12);
    return "";
}

// The backups the agent writes with the options that change a dump's ends: an XML
// dump, whose blobs stand in it as raw zero bytes, and dumps without comments,
// which have no header comment and no "-- Dump completed" line. Whole, each
// converts to itself; cut short, one whose end tells is refused.
TEST_F(BackupJob, DumpsWithOtherEndsConvertWholeAndAreRefusedCut)
{
    const std::string database = damage_database("ends");
    const struct {
        const char* what;
        int32_t output;
        int32_t bits;
        const char* extra;
        bool cut_shows;
    } cases[] = {
        {"sql", OUTPUT_FILE_SQL, 0, "", true},
        {"xml", OUTPUT_FILE_XML, 0, "", true},
        {"compact", OUTPUT_FILE_SQL, 0x10000, "", false},
        {"no comments", OUTPUT_FILE_SQL, 0, " --skip-comments", false},
    };
    int id = 300;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TtblJob job;
        setUpJob(job, database + "\r\n", 1);
        job.id = ++id;
        job.outputfiletype = c.output;
        job.option_bits |= c.bits;
        job.extra_options = c.extra;
        ASSERT_EQ(run_backup_job(job, &context), 0) << log();
        const std::string file = rows(job.id).at(0).backupname;
        const std::string bytes = readFile(file);
        if (c.output == OUTPUT_FILE_XML) {
            ASSERT_NE(bytes.find('\0'), std::string::npos) << "a blob's zero bytes";
        }
        TempDir cut;
        writeFile(cut.file(file_part(file)), bytes.substr(0, bytes.size() / 2));
        for (int32_t target : {kConvertToPlain, kConvertToGzip}) {
            TempDir out;
            ConversionRun run = convert(out.path(), target, {{file, TBackupFormat::Plain}});
            EXPECT_EQ(run.count("2 "), 0) << run.all();
            EXPECT_EQ(run.count("0 OK , bytes written : "), 1) << run.all();
            EXPECT_TRUE((target == kConvertToPlain ? readFile(target_of(run)) : gunzip(target_of(run))) == bytes);
            if (!c.cut_shows) continue;
            TempDir cutOut;
            run = convert(cutOut.path(), target, {{cut.file(file_part(file)), TBackupFormat::Plain}});
            EXPECT_EQ(run.count("2 Failed to convert backup , error="), 1) << run.all();
            EXPECT_EQ(run.count("0 OK"), 0) << run.all();
            EXPECT_TRUE(names_in(cutOut.path()).empty());
        }
    }
    mysqlExec("DROP DATABASE `" + database + "`");
}

// Every form the agent writes, damaged the way disks, copies and people damage files
// (cut short, random bytes of the same size, emptied): each conversion of it ends
// with one error line, no "OK", and nothing in the output folder.
TEST_F(BackupJob, ADamagedBackupOfAnyFormNeverConverts)
{
    const std::string database = damage_database("damaged");
    struct Case {
        int format;
        bool compress;
        bool encrypt;
        int32_t output;
    } cases[] = {
        {0, false, false, OUTPUT_FILE_SQL}, {0, true, false, OUTPUT_FILE_SQL},  {0, false, true, OUTPUT_FILE_SQL},
        {0, true, true, OUTPUT_FILE_SQL},   {1, false, false, OUTPUT_FILE_SQL}, {1, false, false, OUTPUT_FILE_XML},
        {2, false, false, OUTPUT_FILE_SQL}, {3, false, true, OUTPUT_FILE_SQL},  {4, false, false, OUTPUT_FILE_SQL},
    };
    const std::string key = "d4mage-key-16byt";
    int id = 400;
    for (const Case& c : cases) {
        TtblJob job;
        setUpJob(job, database + "\r\n", c.format);
        job.id = ++id;
        job.iscompress = c.compress;
        job.encryptbackup = c.encrypt;
        job.encrytionkey = c.encrypt ? key : "";
        job.outputfiletype = c.output;
        ASSERT_EQ(run_backup_job(job, &context), 0) << log();
        const std::string file = rows(job.id).at(0).backupname;
        const std::string bytes = readFile(file);
        for (const BackupDamage& d : backup_damages()) {
            SCOPED_TRACE(std::string(d.name) + " " + file_part(file));
            TempDir in;
            const std::string damaged = in.file(file_part(file));
            writeFile(damaged, d.damage(bytes));
            for (int32_t target : {kConvertToPlain, kConvertToGzip}) {
                TempDir out;
                ConversionRun run = convert(out.path(), target, {{damaged, backup_format_from_code(c.format)}}, {key});
                EXPECT_EQ(run.count("2 "), 1) << run.all();
                EXPECT_EQ(run.count("0 OK"), 0) << run.all();
                EXPECT_EQ(run.messages.back(), "DONE");
                EXPECT_TRUE(names_in(out.path()).empty()) << ::testing::PrintToString(names_in(out.path()));
            }
        }
    }
    mysqlExec("DROP DATABASE `" + database + "`");
}

// The real dump tool's output for a database, with options of its own.
std::string dump_of(const std::string& database, const std::vector<std::string>& options = {})
{
    const Services& s = services();
    std::vector<std::string> argv = {"mysqldump",        "--no-defaults",
                                     "-h" + s.mysqlHost, "-P" + std::to_string(s.mysqlPort),
                                     "-u" + s.mysqlUser, "-p" + s.mysqlPassword};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(database);
    RunResult r = run(argv);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

// Whole containers around a dump that is not whole (cut, also behind the dump tools'
// own messages and lines put on top; blank, led by a byte-order mark or by warnings
// past 4 KiB, zeros), and sets whose "backup.conf" is damaged: each conversion
// ends with one error line, no "OK", and nothing in the folder.
TEST_F(BackupJob, AWholeContainerAroundADamagedDumpNeverConverts)
{
    const std::string database = damage_database("inner");
    const std::string dump = "   " + dump_of(database);
    struct Damaged {
        std::string name;
        TBackupFormat format;
        const char* says;
    };
    std::vector<Damaged> damaged;
    TempDir in;
    for (const DumpDamage& d : dump_damages())
        for (const BackupForm& form : backup_forms(d.damage(dump))) {
            const std::string name = std::string(d.name) + "-" + form.name;
            form.write(in.file(name));
            damaged.push_back({name, form.format, d.says});
        }
    for (const BackupForm& form : backup_forms(dump)) {
        if (form.format != TBackupFormat::Set) continue;
        form.write(in.file(form.name));
        for (const ConfDamage& d : conf_damages()) {
            const std::string name = std::string(d.name) + "-" + form.name;
            writeFile(in.file(name), damage_conf(readFile(in.file(form.name)), d));
            damaged.push_back({name, form.format, ""});
        }
    }
    for (const Damaged& d : damaged) {
        for (int32_t target : {kConvertToPlain, kConvertToGzip}) {
            SCOPED_TRACE(d.name + (target == kConvertToPlain ? " to SQL" : " to gzip"));
            TempDir out;
            ConversionRun run = convert(out.path(), target, {{in.file(d.name), d.format}}, {"key"});
            EXPECT_EQ(run.count("2 "), 1) << run.all();
            EXPECT_NE(run.all().find(d.says), std::string::npos) << run.all();
            EXPECT_EQ(run.count("0 OK"), 0) << run.all();
            EXPECT_TRUE(names_in(out.path()).empty()) << ::testing::PrintToString(names_in(out.path()));
        }
    }
    mysqlExec("DROP DATABASE `" + database + "`");
}

// A dump made with "2>&1", led by what the dump tool wrote to its error output, one
// with a line put on top, and sets whose "backup.conf" another writer made as every reader takes it: whole, each
// converts in every form to the text it holds.
TEST_F(BackupJob, WholeDumpsLedByTheToolsMessagesAndOtherSettingsConvert)
{
    const std::string database = damage_database("led");
    const std::string dump = dump_of(database);
    TempDir in;
    struct Whole {
        std::string name;
        TBackupFormat format;
        std::string text;
    };
    std::vector<Whole> wholes;
    std::vector<DumpLead> leads = dump_leads();
    leads.insert(leads.end(), first_lines().begin(), first_lines().end());
    for (const DumpLead& lead : leads)
        for (const BackupForm& form : backup_forms(lead.lines + dump)) {
            const std::string name = std::string(lead.name) + "-" + form.name;
            form.write(in.file(name));
            wholes.push_back({name, form.format, lead.lines + dump});
        }
    for (const bool compress : {false, true})
        for (const std::string password : {"", "key"}) {
            write_set(in.file("made.bak"), dump, compress, password);
            for (const ConfVariant& v : conf_variants()) {
                const std::vector<ConfRecord> records = v.settings(compress, password);
                if (records.empty()) continue;
                const std::string name = std::string(v.name) + (compress ? "-gz" : "") +
                                         (password.empty() ? "" : "-aes") + ".bak";
                writeFile(in.file(name), with_settings(readFile(in.file("made.bak")), records));
                wholes.push_back({name, TBackupFormat::Set, dump});
            }
        }
    for (const Whole& w : wholes) {
        for (int32_t target : {kConvertToPlain, kConvertToGzip}) {
            SCOPED_TRACE(w.name + (target == kConvertToPlain ? " to SQL" : " to gzip"));
            TempDir out;
            ConversionRun run = convert(out.path(), target, {{in.file(w.name), w.format}}, {"key"});
            EXPECT_EQ(run.count("2 "), 0) << run.all();
            EXPECT_EQ(run.count("0 OK , bytes written : "), 1) << run.all();
            EXPECT_TRUE((target == kConvertToPlain ? readFile(target_of(run)) : gunzip(target_of(run))) == w.text);
        }
    }
    mysqlExec("DROP DATABASE `" + database + "`");
}

// Whole dumps as they come from outside the program convert to the dump they hold:
// without comments, by hand, CRLF, a byte-order mark, no final line end, two gzip
// members, the gzip tool's own file with a name in its header.
TEST_F(BackupJob, WholeFilesMadeOutsideConvertEqual)
{
    const std::string database = damage_database("outside");
    TempDir in;
    for (const OutsideFile& f :
         outside_files(dump_of(database), dump_of(database, {"--compact"}), dump_of(database, {"--skip-comments"}),
                       "CREATE TABLE h (v INT);\r\nINSERT INTO h VALUES (1);", in)) {
        writeFile(in.file(f.name), f.bytes);
        for (int32_t target : {kConvertToPlain, kConvertToGzip}) {
            SCOPED_TRACE(f.name + (target == kConvertToPlain ? " to SQL" : " to gzip"));
            TempDir out;
            ConversionRun run = convert(out.path(), target, {{in.file(f.name), f.format}});
            EXPECT_EQ(run.count("2 "), 0) << run.all();
            EXPECT_EQ(run.count("0 OK , bytes written : "), 1) << run.all();
            EXPECT_TRUE((target == kConvertToPlain ? readFile(target_of(run)) : gunzip(target_of(run))) == f.text);
        }
    }
    mysqlExec("DROP DATABASE `" + database + "`");
}

}  // namespace
