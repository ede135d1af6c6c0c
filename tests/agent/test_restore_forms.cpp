// Every backup form the restore reads, one test each: damaged, it is refused before
// the target is touched; whole, also when led by the dump tools' own messages or
// ending in a statement without its ";", and as a set whose "backup.conf" another
// writer made, it restores. Against the fixture server, the real mysqldump and mysql
// and the real 7z.so.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <tuple>
#include <vector>

#include "restore_job_fixture.h"
#include "support/backup_files.h"

using namespace halvora::test;

namespace {

// The restore of one backup form a test case runs, by its index in backup_forms():
// each form its own test, so that none runs long on a loaded machine.
class RestoreForm : public RestoreJob, public ::testing::WithParamInterface<size_t> {
protected:
    // The form of the case around this dump.
    static BackupForm form_of(const std::string& dump) { return backup_forms(dump)[GetParam()]; }
};

// The name of a form's case: its file name, in the letters a test name takes.
std::string form_case_name(size_t form)
{
    std::string name = backup_forms("")[form].name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryForm, RestoreForm, ::testing::Range(size_t{0}, backup_forms("").size()),
                         [](const auto& info) { return form_case_name(info.param); });

// The damage of one form, the damage to the file and its container in one case, the
// damage to the dump inside a whole container in another.
class RestoreDamage : public RestoreJob, public ::testing::WithParamInterface<std::tuple<size_t, bool>> {
protected:
    static BackupForm form_of(const std::string& dump) { return backup_forms(dump)[std::get<0>(GetParam())]; }
    static bool inner() { return std::get<1>(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(EveryForm, RestoreDamage,
                         ::testing::Combine(::testing::Range(size_t{0}, backup_forms("").size()), ::testing::Bool()),
                         [](const auto& info) {
                             return form_case_name(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) ? "_dump" : "_file");
                         });

// The line that tells of a damaged file, by form and damage; an archive fails to
// open or fails its read.
std::vector<std::string> damaged_file_lines(const BackupForm& form, const std::string& damage, const std::string& name)
{
    const std::vector<std::string> archive = {"Failed to open backup : " + name,
                                              "resotre_with_7z_or_zip_backup:Failed to read backup , error="};
    switch (form.format) {
    case TBackupFormat::Set:
        if (damage == "cut")
            return {"restore_with_velmar_backup:Failed to read backup , error=Damaged data in backup: it ends inside"};
        return {"restore_with_velmar_backup:No dump found in backup : " + name};
    case TBackupFormat::Plain: {
        const std::string prefix = "restore_with_raw_backup:Failed to read raw backup , error=" + name + ": ";
        if (damage == "cut") return {prefix + "the dump ends without its \"-- Dump completed\" line"};
        if (damage == "random") return {prefix + "a zero byte at offset "};
        return {prefix + "the backup is empty"};
    }
    case TBackupFormat::Gzip: {
        const std::string prefix = "restore_with_raw_gz_backup:Failed to read gz backup , error=" + name + ": ";
        if (damage == "random") return {prefix + "not in gzip format"};
        if (damage == "empty") return {prefix + "the backup is empty"};
        return {prefix + "it ends inside its data"};
    }
    case TBackupFormat::SevenZip:
    case TBackupFormat::Zip: return archive;
    }
    return archive;
}

// The reader's line for what the dump's own text showed.
std::string dump_fault_line(const BackupForm& form)
{
    switch (form.format) {
    case TBackupFormat::Set: return "restore_with_velmar_backup:Failed to read backup , error=";
    case TBackupFormat::Plain: return "restore_with_raw_backup:Failed to read raw backup , error=";
    case TBackupFormat::Gzip: return "restore_with_raw_gz_backup:Failed to read gz backup , error=";
    case TBackupFormat::SevenZip:
    case TBackupFormat::Zip: return "resotre_with_7z_or_zip_backup:Failed to read backup , error=";
    }
    return "";
}

// A backup damaged the way disks, copies and people damage files (cut short, random
// bytes of the same size, emptied), a whole container around a dump that is not
// whole (cut, also behind the dump tools' own messages and lines put on top; blank,
// led by a byte-order mark or by warnings past 4 KiB, zeros), a set whose "backup.conf" is damaged, and
// an XML dump, which the tool cannot replay: each fails its item with a line that
// says so, with and without overwrite, the target keeps its own row, nothing says
// "OK" and nothing more is tried. The same backup whole restores, so the checks
// refuse only what is damaged.
TEST_P(RestoreDamage, ADamagedBackupNeverPassesAndKeepsTheTarget)
{
    // With the three blanks the agent's writers put in front of a dump.
    const std::string dump = "   " + dump_of("shop");
    const BackupForm form = form_of(dump);
    const std::string whole = dir_.file(form.name);
    form.write(whole);

    struct Damaged {
        std::string name;
        std::string bytes;
        std::vector<std::string> lines;  // one of them is logged
        std::string says;                // and this in the same line
    };
    std::vector<Damaged> damaged;
    if (inner()) {
        for (const DumpDamage& d : dump_damages()) {
            const std::string name = std::string(d.name) + "-" + form.name;
            form_of(d.damage(dump)).write(dir_.file(name));
            damaged.push_back({name, readFile(dir_.file(name)), {dump_fault_line(form) + name + ": "}, d.says});
        }
    } else {
        const std::string target = target_with_own_row();
        const int id = add_backup("shop", whole, form.format, "2024-01-01 00:00:00");
        EXPECT_EQ(run_job({item_for("shop", target, id)}, "key"), JOB_STATE_SUCCEEDED) << all_lines();
        EXPECT_EQ(checksums(target), checksums("shop"));
        for (const BackupDamage& d : backup_damages()) {
            const std::string name = std::string(d.name) + "-" + form.name;
            damaged.push_back({name, d.damage(readFile(whole)), damaged_file_lines(form, d.name, name), ""});
        }
        if (form.format == TBackupFormat::Set)
            for (const ConfDamage& d : conf_damages()) {
                const std::string name = std::string(d.name) + "-" + form.name;
                damaged.push_back({name, damage_conf(readFile(whole), d), {dump_fault_line(form)}, ""});
            }
        form_of("   " + xml_dump_of("shop")).write(dir_.file("xml-" + form.name));
        damaged.push_back({"xml-" + form.name,
                           readFile(dir_.file("xml-" + form.name)),
                           {"Failed to open backup : xml-" + form.name +
                            " , error=it holds an XML dump, which the mysql tool cannot restore"},
                           ""});
    }

    for (const Damaged& d : damaged) {
        const std::string path = dir_.file(d.name);
        writeFile(path, d.bytes);
        const int bad = add_backup("shop", path, form.format, "2024-01-01 00:00:00");
        for (int overwrite : {1, 0}) {
            SCOPED_TRACE(d.name + (overwrite ? " with overwrite" : " without overwrite"));
            const std::string kept = target_with_own_row();
            EXPECT_EQ(run_job({item_for("shop", kept, bad, overwrite)}, "key"), JOB_STATE_FAILED) << all_lines();
            EXPECT_EQ(mysqlExec("SELECT id FROM precious", kept).out, "1\n");
            int told = 0;
            for (const std::string& line : log_->lines) {
                bool tells = false;
                for (const std::string& expected : d.lines)
                    tells |= line.find(expected) != std::string::npos && line.find(d.says) != std::string::npos;
                told += tells;
                if (!tells) {
                    EXPECT_NE(line.rfind("2 ", 0), 0u) << "one error line, the refusal\n" << all_lines();
                }
            }
            EXPECT_EQ(told, 1) << all_lines();
            EXPECT_TRUE(logged(0, "Backup refused , the target was left untouched.")) << all_lines();
            for (const std::string& line : log_->lines)
                EXPECT_EQ(line.find("OK, bytes written"), std::string::npos) << all_lines();
        }
    }
}

// A dump made with "2>&1" begins with what the dump tool wrote to its error output:
// those lines reach the tool as comments, and the dump restores whole, into an empty
// target and into one with a row of its own, which stays.
TEST_P(RestoreForm, ADumpLedByTheToolsOwnMessagesRestoresWhole)
{
    const std::string dump = dump_of("shop");
    const std::string source = checksums("shop");
    for (const DumpLead& lead : dump_leads()) {
        const BackupForm form = form_of(lead.lines + dump);
        const std::string path = dir_.file(std::string(lead.name) + "-" + form.name);
        form.write(path);
        const int id = add_backup("shop", path, form.format, "2024-01-01 00:00:00");
        for (int overwrite : {1, 0}) {
            SCOPED_TRACE(std::string(lead.name) + (overwrite ? " with overwrite" : " without overwrite"));
            const std::string target = target_with_own_row();
            EXPECT_EQ(run_job({item_for("shop", target, id, overwrite)}, "key"), JOB_STATE_SUCCEEDED) << all_lines();
            EXPECT_EQ(checksums(target), source);
            EXPECT_EQ(mysqlExec("SHOW TABLES LIKE 'precious'", target).out, overwrite ? "" : "precious\n");
        }
    }
}

// A file whose last statement lacks its ";" runs that statement, as `mysql db < file`
// does, with and without a line end after it.
TEST_P(RestoreForm, ALastStatementWithoutItsSemicolonRuns)
{
    const std::string text =
        "CREATE TABLE t (id INT PRIMARY KEY);\nINSERT INTO t VALUES (1);\nINSERT INTO t VALUES (2)";
    for (const std::string end : {"", "\n", "\r\n"}) {
        const BackupForm form = form_of(text + end);
        SCOPED_TRACE("ending in " + std::to_string(end.size()) + " line-end bytes");
        const std::string path = dir_.file(std::to_string(end.size()) + "-" + form.name);
        form.write(path);
        const std::string target = targets_.add("open");
        const int id = add_backup("open", path, form.format, "2024-01-01 00:00:00");
        EXPECT_EQ(run_job({item_for("open", target, id)}, "key"), JOB_STATE_SUCCEEDED) << all_lines();
        EXPECT_EQ(mysqlExec("SELECT id FROM t ORDER BY id", target).out, "1\n2\n");
    }
}

// A set of each kind, with or without gzip and a cipher.
class RestoreSet : public RestoreJob, public ::testing::WithParamInterface<std::tuple<bool, std::string>> {};

INSTANTIATE_TEST_SUITE_P(EveryKind, RestoreSet, ::testing::Combine(::testing::Bool(), ::testing::Values("", "key")),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "gzip" : "plain") +
                                    (std::get<1>(info.param).empty() ? "" : "_aes");
                         });

// Sets whose "backup.conf" another writer made, as every reader of sets takes it: a
// key length that is no integer, a record given twice, records nobody knows, a level
// no gzip has, no "Compress" record, the empty password's digest in capitals. Each
// restores whole.
TEST_P(RestoreSet, SettingsOtherWritersMakeRestoreWhole)
{
    const auto [compress, password] = GetParam();
    const std::string dump = dump_of("shop");
    const std::string source = checksums("shop");
    const std::string made = dir_.file("made.bak");
    write_set(made, dump, compress, password);
    for (const ConfVariant& v : conf_variants()) {
        const std::vector<ConfRecord> records = v.settings(compress, password);
        if (records.empty()) continue;
        SCOPED_TRACE(v.name);
        const std::string path = dir_.file(std::string(v.name) + ".bak");
        writeFile(path, with_settings(readFile(made), records));
        const int id = add_backup("shop", path, TBackupFormat::Set, "2024-01-01 00:00:00");
        const std::string target = targets_.add("settings");
        EXPECT_EQ(run_job({item_for("shop", target, id)}, "wrong\r\nkey"), JOB_STATE_SUCCEEDED) << all_lines();
        EXPECT_EQ(checksums(target), source);
    }
}

}  // namespace
