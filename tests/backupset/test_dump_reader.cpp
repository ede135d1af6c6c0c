// The rules a backup must pass to be read as whole, on the shapes the dump tool and
// our writers give a dump, and on the damage that only the reader itself can see.
// The restore and conversion tests run the same rules on real backups.
#include "backupset/dump_reader.h"
#include "backupset/dump_text.h"
#include "support/backup_files.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

using namespace halvora::test;

namespace {

// The first line newer dump tools write. Cases put it before kHeader to show it does not hide the
// header that follows, and "without comments" shows it alone makes no header.
const std::string kSandbox = "/*M!999999\\- enable the sandbox mode */ \n";
// The comment lines that make a dump kSqlWithHeader. Once they are seen, the text is whole only if
// it ends on the completion line.
const std::string kHeader = "-- MariaDB dump 10.19  Distrib 10.11.19-MariaDB, for debian-linux-gnu (x86_64)\n--\n";
// The completion line. The leading line end closes the body's last line. "without its date" shows
// "-- Dump completed" alone is enough, and "cut on its last line" shows a partial word is not.
const std::string kCompleted = "\n-- Dump completed on 2026-12-13 19:58:36\n";

// The proof of a dump's text on every shape a dump takes, whole and damaged, fed in
// one piece and in pieces small enough to split every line it judges.
TEST(DumpText, KindAndEndOfTheShapesADumpTakes)
{
    // Two statements, each closed by a line end, so that without a header the text is whole (see
    // "plain SQL").
    const std::string body = "CREATE TABLE t (v INT);\nINSERT INTO t VALUES (1);\n";
    // The XML opening without its closing tags. Cases add "</database>\n</mysqldump>\n" for a
    // whole file and only "</database>\n" for a cut one.
    const std::string xml = "<?xml version=\"1.0\"?>\n<mysqldump xmlns:xsi=\"x\">\n<database name=\"d\">\n";
    // The UTF-8 byte-order mark. Alone it is damaged, and before a header it still lets the header
    // be found.
    const std::string bom = "\xEF\xBB\xBF";
    // Warning lines are added until the text passes 5000 bytes, so the header starts beyond the
    // first 4 KiB and the proof must look further for it.
    std::string warnings;
    while (warnings.size() <= 5000) warnings += "-- Warning: column statistics not supported by the server.\n";
    // The lines of the first two dump_leads() entries, one after the other. Before a header they
    // must not hide it, and alone they are damaged.
    const std::string messages = std::string(dump_leads()[0].lines) + dump_leads()[1].lines;
    std::string crlf = kSandbox + kHeader + body + kCompleted;
    // Inserts '\r' before every '\n'. Moving 2 steps past the match skips the inserted '\r' and
    // the '\n', so the same line end is not found again. For example, "a\nb" becomes "a\r\nb" and
    // the search goes on from index 3.
    for (size_t at = 0; (at = crlf.find('\n', at)) != std::string::npos; at += 2) crlf.insert(at, "\r");
    // whole is what Finish must return, and Fault must be empty exactly then. kind is checked only
    // when the text is whole or kind is not kSqlWithoutHeader.
    struct Case {
        std::string what;
        std::string text;
        TDumpKind kind;
        bool whole;
    } cases[] = {
        {"the agent's", "   " + kSandbox + kHeader + body + kCompleted, TDumpKind::kSqlWithHeader, true},
        {"an older tool's", "-- MySQL dump 10.13\n" + body + "-- Dump completed", TDumpKind::kSqlWithHeader, true},
        {"without its date", kSandbox + kHeader + body + "-- Dump completed\r\n\r\n", TDumpKind::kSqlWithHeader, true},
        {"after a warning", "-- Warning: a word\n" + kSandbox + kHeader + body + kCompleted, TDumpKind::kSqlWithHeader,
         true},
        {"cut", "   " + kSandbox + kHeader + body, TDumpKind::kSqlWithHeader, false},
        {"cut on its last line", kHeader + body + "-- Dump compl", TDumpKind::kSqlWithHeader, false},
        {"without comments", "   " + kSandbox + body, TDumpKind::kSqlWithoutHeader, true},
        {"plain SQL", body, TDumpKind::kSqlWithoutHeader, true},
        {"XML", "   " + xml + "</database>\n</mysqldump>\n", TDumpKind::kXml, true},
        {"XML cut", "   " + xml + "</database>\n", TDumpKind::kXml, false},
        {"a byte-order mark", bom + kSandbox + kHeader + body + kCompleted, TDumpKind::kSqlWithHeader, true},
        {"a byte-order mark, cut", bom + kHeader + body, TDumpKind::kSqlWithHeader, false},
        {"a byte-order mark alone", bom + "\n", TDumpKind::kSqlWithoutHeader, false},
        {"warnings past 4 KiB", warnings + kSandbox + kHeader + body + kCompleted, TDumpKind::kSqlWithHeader, true},
        {"warnings past 4 KiB, cut", warnings + kSandbox + kHeader + body, TDumpKind::kSqlWithHeader, false},
        {"only warnings", warnings, TDumpKind::kSqlWithoutHeader, false},
        {"after the tools' messages", messages + kSandbox + kHeader + body + kCompleted, TDumpKind::kSqlWithHeader,
         true},
        {"after the tools' messages, cut", messages + kSandbox + kHeader + body, TDumpKind::kSqlWithHeader, false},
        {"after mariadb-dump's", "mariadb-dump: a word\n" + kHeader + body + kCompleted, TDumpKind::kSqlWithHeader,
         true},
        {"after a lower-case warning, cut", dump_leads()[2].lines + kHeader + body, TDumpKind::kSqlWithHeader, false},
        {"after a capital warning, cut", "WARNING: a word\r\n" + kHeader + body, TDumpKind::kSqlWithHeader, false},
        {"a byte-order mark and a message, cut", bom + messages + kHeader + body, TDumpKind::kSqlWithHeader, false},
        {"only the tools' messages", messages, TDumpKind::kSqlWithoutHeader, false},
        {"blanks past 4 KiB", std::string(5000, ' '), TDumpKind::kSqlWithoutHeader, false},
        {"blanks, then a cut dump", std::string(5000, '\n') + kHeader + body, TDumpKind::kSqlWithHeader, false},
        {"CRLF", crlf, TDumpKind::kSqlWithHeader, true},
        {"no final line end", kHeader + body + "-- Dump completed on 2026-12-13 19:58:36", TDumpKind::kSqlWithHeader,
         true},
        {"one statement, no line end", "INSERT INTO t VALUES (1);", TDumpKind::kSqlWithoutHeader, true},
        {"a zero byte in SQL", body + std::string("\0", 1) + body, TDumpKind::kSqlWithoutHeader, false},
        {"a blob's zero bytes in XML", xml + std::string("\0\0", 2) + "</database>\n</mysqldump>\n", TDumpKind::kXml,
         true},
        {"zero bytes before XML", std::string("\0", 1) + xml + "</database>\n</mysqldump>\n",
         TDumpKind::kSqlWithoutHeader, false},
        {"zero-filled", std::string(5000, '\0'), TDumpKind::kSqlWithoutHeader, false},
        {"empty", "", TDumpKind::kSqlWithoutHeader, false},
    };
    // Copied into a vector so the cases built from first_lines() and the long-prefix case can be
    // added.
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // Lines put on top of a dump: a header in the opening lines still makes it a dump.
    std::string onTop;
    // Each opening line gets four cases: a whole dump, a cut dump, cut XML, and a cut dump after
    // that line, the tools' messages and two blank lines.
    for (const DumpLead& line : first_lines()) {
        onTop += line.lines;
        const std::string name = line.name;
        all.push_back({"whole after " + name, line.lines + kSandbox + kHeader + body + kCompleted,
                       TDumpKind::kSqlWithHeader, true});
        all.push_back({"cut after " + name, line.lines + kHeader + body, TDumpKind::kSqlWithHeader, false});
        all.push_back({"XML cut after " + name, line.lines + xml + "</database>\n", TDumpKind::kXml, false});
        all.push_back({"cut after " + name + " and messages", line.lines + messages + "\n\n" + kHeader + body,
                       TDumpKind::kSqlWithHeader, false});
    }
    // Every opening line three times over before a cut dump. The header is still expected to be
    // found, so the result is kSqlWithHeader and the text is damaged.
    all.push_back({"cut after all of them", onTop + onTop + onTop + kHeader + body, TDumpKind::kSqlWithHeader, false});
    // Past the opening lines a header is text like any other: a file without comments
    // is not searched through.
    std::string many;
    // Sixteen INSERT lines push the header past the opening lines. The text then counts as having
    // no header, and with no completion line needed it is whole.
    for (int i = 0; i < 16; ++i) many += "INSERT INTO t VALUES (" + std::to_string(i) + ");\n";
    all.push_back({"a header past the opening lines", many + kHeader + body, TDumpKind::kSqlWithoutHeader, true});
    // Each case is fed four ways: in one piece (size + 1 is more than the text, so the loop runs
    // once, or not at all for empty text), one byte at a time, in 7-byte pieces that split lines,
    // and in 4096-byte pieces that split the 4 KiB the proof looks at.
    for (const Case& c : all) {
        for (size_t piece : {c.text.size() + 1, size_t{1}, size_t{7}, size_t{4096}}) {
            SCOPED_TRACE(std::string(c.what) + " in pieces of " + std::to_string(piece));
            TDumpProof proof;
            // The last piece is cut short by the min, so 10 bytes in pieces of 7 are fed as 7 and
            // then 3.
            for (size_t at = 0; at < c.text.size(); at += piece)
                proof.Feed(c.text.data() + at, std::min(piece, c.text.size() - at));
            EXPECT_EQ(proof.Finish(), c.whole) << proof.Fault();
            EXPECT_EQ(proof.Fault().empty(), c.whole);
            // Damaged texts expected as kSqlWithoutHeader, such as "empty", "zero-filled" or "a
            // zero byte in SQL", leave the kind unchecked.
            if (c.whole || c.kind != TDumpKind::kSqlWithoutHeader) {
                EXPECT_EQ(proof.Kind(), c.kind);
            }
        }
    }
    // A zero byte in SQL makes Feed return false at once. The offset counts all bytes fed so far:
    // kHeader, then "a" and "b", so the zero sits at kHeader.size() + 2.
    TDumpProof zero;
    zero.Feed(kHeader.data(), kHeader.size());
    EXPECT_FALSE(zero.Feed("ab\0", 3));
    EXPECT_EQ(zero.Fault(),
              "a zero byte at offset " + std::to_string(kHeader.size() + 2) + ", which no SQL dump holds");
}

// The database a dump names with its own "USE", which the tool then restores into,
// read only from lines that begin with the statement, wherever the pieces split them.
TEST(DumpText, TheDatabaseADumpNamesItself)
{
    // The INSERT's string holds a backslash and "n", not a line end, so its "USE `inside`;" does
    // not begin a line and must never be taken as the name.
    const std::string body = "CREATE TABLE t (v INT);\nINSERT INTO t VALUES ('a\\nUSE `inside`;');\n";
    // database is the name that NamedDatabase must return, or empty when the text names none.
    const struct {
        const char* what;
        std::string text;
        std::string database;
    } cases[] = {
        {"the dump tool's", kSandbox + kHeader + "CREATE DATABASE `shop`;\n\nUSE `shop`;\n" + body + kCompleted,
         "shop"},
        {"by hand", "use other\n" + body, "other"},
        {"indented, a quote in its name, CRLF", "  USE `a``b`;\r\n" + body, "a`b"},
        {"the first of two", "USE `first`;\n" + body + "USE `second`;\n", "first"},
        {"none", kHeader + body + kCompleted, ""},
        {"a comment or a word that begins alike", "-- USE `x`\nUSER_STATS;\nuseless;\n" + body, ""},
        {"no name", "USE\nUSE ;\n" + body, ""},
        {"without a line end", body + "USE last", "last"},
    };
    // Pieces of 1 and 3 split the "USE" word and the name across Feed calls.
    for (const auto& c : cases) {
        for (size_t piece : {c.text.size() + 1, size_t{1}, size_t{3}}) {
            SCOPED_TRACE(std::string(c.what) + " in pieces of " + std::to_string(piece));
            TDumpProof proof;
            for (size_t at = 0; at < c.text.size(); at += piece)
                proof.Feed(c.text.data() + at, std::min(piece, c.text.size() - at));
            // Finish's verdict is not checked here. It is called before NamedDatabase so that a
            // last line without a line end, as in the final case, has been judged.
            proof.Finish();
            EXPECT_EQ(proof.NamedDatabase(), c.database);
        }
    }
}

// On its way into the tool a dump keeps every byte, and the dump tools' messages
// before its first line become comments, wherever the pieces it comes in split them.
TEST(DumpText, TheToolsMessagesBeforeTheDumpBecomeComments)
{
    // The second line begins with a tool's name but comes after the dump's first line, so the
    // expected output passes it unchanged.
    const std::string body = "CREATE TABLE t (v INT);\nmysqldump: not a message past the first line\n";
    const std::string bom = "\xEF\xBB\xBF";
    // password and lower are lines that must get "-- " put in front. lower also checks that a CRLF
    // line end stays as it was.
    const std::string password = dump_leads()[0].lines;
    const std::string lower = "warning: a word\r\n";
    // passed is the exact output expected. The byte-order mark, blanks, kSandbox and lines that
    // are already comments stay as they are. Each message gets "-- " after any leading blanks, as
    // "   -- mariadb-dump: m" shows.
    const struct {
        const char* what;
        std::string text;
        std::string passed;
    } cases[] = {
        {"the agent's", "   " + kSandbox + kHeader + body + kCompleted, "   " + kSandbox + kHeader + body + kCompleted},
        {"the tools' messages",
         bom + password + dump_leads()[1].lines + kSandbox + "Warning: w\n-- Warning: c\n" + lower + "  " + kHeader +
             body + kCompleted,
         bom + "-- " + password + "-- " + dump_leads()[1].lines + kSandbox + "-- Warning: w\n-- Warning: c\n-- " +
             lower + "  " + kHeader + body + kCompleted},
        {"blanks before a message", "\n   mariadb-dump: m\n" + body, "\n   -- mariadb-dump: m\n" + body},
        {"a message alone, without a line end", "mysqldump: m", "-- mysqldump: m"},
        {"a short statement without a line end", "SELECT 1", "SELECT 1"},
        {"a partial byte-order mark", "\xEF\xBB" + body, "\xEF\xBB" + body},
    };
    for (const auto& c : cases) {
        // Pieces of 2 split the three-byte byte-order mark, and pieces of 1 split "-- " decisions
        // byte by byte.
        for (size_t piece : {c.text.size() + 1, size_t{1}, size_t{2}, size_t{7}, size_t{4096}}) {
            SCOPED_TRACE(std::string(c.what) + " in pieces of " + std::to_string(piece));
            TDumpLeadComments lead;
            std::string passed;
            // Collects every byte passed on and accepts each hand-over by returning true.
            const auto put = [&passed](const char* data, size_t length) {
                passed.append(data, length);
                return true;
            };
            for (size_t at = 0; at < c.text.size(); at += piece)
                EXPECT_TRUE(lead.Pass(c.text.data() + at, std::min(piece, c.text.size() - at), put));
            // Passes on what is still held back, such as a last line without a line end that may
            // be a message, through the same put.
            EXPECT_TRUE(lead.Finish(put));
            EXPECT_EQ(passed, c.passed);
        }
    }
    // A refused piece ends the passing.
    TDumpLeadComments lead;
    // When put returns false, Pass returns false.
    EXPECT_FALSE(lead.Pass(password.data(), password.size(), [](const char*, size_t) { return false; }));
}

// Faults that show in the reader alone: a gzip header with nothing after it, a
// compressed set member that is not gzip data, a damaged header after the dump, a
// damaged "backup.conf", a cut dump in a whole container; and whole files made
// outside, which pass.
TEST(DumpReader, DamageOnlyTheReaderSees)
{
    TempDir dir;
    const std::string dump = "   " + kSandbox + kHeader + "CREATE TABLE t (v INT);\n" + kCompleted;
    write_gzip(dir.file("whole.sql.gz"), dump);
    // Keeps only the first 10 bytes of the gzip file, which is the fixed gzip header, so nothing
    // follows it.
    writeFile(dir.file("header.sql.gz"), readFile(dir.file("whole.sql.gz")).substr(0, 10));
    write_set(dir.file("whole.bak"), dump, false, "");
    const std::string set = readFile(dir.file("whole.bak"));
    // The end record made a header whose checksum fails.
    std::string tail = set;
    // A TAR archive is made of 512-byte blocks, and this changes the first byte of the last block.
    tail[tail.size() - 512] = 'x';
    writeFile(dir.file("tail.bak"), tail);
    // A compressed set's settings over a member that holds the dump as it stands.
    write_set(dir.file("gz.bak"), dump, true, "");
    const std::string compressed = readFile(dir.file("gz.bak"));
    // The split at 1024 keeps the first two 512-byte blocks of the compressed set, which are the
    // TAR header and the block at 512 where the settings start, as conf_damaged's 512 + at shows.
    writeFile(dir.file("notgz.bak"), compressed.substr(0, 1024) + set.substr(1024));

    // Whole containers around a cut dump: the dump's own text shows it.
    const std::string cutDump = dump.substr(0, dump.size() - 30);
    write_gzip(dir.file("cutdump.sql.gz"), cutDump);
    write_set(dir.file("cutdump.bak"), cutDump, false, "");
    write_set(dir.file("cutdumpgz.bak"), cutDump, true, "");
    write_set(dir.file("cutdumpaes.bak"), cutDump, false, "key");
    const std::string gzip = readFile(dir.file("whole.sql.gz"));
    // A gzip file ends with an 8-byte trailer. Cutting 1 byte damages the trailer, and cutting 20
    // damages the compressed data, yet both are reported as ending inside its data.
    writeFile(dir.file("cut1.sql.gz"), gzip.substr(0, gzip.size() - 1));
    writeFile(dir.file("cut20.sql.gz"), gzip.substr(0, gzip.size() - 20));
    // "backup.conf" damaged under a sound TAR header: the Compress value (at 24 of
    // the settings), the EncryptMode value (88) and the length of the first name (4).
    auto conf_damaged = [&](const std::string& name, const std::string& bytes, size_t at, char value) {
        std::string damaged = bytes;
        damaged[512 + at] = value;
        writeFile(dir.file(name), damaged);
    };
    // A compressed set marked uncompressed: its gzip bytes are read as dump text, and the zero
    // byte at offset 3 is reported.
    conf_damaged("compress0.bak", compressed, 24, 0);
    // A plain set marked compressed: its text is read as gzip data and fails as damaged data.
    conf_damaged("compress1.bak", set, 24, 1);
    conf_damaged("compress2.bak", set, 24, 2);
    // An unencrypted set marked encrypted here, and an encrypted set marked unencrypted at 242.
    // Both are refused as not matching the key.
    conf_damaged("encrypt1.bak", set, 88, 1);
    conf_damaged("namelength.bak", set, 4, 9);
    write_set(dir.file("aes.bak"), dump, false, "key");
    conf_damaged("encrypt0.bak", readFile(dir.file("aes.bak")), 88, 0);
    // Whole files made outside: two gzip members, and the gzip tool's own with a name.
    write_gzip(dir.file("first.gz"), dump.substr(0, dump.size() / 2));
    write_gzip(dir.file("second.gz"), dump.substr(dump.size() / 2));
    // Two gzip members joined into one file. It is expected whole, so the reader must go on after
    // the first member ends.
    writeFile(dir.file("members.sql.gz"), readFile(dir.file("first.gz")) + readFile(dir.file("second.gz")));
    writeFile(dir.file("named.sql"), dump);
    // -N keeps the file's name and time in the gzip header, which the reader must skip, and -k
    // keeps named.sql.
    const RunResult named = run({"gzip", "-9", "-N", "-k", dir.file("named.sql")});
    ASSERT_EQ(named.exitCode, 0) << named.err;

    // says defaults to empty, which find always matches, so cases without it check only the result
    // and the fault kind.
    struct Case {
        const char* file;
        TBackupFormat format;
        TDumpFault fault;
        const char* says = "";
    } cases[] = {
        {"whole.sql.gz", TBackupFormat::Gzip, TDumpFault::kNone},
        {"header.sql.gz", TBackupFormat::Gzip, TDumpFault::kDamaged, "it ends inside its data"},
        {"cut1.sql.gz", TBackupFormat::Gzip, TDumpFault::kDamaged, "cut1.sql.gz: it ends inside its data"},
        {"cut20.sql.gz", TBackupFormat::Gzip, TDumpFault::kDamaged, "cut20.sql.gz: it ends inside its data"},
        {"members.sql.gz", TBackupFormat::Gzip, TDumpFault::kNone},
        {"named.sql.gz", TBackupFormat::Gzip, TDumpFault::kNone},
        {"whole.bak", TBackupFormat::Set, TDumpFault::kNone},
        {"aes.bak", TBackupFormat::Set, TDumpFault::kNone},
        {"tail.bak", TBackupFormat::Set, TDumpFault::kDamaged},
        {"notgz.bak", TBackupFormat::Set, TDumpFault::kDamaged},
        {"gone.bak", TBackupFormat::Set, TDumpFault::kNotOpened},
        {"cutdump.sql.gz", TBackupFormat::Gzip, TDumpFault::kDamaged, "Dump completed"},
        {"cutdump.bak", TBackupFormat::Set, TDumpFault::kDamaged, "Dump completed"},
        {"cutdumpgz.bak", TBackupFormat::Set, TDumpFault::kDamaged, "Dump completed"},
        {"cutdumpaes.bak", TBackupFormat::Set, TDumpFault::kDamaged, "Dump completed"},
        {"compress0.bak", TBackupFormat::Set, TDumpFault::kDamaged, "a zero byte at offset 3,"},
        {"compress1.bak", TBackupFormat::Set, TDumpFault::kDamaged, "Damaged data in backup"},
        {"compress2.bak", TBackupFormat::Set, TDumpFault::kDamaged, "backup.conf: Compress is out of its range"},
        {"encrypt1.bak", TBackupFormat::Set, TDumpFault::kDamaged, "backup.conf: EncryptMode does not match its key"},
        {"encrypt0.bak", TBackupFormat::Set, TDumpFault::kDamaged, "backup.conf: EncryptMode does not match its key"},
        {"namelength.bak", TBackupFormat::Set, TDumpFault::kDamaged, "backup.conf: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Every case is given the password "key". Only the encrypted sets were written with it.
        TDumpReader reader(dir.file(c.file), c.format, "key");
        // prove_dump_whole returns true only for the cases expected to be free of faults.
        EXPECT_EQ(prove_dump_whole(reader, nullptr), c.fault == TDumpFault::kNone) << reader.FaultText();
        EXPECT_EQ(reader.Fault(), c.fault) << reader.FaultText();
        EXPECT_NE(reader.FaultText().find(c.says), std::string::npos) << reader.FaultText();
    }
    TDumpReader whole(dir.file("whole.bak"), TBackupFormat::Set, "");
    std::string read;
    char buffer[4096];
    // Read returns a positive count until the data runs out. A whole plain set reads back the dump
    // byte for byte.
    for (int64_t n; (n = whole.Read(buffer, sizeof buffer)) > 0;) read.append(buffer, static_cast<size_t>(n));
    EXPECT_EQ(read, dump);
}

// "backup.conf" as other writers make it opens its set as ours does; only what
// decides how the member is read, and cannot be read so, refuses it.
TEST(DumpReader, SettingsOtherWritersMakeReadTheirSet)
{
    TempDir dir;
    const std::string dump = "   " + kSandbox + kHeader + "CREATE TABLE t (v INT);\n" + kCompleted;
    // All four sets: plain or gzip, with no password or with "key".
    for (const bool compress : {false, true})
        for (const std::string password : {"", "key"}) {
            const std::string file = dir.file("set.bak");
            write_set(file, dump, compress, password);
            const std::string set = readFile(file);
            // Puts the given records in place of the set's settings with with_settings, reads the
            // member, and returns FaultText, which is empty when reading went without fault.
            auto read = [&](const std::vector<ConfRecord>& records, std::string& text) {
                writeFile(file, with_settings(set, records));
                // The password has two lines, "wrong" and "key". Sets made with "key" are still
                // expected to read whole, so the reader must get past the first line.
                TDumpReader reader(file, TBackupFormat::Set, "wrong\nkey");
                char buffer[4096];
                for (int64_t n; (n = reader.Read(buffer, sizeof buffer)) > 0;)
                    text.append(buffer, static_cast<size_t>(n));
                return reader.FaultText();
            };
            for (const ConfVariant& v : conf_variants()) {
                const std::vector<ConfRecord> records = v.settings(compress, password);
                // A variant with no records for this mix of compression and password is skipped.
                if (records.empty()) continue;
                SCOPED_TRACE(std::string(v.name) + (compress ? " gzip" : "") + (password.empty() ? "" : " aes"));
                std::string text;
                EXPECT_EQ(read(records, text), "");
                EXPECT_TRUE(text == dump);
            }
            // record indexes the setting to change in writer_settings' order: 0 for Compress, 2
            // for EncryptMode and 4 for Password, as the names show.
            const struct {
                const char* what;
                size_t record;
                std::string value;
                const char* says;
            } refused[] = {
                {"Compress 2", 0, conf_int(2), "Compress is out of its range"},
                {"EncryptMode 7", 2, conf_int(7), "EncryptMode is out of its range"},
                {"EncryptMode flipped", 2, conf_int(password.empty()), "EncryptMode does not match its key"},
                {"Password no digest", 4, "secret", password.empty() ? "" : "Password is not a digest"},
            };
            for (const auto& r : refused) {
                SCOPED_TRACE(std::string(r.what) + (compress ? " gzip" : "") + (password.empty() ? "" : " aes"));
                auto records = writer_settings(compress, password);
                records[r.record].value = r.value;
                std::string text;
                const std::string fault = read(records, text);
                // An empty says means the change must not be refused. Here that is a Password that
                // is no digest in an unencrypted set.
                if (*r.says == '\0') {
                    EXPECT_EQ(fault, "") << "an unencrypted set needs no digest";
                    EXPECT_TRUE(text == dump);
                } else {
                    EXPECT_NE(fault.find(std::string("backup.conf: ") + r.says), std::string::npos) << fault;
                }
            }
        }
}

// A plain dump read from a pipe shows its end only when the pipe ends: a cut one is
// refused there, a blank one too, and a whole one reads as it was written.
TEST(DumpReader, APipeShowsItsEndWhenItEnds)
{
    TempDir dir;
    // 100000 dashes make the text larger than the 64 KiB a Linux pipe holds by default, so writer
    // and reader must take turns. The line is a comment, so it counts as dump text.
    const std::string dump = "   " + kSandbox + kHeader + std::string(100000, '-') + "\n" + kCompleted;
    const struct {
        const char* what;
        std::string text;
        TDumpFault fault;
    } cases[] = {
        {"whole", dump, TDumpFault::kNone},
        {"cut", dump.substr(0, dump.size() - 60), TDumpFault::kDamaged},
        {"blank", std::string(5000, ' '), TDumpFault::kDamaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string fifo = dir.file(std::string(c.what) + ".sql");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // Opening a FIFO for writing blocks until the other end is opened for reading, so the
        // writer runs on its own thread while the reader below opens it.
        std::thread writer([&] {
            const int fd = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
            // write may take less than asked, so the loop goes on from where it stopped. It stops
            // on an error or a zero return.
            for (size_t at = 0; fd >= 0 && at < c.text.size();) {
                const ssize_t n = write(fd, c.text.data() + at, c.text.size() - at);
                if (n <= 0) break;
                at += static_cast<size_t>(n);
            }
            // Closing the write end is what ends the pipe. Only then can the reader see the end
            // and judge whether the dump is whole.
            if (fd >= 0) close(fd);
        });
        TDumpReader reader(fifo, TBackupFormat::Plain, "");
        std::string read;
        char buffer[65536];
        for (int64_t n; (n = reader.Read(buffer, sizeof buffer)) > 0;) read.append(buffer, static_cast<size_t>(n));
        // Joined only after the reader has seen the end, which comes only after the writer has
        // closed.
        writer.join();
        EXPECT_EQ(reader.Fault(), c.fault) << reader.FaultText();
        if (c.fault == TDumpFault::kNone) {
            EXPECT_TRUE(read == c.text);
        }
    }
}

}  // namespace
