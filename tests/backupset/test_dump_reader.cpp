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

const std::string kSandbox = "/*M!999999\\- enable the sandbox mode */ \n";
const std::string kHeader = "-- MariaDB dump 10.19  Distrib 10.11.19-MariaDB, for debian-linux-gnu (x86_64)\n--\n";
const std::string kCompleted = "\n-- Dump completed on 2026-12-13 19:58:36\n";

TEST(DumpText, KindAndEndOfTheShapesADumpTakes)
{
    const std::string body = "CREATE TABLE t (v INT);\nINSERT INTO t VALUES (1);\n";
    const std::string xml = "<?xml version=\"1.0\"?>\n<mysqldump xmlns:xsi=\"x\">\n<database name=\"d\">\n";
    struct Case {
        const char* what;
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TDumpKind kind = dump_kind_of(c.text.substr(0, 4096));
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(dump_end_fault(kind, c.text.substr(c.text.size() > 256 ? c.text.size() - 256 : 0)).empty(), c.whole);
    }
    const std::string zero("a\0b", 3);
    EXPECT_EQ(dump_zero_byte(TDumpKind::kSqlWithHeader, zero.data(), zero.size()), 1u);
    EXPECT_EQ(dump_zero_byte(TDumpKind::kXml, zero.data(), zero.size()), std::string::npos) << "a blob in XML";
}

// Faults that show in the reader alone: a gzip header with nothing after it, a
// compressed set member that is not gzip data, a damaged header after the dump.
TEST(DumpReader, DamageOnlyTheReaderSees)
{
    TempDir dir;
    const std::string dump = "   " + kSandbox + kHeader + "CREATE TABLE t (v INT);\n" + kCompleted;
    write_gzip(dir.file("whole.sql.gz"), dump);
    writeFile(dir.file("header.sql.gz"), readFile(dir.file("whole.sql.gz")).substr(0, 10));
    write_set(dir.file("whole.bak"), dump, false, "");
    const std::string set = readFile(dir.file("whole.bak"));
    // The end record made a header whose checksum fails.
    std::string tail = set;
    tail[tail.size() - 512] = 'x';
    writeFile(dir.file("tail.bak"), tail);
    // A compressed set's settings over a member that holds the dump as it stands.
    write_set(dir.file("gz.bak"), dump, true, "");
    const std::string compressed = readFile(dir.file("gz.bak"));
    writeFile(dir.file("notgz.bak"), compressed.substr(0, 1024) + set.substr(1024));

    struct Case {
        const char* file;
        TBackupFormat format;
        TDumpFault fault;
    } cases[] = {
        {"whole.sql.gz", TBackupFormat::Gzip, TDumpFault::kNone},
        {"header.sql.gz", TBackupFormat::Gzip, TDumpFault::kDamaged},
        {"whole.bak", TBackupFormat::Set, TDumpFault::kNone},
        {"tail.bak", TBackupFormat::Set, TDumpFault::kDamaged},
        {"notgz.bak", TBackupFormat::Set, TDumpFault::kDamaged},
        {"gone.bak", TBackupFormat::Set, TDumpFault::kNotOpened},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TDumpReader reader(dir.file(c.file), c.format, "");
        EXPECT_EQ(prove_dump_whole(reader, nullptr), c.fault == TDumpFault::kNone) << reader.FaultText();
        EXPECT_EQ(reader.Fault(), c.fault) << reader.FaultText();
    }
    TDumpReader whole(dir.file("whole.bak"), TBackupFormat::Set, "");
    std::string read;
    char buffer[4096];
    for (int64_t n; (n = whole.Read(buffer, sizeof buffer)) > 0;) read.append(buffer, static_cast<size_t>(n));
    EXPECT_EQ(read, dump);
}

// A plain dump read from a pipe shows its end only when the pipe ends: a cut one is
// refused there, a blank one too, and a whole one reads as it was written.
TEST(DumpReader, APipeShowsItsEndWhenItEnds)
{
    TempDir dir;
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
        std::thread writer([&] {
            const int fd = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
            for (size_t at = 0; fd >= 0 && at < c.text.size();) {
                const ssize_t n = write(fd, c.text.data() + at, c.text.size() - at);
                if (n <= 0) break;
                at += static_cast<size_t>(n);
            }
            if (fd >= 0) close(fd);
        });
        TDumpReader reader(fifo, TBackupFormat::Plain, "");
        std::string read;
        char buffer[65536];
        for (int64_t n; (n = reader.Read(buffer, sizeof buffer)) > 0;) read.append(buffer, static_cast<size_t>(n));
        writer.join();
        EXPECT_EQ(reader.Fault(), c.fault) << reader.FaultText();
        if (c.fault == TDumpFault::kNone) {
            EXPECT_TRUE(read == c.text);
        }
    }
}

}  // namespace
