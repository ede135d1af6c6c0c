// The conversion engine on backups written by the library's own writers: target
// names, the message sequence, passwords, damaged sources, cancelling, refusing the
// source as target, and a target that runs out of space. gzip targets are checked
// with `gzip -dc`, archives are written and read with the real 7z.so.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>

#include "conversion/convert_target.h"
#include "conversion_test_support.h"
#include "platform/data_folder.h"
#include "platform/temporary_file.h"
#include "support/small_disk.h"

using namespace halvora::test;
namespace fs = std::filesystem;

namespace {

TEST(ConversionTargetName, ExtensionByKindAndTarget)
{
    struct Case {
        const char* source;
        TBackupFormat kind;
        int32_t target;
        const char* expected;
    } cases[] = {
        {"/in/x.bak", TBackupFormat::Set, kConvertToPlain, "/out/x.sql"},
        {"/in/x.xml.bak", TBackupFormat::Set, kConvertToPlain, "/out/x.xml.sql"},
        {"/in/x.bak", TBackupFormat::Set, kConvertToGzip, "/out/x.gz"},
        {"/in/x.sql", TBackupFormat::Plain, kConvertToPlain, "/out/x.sql"},
        {"/in/x.sql", TBackupFormat::Plain, kConvertToGzip, "/out/x.gz"},
        {"/in/x.sql.gz", TBackupFormat::Gzip, kConvertToPlain, "/out/x.sql"},
        {"/in/x.SQL.GZ", TBackupFormat::Gzip, kConvertToPlain, "/out/x.SQL"},
        {"/in/x.gz", TBackupFormat::Gzip, kConvertToPlain, "/out/x.sql"},
        {"/in/x.sql.gz", TBackupFormat::Gzip, kConvertToGzip, "/out/x.sql.gz"},
        {"/in/x.sql.7z", TBackupFormat::SevenZip, kConvertToPlain, "/out/x.sql"},
        {"/in/x.7z", TBackupFormat::SevenZip, kConvertToPlain, "/out/x.sql"},
        {"/in/x.sql.zip", TBackupFormat::Zip, kConvertToGzip, "/out/x.gz"},
        {"/in/x.xml.zip", TBackupFormat::Zip, kConvertToPlain, "/out/x.sql"},
        {"/in/dump", TBackupFormat::Plain, kConvertToGzip, "/out/dump.gz"},
        {"/in.d/dump", TBackupFormat::Plain, kConvertToPlain, "/out/dump.sql"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(convert_target_name("/out", c.source, c.kind, c.target), c.expected) << c.source;
        // Each case runs twice, with and without a trailing slash on the folder, so the result
        // must not depend on it. The "/in.d/dump" case shows that a dot in a folder name is not
        // taken for an extension.
        EXPECT_EQ(convert_target_name("/out/", c.source, c.kind, c.target), c.expected) << c.source;
    }
}

// The fixture holds `in` for the sources and `out` as the folder each test converts into, so
// names_in(out.path()) sees only what conversions left there. gtest builds a fresh fixture, and so
// fresh folders, for every test.
class Conversion : public ::testing::Test {
protected:
    TempDir in, out;
    // This is about 300000 bytes of generated dump, so the P1 size message for the plain source
    // reads dump.size()/1024, which is 292.
    const std::string dump = sample_dump(300000);

    std::string plain(const std::string& name, const std::string& data)
    {
        writeFile(in.file(name), data);
        return in.file(name);
    }
    std::string target(const std::string& name) const { return out.file(name); }
};

TEST_F(Conversion, ThreeFilesTheSecondFailingGiveEveryMessageInOrder)
{
    const std::string a = plain("a.sql", dump);
    const std::string c = in.file("c.sql.gz");
    write_gzip(c, dump.substr(0, 70000));
    const std::string missing = in.file("missing.bak");
    // The three files are a plain dump, a set that does not exist, and a gzip of the dump's first
    // 70000 bytes. Plain to plain is a copy, which reports 0 bytes written. The missing set fails
    // at open, so its block has a P1 of 0, no Target line and no OK line, and the run still goes
    // on to the third file.
    ConversionRun run = convert(out.path(), kConvertToPlain,
                                {{a, TBackupFormat::Plain}, {missing, TBackupFormat::Set}, {c, TBackupFormat::Gzip}});
    // Every file's block ends with this separator line of 65 dashes and then "P3 0", the failed
    // file's block too. "P0 3" comes once at the start, its value matching the three files, and
    // "DONE" comes once at the very end.
    const std::string dashes(65, '-');
    const std::vector<std::string> expected = {
        "P0 3",
        "0 Converting " + a + " ...",
        "P2 " + a,
        "P1 " + std::to_string(dump.size() / 1024),
        "0 Target : " + target("a.sql") + " ",
        "0 Raw data => Raw  data , just copy it.",
        "0 OK , bytes written : 0",
        "0 " + dashes,
        "P3 0",
        "0 Converting " + missing + " ...",
        "P2 " + missing,
        "P1 0",
        "2 Failed to open backup : missing.bak , error=Cannot open file \"" + missing + "\". No such file or directory",
        "0 " + dashes,
        "P3 0",
        "0 Converting " + c + " ...",
        "P2 " + c,
        "P1 " + std::to_string(fs::file_size(c) / 1024),
        "0 Target : " + target("c.sql") + " ",
        "0 OK , bytes written : 70000",
        "0 " + dashes,
        "P3 0",
        "DONE"};
    // Comparing the whole vectors checks the order as well as the content, and run.all() prints
    // the full stream when they differ.
    EXPECT_EQ(run.messages, expected) << run.all();
    // EXPECT_TRUE on == keeps a failure from printing both 300 KB strings.
    EXPECT_TRUE(readFile(target("a.sql")) == dump);
    EXPECT_TRUE(readFile(target("c.sql")) == dump.substr(0, 70000));
}

// The passwords are tried in list order until one opens the source. When none is right, or none is
// given, the file fails with exactly one error line, no OK line and no target file.
TEST_F(Conversion, CandidatePasswordsAreTriedInOrder)
{
    write_set(in.file("s.bak"), dump, true, "right");
    write_archive(in.file("s.7z"), dump, false, "right");
    // Zip archives encrypted elsewhere. A wrong ZipCrypto password passes its check
    // byte once in 256 and then fails as damage: the failures are asked of AES.
    writeToolZip(in.file("c.sql.zip"), dump, "right", "ZipCrypto");
    writeToolZip(in.file("a.sql.zip"), dump, "right", "AES256");
    struct Case {
        const char* file;
        TBackupFormat kind;
        std::vector<std::string> passwords;
        const char* failure;
    } cases[] = {
        {"s.bak", TBackupFormat::Set, {"wrong", "right"}, nullptr},
        {"s.7z", TBackupFormat::SevenZip, {"wrong", "right"}, nullptr},
        {"c.sql.zip", TBackupFormat::Zip, {"wrong", "right"}, nullptr},
        {"a.sql.zip", TBackupFormat::Zip, {"wrong", "right"}, nullptr},
        {"s.bak", TBackupFormat::Set, {"wrong"}, "2 Failed to open backup : s.bak , error=Incorrect password"},
        {"s.bak", TBackupFormat::Set, {}, "2 Failed to open backup : s.bak , error=Incorrect password"},
        {"s.7z", TBackupFormat::SevenZip, {"wrong"}, "2 Failed to open backup : s.7z"},
        {"s.7z", TBackupFormat::SevenZip, {}, "2 Failed to open backup : s.7z"},
        {"a.sql.zip", TBackupFormat::Zip, {"wrong"}, "2 Failed to open backup : a.sql.zip"},
        {"c.sql.zip", TBackupFormat::Zip, {}, "2 Failed to open backup : c.sql.zip"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.passwords.size()));
        // The stem is the name up to its first dot: "c.sql.zip" gives "c" and "s.bak" gives "s".
        // The expected target is then stem.sql or stem.gz, as in the naming table above.
        const std::string stem = std::string(c.file).substr(0, std::string(c.file).find('.'));
        for (int32_t targetKind : {kConvertToPlain, kConvertToGzip}) {
            const std::string result = target(stem + (targetKind == kConvertToPlain ? ".sql" : ".gz"));
            // The earlier, successful cases leave a target under the same name. Removing it first
            // is what lets the fs::exists check below catch a file made by a failing case.
            fs::remove_all(result);
            ConversionRun run = convert(out.path(), targetKind, {{in.file(c.file), c.kind}}, c.passwords);
            // "DONE" ends the run even when its only file failed.
            EXPECT_EQ(run.messages.back(), "DONE");
            if (!c.failure) {
                EXPECT_TRUE(run.has("0 OK , bytes written : " + std::to_string(dump.size()))) << run.all();
                EXPECT_EQ(run.count("2 "), 0) << run.all();
                EXPECT_TRUE((targetKind == kConvertToPlain ? readFile(result) : gunzip(result)) == dump);
            } else {
                EXPECT_EQ(run.count(c.failure), 1) << run.all();
                EXPECT_EQ(run.count("2 "), 1) << run.all();
                EXPECT_EQ(run.count("0 OK"), 0) << run.all();
                EXPECT_FALSE(fs::exists(result)) << "an empty file would pass for an empty dump";
            }
        }
    }
}

// An encrypted archive converted without a password: the archive did not open, and
// the user is asked for the password in the words of the password box, never told
// of an unknown compression method.
TEST_F(Conversion, AnEncryptedArchiveWithoutPasswordsAsksForThem)
{
    // The three cases are a 7z archive, a ZipCrypto zip and an AES zip, all encrypted with "right"
    // and converted with an empty password list.
    write_archive(in.file("s.sql.7z"), dump, false, "right");
    writeToolZip(in.file("c.sql.zip"), dump, "right", "ZipCrypto");
    writeToolZip(in.file("a.sql.zip"), dump, "right", "AES256");
    for (const auto& [file, kind] :
         {std::pair{"s.sql.7z", TBackupFormat::SevenZip}, std::pair{"c.sql.zip", TBackupFormat::Zip},
          std::pair{"a.sql.zip", TBackupFormat::Zip}}) {
        SCOPED_TRACE(file);
        ConversionRun run = convert(out.path(), kConvertToPlain, {{in.file(file), kind}});
        const std::vector<std::string> lines = run.lines();
        // Counting without the P messages and DONE, five lines remain. The failure line is
        // followed at once by the password prompt, and the out folder stays empty.
        ASSERT_EQ(lines.size(), 5u) << run.all();
        EXPECT_EQ(lines[2], std::string("2 Failed to open backup : ") + file);
        EXPECT_EQ(lines[3], "0 Please enter passwords if backup  is  encrypted , one password per line .");
        EXPECT_TRUE(names_in(out.path()).empty());
    }
}

// A wrong password now and then decrypts into what the decoder takes for data
// before the checksum fails: what it wrote must not stay in front of the right
// password's output. This 7z (7z a -pkey) does so with "wrong59"; in this zip
// (7z a -tzip -mem=ZipCrypto -pright) "wrong" passes the check byte, as one wrong
// ZipCrypto password in 256 does.
TEST_F(Conversion, AWrongArchivePasswordThatDecodesLeavesNothingBehind)
{
    // Each case tries the wrong password first and then the right one. Its output must equal, byte
    // for byte and in both target forms, what the 7z tool extracts with the right password alone.
    struct Case {
        const char* file;
        TBackupFormat kind;
        const char* wrong;
        const char* right;
    } cases[] = {
        {"restore_key.sql.7z", TBackupFormat::SevenZip, "wrong59", "key"},
        {"zipcrypto_check.sql.zip", TBackupFormat::Zip, "wrong", "right"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string archive = in.file(c.file);
        // Each archive is copied from tests/fixtures into the input folder, because its wrong
        // password's behaviour belongs to those exact bytes.
        writeFile(archive, readFile(sourceDir() + "/tests/fixtures/" + c.file));
        // The expected content comes from the 7z command-line tool, which writes the extracted
        // data to stdout because of -so.
        RunResult expected = run({"7z", "x", "-so", std::string("-p") + c.right, archive});
        ASSERT_EQ(expected.exitCode, 0) << expected.err;
        const std::string stem = std::string(c.file).substr(0, std::string(c.file).find('.'));
        for (int32_t targetKind : {kConvertToPlain, kConvertToGzip}) {
            // The wrong password comes first in the list, so its decoding happens before the right
            // password's output is written.
            ConversionRun run = convert(out.path(), targetKind, {{archive, c.kind}}, {c.wrong, c.right});
            EXPECT_EQ(run.count("2 "), 0) << run.all();
            EXPECT_TRUE(run.has("0 OK , bytes written : " + std::to_string(expected.out.size()))) << run.all();
            const std::string result = target(stem + (targetKind == kConvertToPlain ? ".sql" : ".gz"));
            EXPECT_EQ(targetKind == kConvertToPlain ? readFile(result) : gunzip(result), expected.out);
        }
    }
}

// Each damaged source ends its own file with one error line; the good file after it
// still converts and the run ends with its end message.
TEST_F(Conversion, DamagedSourcesEndTheirFileWithAnErrorLine)
{
    const std::string good = plain("good.sql", dump);
    int damages = 0;
    // This copies a source written below, applies `change` to its bytes, and saves the result as
    // "bad<n>-<name>". The counter keeps two damages of one source, such as z.bak cut and z.bak
    // flipped, in separate files.
    auto damaged = [&](const std::string& name, const std::function<void(std::string&)>& change) {
        std::string bytes = readFile(in.file(name));
        change(bytes);
        const std::string file = in.file("bad" + std::to_string(++damages) + "-" + name);
        writeFile(file, bytes);
        return file;
    };
    write_set(in.file("z.bak"), dump, true, "");
    write_set(in.file("e.bak"), dump, false, "key");
    write_gzip(in.file("g.sql.gz"), dump);
    write_archive(in.file("a.7z"), dump, false);
    write_archive(in.file("p.7z"), dump, false, "key");
    write_archive(in.file("z.zip"), dump, true);
    {
        TBackupSet empty;  // "backup.conf" and no dump
        empty.CreateForWrite(in.file("nodump.bak"), false, 6, "", 0, 0);
        empty.Close();
    }
    // cut(n) keeps only the first n bytes. flip(n) XORs the byte n places from the end with 0x55,
    // so flip(6) lands inside the gzip trailer's CRC-32, which takes bytes 8 to 5 from the end.
    auto cut = [](size_t keep) { return [keep](std::string& b) { b.resize(keep); }; };
    auto flip = [](size_t from_end) { return [from_end](std::string& b) { b[b.size() - from_end] ^= 0x55; }; };
    struct Case {
        std::string file;
        TBackupFormat kind;
        std::vector<std::string> passwords;
        std::string failure;
    } cases[] = {
        {damaged("z.bak", cut(20000)), TBackupFormat::Set, {}, "2 Failed to convert backup , error=Damaged data"},
        {damaged("e.bak", cut(150000)), TBackupFormat::Set, {"key"}, "2 Failed to convert backup , error="},
        {damaged("z.bak", flip(3000)), TBackupFormat::Set, {}, "2 Failed to convert backup , error=Damaged data"},
        {in.file("nodump.bak"),
         TBackupFormat::Set,
         {},
         "2 Failed to open backup : nodump.bak , error=the backup holds"},
        {damaged("g.sql.gz", flip(5000)), TBackupFormat::Gzip, {}, "2 Failed to convert backup , error=bad"},
        {damaged("g.sql.gz", cut(9000)), TBackupFormat::Gzip, {}, "2 Failed to convert backup , error=bad"},
        {damaged("g.sql.gz", flip(6)), TBackupFormat::Gzip, {}, "2 Failed to convert backup , error=bad"},
        {in.file("p.7z"), TBackupFormat::SevenZip, {"wrong", "also wrong"}, "2 Failed to open backup : p.7z"},
        {damaged("a.7z", cut(5000)), TBackupFormat::SevenZip, {}, "2 Failed to "},
        {damaged("z.zip", flip(20000)), TBackupFormat::Zip, {}, "2 Failed to "},
        {in.file("absent.sql"), TBackupFormat::Plain, {}, "2 Failed to open backup : absent.sql , error="},
        {in.file("absent.gz"), TBackupFormat::Gzip, {}, "2 Failed to open backup : absent.gz , error="},
    };
    for (const auto& c : cases) {
        for (int32_t targetKind : {kConvertToPlain, kConvertToGzip}) {
            // Only plain to plain and gzip to gzip count as copies here. Every other pair reads
            // and decodes the source, so it must run into the damage.
            const bool copy = (c.kind == TBackupFormat::Plain && targetKind == kConvertToPlain) ||
                              (c.kind == TBackupFormat::Gzip && targetKind == kConvertToGzip);
            if (copy) continue;  // the file as it is: its failure is the copy's note
            SCOPED_TRACE(c.file + " to " + std::to_string(targetKind));
            // This removes good.sql from the previous iteration, and good.gz is removed at the end
            // of the loop. names_in then sees only this run's output.
            fs::remove(target("good.sql"));
            ConversionRun run = convert(out.path(), targetKind, {{c.file, c.kind}, {good, TBackupFormat::Plain}},
                                        c.passwords);
            EXPECT_EQ(run.count(c.failure), 1) << run.all();
            EXPECT_EQ(run.count("2 "), 1) << run.all();
            EXPECT_EQ(run.count("0 OK"), 1) << run.all();  // the good file's
            // A P3 message follows each file, the failed one too, so two files give two.
            EXPECT_EQ(run.count("P3 "), 2);
            EXPECT_EQ(run.messages.back(), "DONE");
            // Nothing of the failed file, under its name or a temporary one.
            EXPECT_EQ(names_in(out.path()),
                      std::vector<std::string>{targetKind == kConvertToPlain ? "good.sql" : "good.gz"});
            fs::remove(target("good.gz"));
        }
    }
}

TEST_F(Conversion, CancelMidFileLeavesNoPartialFileAndStartsNoFurtherFile)
{
    // About 2 MB, so a stop once more than 300000 bytes are done falls well before the end in
    // every form.
    const std::string big = sample_dump(2000000);
    write_set(in.file("c.bak"), big, true, "key");
    write_gzip(in.file("c.sql.gz"), big);
    write_archive(in.file("c.sql.7z"), big, false, "key");
    write_archive(in.file("c.sql.zip"), big, true);
    const std::string source = plain("c.sql", big);
    struct Case {
        const char* file;
        TBackupFormat kind;
        int32_t target;
        const char* result;
    } cases[] = {
        {"c.bak", TBackupFormat::Set, kConvertToPlain, "c.sql"},
        {"c.bak", TBackupFormat::Set, kConvertToGzip, "c.gz"},
        {"c.sql", TBackupFormat::Plain, kConvertToGzip, "c.gz"},
        {"c.sql.gz", TBackupFormat::Gzip, kConvertToPlain, "c.sql"},
        {"c.sql.7z", TBackupFormat::SevenZip, kConvertToPlain, "c.sql"},
        {"c.sql.zip", TBackupFormat::Zip, kConvertToGzip, "c.gz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " to " + c.result);
        fs::remove_all(out.path() + "/" + c.result);
        ConversionRun run = convert(out.path(), c.target, {{in.file(c.file), c.kind}, {source, TBackupFormat::Plain}},
                                    {"key"}, [](int64_t done) { return done > 300000; });
        EXPECT_EQ(run.count("0 Converting "), 1) << run.all();
        EXPECT_EQ(run.count("2 "), 0) << run.all();
        // Part of a dump under the dump's name would pass for all of it.
        EXPECT_EQ(run.count("0 OK"), 0) << run.all();
        EXPECT_EQ(run.count("0 Canceled by user , the unfinished target file is dropped."), 1) << run.all();
        EXPECT_GT(run.bytes_done, 300000);
        // A count between the threshold and the full size shows the stop came mid-file, not before
        // the first read nor after the last one.
        EXPECT_LT(run.bytes_done, static_cast<int64_t>(big.size()));
        EXPECT_TRUE(names_in(out.path()).empty()) << ::testing::PrintToString(names_in(out.path()));
        EXPECT_EQ(run.messages.back(), "DONE");
    }
}

TEST_F(Conversion, ATargetThatIsTheSourceIsRefusedAndTheSourceKept)
{
    const std::string gz = in.file("x.sql.gz");
    write_gzip(gz, dump);
    const std::string plainNamedGz = plain("y.gz", dump);
    const std::string setNamedSql = in.file("z.sql");
    write_set(setNamedSql, dump, false, "");
    // The link inside `out` points at the input folder. The three cases reach the source's own
    // name through the plain folder, the folder with a trailing slash, and the link. y.gz as plain
    // to gzip, and z.sql as a set to plain, both name their target after the source itself.
    fs::create_symlink(in.path(), out.file("link"));
    struct Case {
        std::string file;
        TBackupFormat kind;
        int32_t target;
        std::string folder;
    } cases[] = {
        {gz, TBackupFormat::Gzip, kConvertToGzip, in.path()},
        {plainNamedGz, TBackupFormat::Plain, kConvertToGzip, in.path() + "/"},
        {setNamedSql, TBackupFormat::Set, kConvertToPlain, out.file("link")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string before = readFile(c.file);
        ConversionRun run = convert(c.folder, c.target, {{c.file, c.kind}});
        const std::string name = c.file.substr(c.file.rfind('/') + 1);
        // The expected line shows the folder as given and joins it to the file name with exactly
        // one slash.
        EXPECT_EQ(run.count("2 Failed to create target file " + (c.folder.back() == '/' ? c.folder : c.folder + "/") +
                            name + " , error=the target is the backup being converted"),
                  1)
            << run.all();
        EXPECT_EQ(run.count("0 OK"), 0);
        EXPECT_EQ(readFile(c.file), before);
    }
}

TEST_F(Conversion, SameFormCopiesRefuseAnExistingTargetOthersOverwrite)
{
    const std::string sql = plain("x.sql", dump);
    const std::string gz = in.file("x.gz");
    write_gzip(gz, dump);
    const std::string set = in.file("x.bak");
    write_set(set, dump, false, "");
    // Both same-form copies meet an existing "old" file and fail with EEXIST, errno 17. That error
    // is a level-0 line rather than a "2" failure line. Converting the set, below, overwrites the
    // same names.
    writeFile(target("x.sql"), "old");
    writeFile(target("x.gz"), "old");
    ConversionRun copies = convert(out.path(), kConvertToPlain, {{sql, TBackupFormat::Plain}});
    EXPECT_TRUE(copies.has("0 Error occurs while copying backup , error=(17)File exists")) << copies.all();
    copies = convert(out.path(), kConvertToGzip, {{gz, TBackupFormat::Gzip}});
    EXPECT_TRUE(copies.has("0 Error occurs while copying backup , error=(17)File exists")) << copies.all();
    EXPECT_EQ(copies.count("0 OK"), 0);
    EXPECT_EQ(readFile(target("x.sql")), "old");
    EXPECT_EQ(readFile(target("x.gz")), "old");

    ConversionRun converted = convert(out.path(), kConvertToPlain, {{set, TBackupFormat::Set}});
    EXPECT_TRUE(readFile(target("x.sql")) == dump) << converted.all();
    converted = convert(out.path(), kConvertToGzip, {{set, TBackupFormat::Set}});
    EXPECT_TRUE(gunzip(target("x.gz")) == dump) << converted.all();

    // Once the name is free the plain copy succeeds, and as with the first copy test it reports 0
    // bytes written.
    fs::remove(target("x.sql"));
    copies = convert(out.path(), kConvertToPlain, {{sql, TBackupFormat::Plain}});
    EXPECT_TRUE(copies.has("0 OK , bytes written : 0")) << copies.all();
    EXPECT_TRUE(readFile(target("x.sql")) == dump);
}

// Bytes after a gzip file's members (a tape's zeros, a line appended by hand) are no
// part of its data: the read passes over them, and a copy to gzip leaves them out.
TEST_F(Conversion, AGzipCopyWritesOnlyTheMembers)
{
    write_gzip(in.file("a.gz"), dump.substr(0, 1000));
    write_gzip(in.file("b.gz"), dump.substr(1000));
    // Two gzip members joined together: unpacking them gives the dump's first 1000 bytes and then
    // the rest, which is the whole dump.
    const std::string members = readFile(in.file("a.gz")) + readFile(in.file("b.gz"));
    // The trailing bytes tried are none at all, 4096 zeros, a line of text, and a single byte.
    for (const std::string& junk :
         {std::string(), std::string(4096, '\0'), std::string("appended by hand\n"), std::string("x")}) {
        SCOPED_TRACE(std::to_string(junk.size()) + " bytes after the members");
        const std::string source = plain("j.sql.gz", members + junk);
        fs::remove(target("j.sql.gz"));
        const ConversionRun run = convert(out.path(), kConvertToGzip, {{source, TBackupFormat::Gzip}});
        EXPECT_EQ(run.count("0 OK , bytes written : "), 1) << run.all();
        // The target equals the members exactly, so whatever trails them is dropped, not copied.
        EXPECT_TRUE(readFile(target("j.sql.gz")) == members);
        EXPECT_TRUE(gunzip(target("j.sql.gz")) == dump);
    }
}

// A target folder with one free page: every writer says so and none reports OK, also
// when all that was refused is the gzip member's last blocks and trailer.
TEST_F(Conversion, ATargetWithoutSpaceFailsWithItsLine)
{
    write_set(in.file("s.bak"), dump, true, "");
    write_archive(in.file("s.sql.7z"), dump, false);
    const std::string sql = plain("s.sql", dump);
    std::string noise(8000, ' ');  // deflates to about 7 KB, all of it held until the close
    uint32_t x = 1;
    // Each byte lies between ' ' and '~' and is picked by a linear congruential step, so deflate
    // finds little to shrink.
    for (char& c : noise) c = static_cast<char>(' ' + (x = x * 1103515245 + 12345) % 95);
    const std::string small = plain("tiny.sql", noise);
    // `full` is the start of the line for a write that took fewer bytes than were read. In the set
    // to plain case that is 65536 read and 4096 written.
    const std::string full = "2 Failed to convert backup , read : ";
    // The gzip writer may hold blocks back and learn of the full disk only at the end.
    const std::string any = "2 Failed to convert backup , ";
    struct Case {
        std::string file;
        TBackupFormat kind;
        int32_t target;
        std::string failure;
    } cases[] = {
        {in.file("s.bak"), TBackupFormat::Set, kConvertToPlain,
         full + "65536 , but written : 4096 , error=No space left on device"},
        {in.file("s.bak"), TBackupFormat::Set, kConvertToGzip, any},
        {sql, TBackupFormat::Plain, kConvertToGzip, any},
        {in.file("s.sql.7z"), TBackupFormat::SevenZip, kConvertToPlain, full},
        {small, TBackupFormat::Plain, kConvertToGzip,
         "2 Failed to convert backup , error=tiny.sql: No space left on device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file + " to " + std::to_string(c.target));
        const std::string folder = out.file("disk");
        // A 64 KB tmpfs is mounted at `folder` for each case, and the test is skipped where
        // mounting is not possible.
        SmallDisk disk(folder, "64k");
        if (!disk.mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here: " << disk.error();
        // 15 pages of 4096 bytes fill 15 of the disk's 16 pages, which leaves the single free page
        // that the 4096 written in the first case's line reflects.
        writeFile(folder + "/filler", std::string(15 * 4096, 'f'));
        ConversionRun run = convert(folder, c.target, {{c.file, c.kind}});
        EXPECT_EQ(run.count(c.failure), 1) << run.all();
        EXPECT_EQ(run.count("2 "), 1) << run.all();
        EXPECT_NE(run.all().find("No space left on device"), std::string::npos) << run.all();
        EXPECT_EQ(run.count("0 OK"), 0) << run.all();
        EXPECT_EQ(run.messages.back(), "DONE");
        // Only the filler remains, so a failed target leaves neither its name nor a temporary
        // file.
        EXPECT_EQ(names_in(folder), std::vector<std::string>{"filler"});
    }
}

// In a shared output folder anyone may plant a link at the name a conversion will
// take: the link is replaced by the converted file, what it points at is untouched.
TEST_F(Conversion, ALinkAtTheTargetNameIsReplacedNeverFollowed)
{
    TempDir elsewhere;
    write_set(in.file("x.bak"), dump, true, "");
    write_gzip(in.file("y.sql.gz"), dump);
    write_archive(in.file("z.sql.7z"), dump, false);
    const std::string sql = plain("w.sql", dump);
    struct Case {
        std::string file;
        TBackupFormat kind;
        int32_t target;
        const char* result;
    } cases[] = {
        {in.file("x.bak"), TBackupFormat::Set, kConvertToPlain, "x.sql"},
        {in.file("x.bak"), TBackupFormat::Set, kConvertToGzip, "x.gz"},
        {in.file("y.sql.gz"), TBackupFormat::Gzip, kConvertToPlain, "y.sql"},
        {in.file("z.sql.7z"), TBackupFormat::SevenZip, kConvertToPlain, "z.sql"},
        {sql, TBackupFormat::Plain, kConvertToGzip, "w.gz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        const std::string victim = elsewhere.file(std::string("victim-") + c.result);
        const std::string absent = elsewhere.file(std::string("made-") + c.result);
        writeFile(victim, "not to be overwritten");
        // Each target name is tried twice, once holding a link to an existing file and once a link
        // to a name that does not exist. Both times the conversion must end with a regular file at
        // that name holding the dump.
        for (const std::string& pointed : {victim, absent}) {
            fs::remove(target(c.result));
            fs::create_symlink(pointed, target(c.result));
            ConversionRun run = convert(out.path(), c.target, {{c.file, c.kind}});
            EXPECT_EQ(run.count("2 "), 0) << run.all();
            EXPECT_FALSE(fs::is_symlink(target(c.result)));
            EXPECT_TRUE((c.target == kConvertToPlain ? readFile(target(c.result)) : gunzip(target(c.result))) == dump);
        }
        EXPECT_EQ(readFile(victim), "not to be overwritten");
        EXPECT_FALSE(fs::exists(absent)) << "a dangling link made a file where it points";
    }
    // The five results are left in `out` as regular files, one per case, and nothing else is
    // there.
    EXPECT_EQ(names_in(out.path()), (std::vector<std::string>{"w.gz", "x.gz", "x.sql", "y.sql", "z.sql"}));
}

// Same-form copies keep the file as it is and refuse a name that is taken; the copy
// too takes its name only when whole.
TEST_F(Conversion, ACopyTakesItsNameOnlyWhenWhole)
{
    // At 20 MB the copy needs more than one piece. stop_after_one lets the first piece through and
    // asks to stop from the second call on.
    const std::string big = sample_dump(20000000);  // more than one piece of the copy
    const std::string source = plain("c.sql", big);
    TempDir elsewhere;
    writeFile(elsewhere.file("victim"), "kept");
    fs::create_symlink(elsewhere.file("victim"), target("link.sql"));
    writeFile(target("taken.sql"), "kept");
    int pieces = 0;
    const auto stop_after_one = [&pieces] { return ++pieces > 1; };
    struct Case {
        const char* name;
        std::function<bool()> stop;
        int error;
    } cases[] = {
        {"link.sql", nullptr, EEXIST},
        {"taken.sql", nullptr, EEXIST},
        {"stopped.sql", stop_after_one, ECANCELED},
        {"whole.sql", nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // convert_copy_file returns 0 on success or an errno value. It returns EEXIST for a name
        // already taken, a link included, without writing where the link points, and ECANCELED
        // when `stop` said so.
        EXPECT_EQ(convert_copy_file(source, target(c.name), c.stop), c.error);
    }
    // More than one call shows the stopped copy really was cut off after its first piece.
    EXPECT_GT(pieces, 1);
    EXPECT_EQ(readFile(elsewhere.file("victim")), "kept");
    EXPECT_EQ(readFile(target("taken.sql")), "kept");
    EXPECT_TRUE(readFile(target("whole.sql")) == big);
    // stopped.sql is absent, so the cancelled copy left neither its name nor a temporary file
    // behind.
    EXPECT_EQ(names_in(out.path()), (std::vector<std::string>{"link.sql", "taken.sql", "whole.sql"}));
}

// A failed conversion never touches a file already there under the target's name.
TEST_F(Conversion, AFailedConversionKeepsTheFileItWouldHaveReplaced)
{
    const std::string gz = in.file("t.sql.gz");
    write_gzip(gz, dump);
    const std::string bytes = readFile(gz);
    // The gzip is cut to half its bytes, so its read fails partway. The 7z is given only the wrong
    // password, so it cannot open.
    writeFile(gz, bytes.substr(0, bytes.size() / 2));
    write_archive(in.file("t.sql.7z"), dump, false, "right");
    writeFile(target("t.sql"), "an older conversion");
    for (const TConvertFile& file :
         {TConvertFile{gz, TBackupFormat::Gzip}, TConvertFile{in.file("t.sql.7z"), TBackupFormat::SevenZip}}) {
        SCOPED_TRACE(file.path);
        // Both runs write to t.sql, where an older file already sits. Each must end with one error
        // line and leave that file as it was.
        ConversionRun run = convert(out.path(), kConvertToPlain, {file}, {"wrong"});
        EXPECT_EQ(run.count("2 "), 1) << run.all();
        EXPECT_TRUE(readFile(target("t.sql")) == "an older conversion");
        EXPECT_EQ(names_in(out.path()), std::vector<std::string>{"t.sql"});
    }
}

// Only a value cast from outside the forms gets past the switch: it is refused,
// never reported as converted.
TEST_F(Conversion, AnUnknownFormConvertsNothingAndIsReportedFailed)
{
    const std::string sql = plain("u.sql", dump);
    // 9 is a value no form uses, so the source gets no Target line, no target file and no OK line.
    ConversionRun run = convert(out.path(), kConvertToGzip, {{sql, static_cast<TBackupFormat>(9)}});
    EXPECT_EQ(run.count("0 OK"), 0) << run.all();
    EXPECT_TRUE(run.has("2 Failed to convert backup , error=unknown backup format")) << run.all();
    EXPECT_EQ(run.count("0 Target"), 0);
    EXPECT_FALSE(fs::exists(target("u.gz")));
}

}  // namespace

namespace {

// Runs a conversion in a child process that stops for good once the target has
// taken data, as a conversion killed on the way would; its pid.
pid_t conversion_held_midway(const std::string& folder, const TConvertFile& file)
{
    // After fork the child runs the conversion itself and the parent returns at once with the
    // child's pid, or a negative value if fork failed.
    const pid_t pid = fork();
    if (pid == 0) {
        convert(folder, kConvertToGzip, {file}, {}, [](int64_t done) {
            // pause() blocks the child until a signal arrives. The test's SIGKILL ends it there,
            // with its target partly written.
            if (done > 300000) pause();
            return false;
        });
        // _exit leaves the child without running exit handlers or static destructors, which are
        // the parent's copies.
        _exit(0);
    }
    return pid;
}

}  // namespace

TEST_F(Conversion, AKilledConversionsTemporaryIsClearedByTheNextIntoItsFolder)
{
    // A 2 MB source, so the child's 300000-byte threshold comes well before the end of the file.
    const std::string source = plain("k.sql", sample_dump(2000000));
    const pid_t pid = conversion_held_midway(out.path(), {source, TBackupFormat::Plain});
    ASSERT_GT(pid, 0);
    auto started = [&] {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(out.path()))
            if (fs::file_size(e.path(), ec) > 0) return true;
        return false;
    };
    // This polls every 10 ms, up to 3000 times or about 30 seconds, until some file in `out` holds
    // data.
    for (int i = 0; i < 3000 && !started(); ++i) usleep(10000);
    kill(pid, SIGKILL);
    ASSERT_EQ(waitpid(pid, nullptr, 0), pid);
    const std::vector<std::string> left = names_in(out.path());
    // The killed child left exactly one file, and the next run's removal line must name it.
    ASSERT_EQ(left.size(), 1u) << ::testing::PrintToString(left);

    // A living writer's temporary file and names that only look alike stay.
    TTemporaryBeside living;
    // `living` stays in scope through the next conversion, and its file is expected to remain,
    // under file_part(living.Path()).
    const int fd = living.Create(out.file("living.sql"));
    ASSERT_GE(fd, 0) << strerror(errno);
    close(fd);
    for (const char* name : {"keep.sql.Abc123", "keep.txt.Abc123.part", "keep.sql.Ab-123.part"})
        writeFile(out.file(name), "user's");

    ConversionRun next = convert(out.path(), kConvertToPlain, {{source, TBackupFormat::Plain}});
    // The cleanup reports the killed run's file by its full path in the output folder.
    EXPECT_TRUE(next.has("0 Removed unfinished conversion : " + out.file(left[0]))) << next.all();
    std::vector<std::string> expected = {"k.sql", "keep.sql.Ab-123.part", "keep.sql.Abc123", "keep.txt.Abc123.part",
                                         file_part(living.Path())};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(out.path()), expected);
}
