// The restore engine against the fixture server, the real mysqldump and mysql, and
// backups written through our own backup set, gzip layer and archive helpers.
#include <gtest/gtest.h>

#include <functional>
#include <sys/inotify.h>
#include <unistd.h>

#include "agent/restore_readers.h"
#include "locked_stop.h"
#include "restore_job_fixture.h"
#include "support/backup_files.h"

using namespace halvora::test;

namespace {

// How often a file is opened while this lives, as the kernel tells it.
class FileOpens {
public:
    // A nonblocking inotify descriptor, so count() drains the events that are queued and returns
    // as soon as none are left.
    explicit FileOpens(const std::string& path) : fd_(inotify_init1(IN_NONBLOCK))
    {
        // With the closes between them, which the kernel would otherwise merge.
        EXPECT_GE(inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_CLOSE), 0);
    }
    // The descriptor belongs to this object alone, which is why copying is deleted: two copies
    // would close it twice.
    ~FileOpens() { close(fd_); }
    FileOpens(const FileOpens&) = delete;
    FileOpens& operator=(const FileOpens&) = delete;

    // Adds the open events read since the last call to a running total, so calling it again counts
    // no open twice; close events are read and skipped. Each record is an inotify_event followed
    // by len bytes of name, which is the step between records.
    int count()
    {
        // Aligned for inotify_event so that the casts read whole event records out of the buffer.
        alignas(inotify_event) char buffer[4096];
        ssize_t n;
        while ((n = read(fd_, buffer, sizeof buffer)) > 0)
            for (char* at = buffer; at < buffer + n;
                 at += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(at)->len)
                if (reinterpret_cast<inotify_event*>(at)->mask & IN_OPEN) ++count_;
        return count_;
    }

private:
    // The inotify descriptor made in the constructor and closed in the destructor.
    int fd_;
    // Total of open events seen over all calls to count().
    int count_ = 0;
};

// What waits in the tool's error pipe is taken into its handle, so the close finds
// it still: the start of the echoed statement and the tool's closing message.
TEST(RestoreReaders, ToolErrorsAreKeptForTheClose)
{
    // The pipe's read end becomes the handle's error descriptor; the test writes into the other
    // end as the tool would.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    TCOMMAND_HANDLE tool;
    tool.error_fd = fds[0];
    TJobContext log;
    // An empty pipe yields an empty string and logs nothing, as the check of the log further down
    // confirms.
    EXPECT_EQ(peek_tool_errors(&log, &tool), "") << "nothing waiting is not a failure";
    // 3000 bytes of x push the echoed statement past 1024 bytes, so the text shown must be cut.
    const std::string statement = "--------------\nINSERT INTO t VALUES (1,'" + std::string(3000, 'x') + "')\n";
    const std::string closing = "ERROR 1062 (23000) at line 1: Duplicate entry '1' for key 'PRIMARY'\n";
    const std::string text = statement + "--------------\n\n" + closing;
    ASSERT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    // Worked out: the first 1024 bytes of the text, then a line of "...", then the closing message
    // whole; the middle of the long statement is dropped, the tool's last line kept.
    const std::string shown = text.substr(0, 1024) + "\n...\n" + closing;
    EXPECT_EQ(peek_tool_errors(&log, &tool), shown);
    // The second peek finds the same text, so the first peek moved the bytes out of the pipe into
    // the handle instead of discarding them.
    EXPECT_EQ(peek_tool_errors(&log, &tool), shown) << "what was taken is kept";
    close(fds[1]);
    // With the writer closed, the final read returns what the handle already holds.
    EXPECT_EQ(read_tool_errors(&tool), shown);
    EXPECT_TRUE(log.lines.empty());
    close(fds[0]);
    // A handle whose error descriptor was never set returns "" and logs exactly one failure line.
    TCOMMAND_HANDLE without;
    EXPECT_EQ(peek_tool_errors(&log, &without), "");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("Failed to get errmsg , error="), std::string::npos);
}

// Every form from backup_forms plus two zips made by an outside tool, each restored into a fresh
// target and compared by checksum with the source.
TEST_F(RestoreJob, EveryOutputFormRestoresTheSameTables)
{
    const std::string dump = dump_of("shop");
    const std::string source = checksums("shop");
    std::vector<BackupForm> cases = backup_forms(dump);
    // Zip archives encrypted elsewhere: the candidates are tried as for 7z.
    cases.push_back({"crypto.sql.zip", TBackupFormat::Zip,
                     [=](const std::string& p) { writeToolZip(p, dump, "key", "ZipCrypto"); }});
    cases.push_back(
        {"aes.sql.zip", TBackupFormat::Zip, [=](const std::string& p) { writeToolZip(p, dump, "key", "AES256"); }});
    for (const BackupForm& c : cases) {
        const std::string path = dir_.file(c.name);
        c.write(path);
        const int id = add_backup("shop", path, c.format, "2024-01-01 00:00:00");
        const std::string target = targets_.add("restored");
        // The right password is the second candidate.
        EXPECT_EQ(run_job({item_for("shop", target, id)}, "wrong\r\nkey\r\n"), JOB_STATE_SUCCEEDED) << c.name << "\n"
                                                                                                    << all_lines();
        EXPECT_EQ(checksums(target), source) << c.name;
        EXPECT_TRUE(logged(0, "Restore ends.")) << c.name;
        // The dump of shop carries triggers; a non-empty SHOW TRIGGERS shows they survived the
        // restore.
        EXPECT_EQ(mysqlExec("SHOW TRIGGERS", target).out.empty(), false) << c.name;
    }
}

// A wrong 7z password now and then decrypts into what the decoder takes for stored
// data. This archive (7z a -pkey) does so with "wrong59": its output must never
// reach the tool, and the right password after it restores.
TEST_F(RestoreJob, AWrongArchivePasswordNeverFeedsTheTool)
{
    // The fixture is copied into the temporary folder, so the watch counts opens of this copy
    // only.
    const std::string path = dir_.file("restore_key.sql.7z");
    writeFile(path, readFile(std::string(HALVORA_SOURCE_DIR) + "/tests/fixtures/restore_key.sql.7z"));
    const int id = add_backup("kept", path, TBackupFormat::SevenZip, "2024-01-01 00:00:00");
    for (int overwrite : {0, 1}) {
        const std::string target = targets_.add("keyed");
        // Made inside the loop so that each run's count starts from zero.
        FileOpens opens(path);
        EXPECT_EQ(run_job({item_for("kept", target, id, overwrite)}, "wrong59\r\nkey\r\n"), JOB_STATE_SUCCEEDED)
            << all_lines();
        EXPECT_EQ(mysqlExec("SELECT id FROM kept ORDER BY id", target).out, "1\n2\n") << overwrite;
        // Each candidate tried once before the restore, then the restore with the
        // one that passed: a large archive is not read through once more.
        EXPECT_EQ(opens.count(), 3) << overwrite;
    }
}

// With one candidate and no overwrite the archive streams straight into the tool.
TEST_F(RestoreJob, AZipEncryptedElsewhereRestoresWithItsOnePassword)
{
    const std::string dump = dump_of("shop");
    const std::string source = checksums("shop");
    // Both zip encryption methods, each restored with and without overwrite, with only the right
    // password listed.
    for (const std::string method : {"ZipCrypto", "AES256"}) {
        const std::string path = dir_.file(method + ".sql.zip");
        writeToolZip(path, dump, "key", method);
        const int id = add_backup("shop", path, TBackupFormat::Zip, "2024-01-01 00:00:00");
        for (int overwrite : {0, 1}) {
            const std::string target = targets_.add("zipped");
            EXPECT_EQ(run_job({item_for("shop", target, id, overwrite)}, "key"), JOB_STATE_SUCCEEDED)
                << method << " " << overwrite << "\n"
                << all_lines();
            EXPECT_EQ(checksums(target), source) << method << " " << overwrite;
        }
    }
}

TEST_F(RestoreJob, NewestSuccessfulSqlBackupByCreationTimeOrTheChosenId)
{
    // Each backup creates t with its own value, so SELECT v tells which backup was restored.
    auto backup_with = [&](const std::string& name, int value) {
        const std::string path = dir_.file(name);
        writeFile(path, "CREATE TABLE t (v INT);\nINSERT INTO t VALUES (" + std::to_string(value) + ");\n");
        return path;
    };
    // Inserted first, so the lowest id, but the newest time.
    const int newest = add_backup("pick", backup_with("newest.sql", 3), TBackupFormat::Plain, "2024-05-01 10:00:00");
    const int older = add_backup("pick", backup_with("older.sql", 2), TBackupFormat::Plain, "2024-04-01 10:00:00");
    // The extra argument 0 records this backup as failed; the id 0 case must pass it by even
    // though it is the newest.
    const int failed = add_backup("pick", backup_with("failed.sql", 4), TBackupFormat::Plain, "2024-06-01 10:00:00", 0);
    // These two rows, and the one for database "other", are all newer than the chosen one, yet
    // none is picked for id 0.
    add_backup("pick", backup_with("xml.sql", 5), TBackupFormat::Plain, "2024-06-02 10:00:00", 1, 1);
    add_backup("pick", backup_with("table.sql", 6), TBackupFormat::Plain, "2024-06-03 10:00:00", 1, 0, "t");
    add_backup("other", backup_with("other.sql", 7), TBackupFormat::Plain, "2024-06-04 10:00:00");
    (void)older;

    // An id of 0 asks the job to pick the backup itself; any other id names one row.
    const struct {
        int id;
        const char* value;
    } cases[] = {
        {0, "3\n"},       // the newest successful SQL backup of the database
        {older, "2\n"},   // a chosen id is used as recorded
        {failed, "4\n"},  // even when it was recorded as failed
    };
    for (const auto& c : cases) {
        const std::string target = targets_.add("pick");
        EXPECT_EQ(run_job({item_for("pick", target, c.id)}), JOB_STATE_SUCCEEDED) << all_lines();
        EXPECT_EQ(mysqlExec("SELECT v FROM t", target).out, c.value) << c.id;
    }
    DB_RESTORE_DATA item;
    item.servername = "SRV";  // server names compare without case
    item.dbname = "pick";
    int32_t id = 0;
    // Both start at values the call must overwrite: 0, and Zip where the answer is Plain.
    TBackupFormat format = TBackupFormat::Zip;
    // The path of newest.sql, the row inserted first and so with the lowest id: the choice goes by
    // creation time.
    EXPECT_EQ(find_latest_backup(item, id, format), dir_.file("newest.sql"));
    EXPECT_EQ(id, newest);
    EXPECT_EQ(format, TBackupFormat::Plain);
}

// Every failure fails its item with the reader's lines, and a target is never
// dropped for a backup that cannot be read.
TEST_F(RestoreJob, UnreadableBackupsNeverCostTheTarget)
{
    const std::string dump = dump_of("shop");
    const std::string wrong_key = dir_.file("aes.bak");
    // A compressed set under the password "right", later restored with "wrong" as its only
    // candidate.
    write_set(wrong_key, dump, true, "right");
    const std::string cut = dir_.file("cut.sql.gz");
    write_gzip(cut, dump);
    const std::string gz = readFile(cut);
    // The gzip file is cut to half its bytes, so its stream ends inside the data.
    writeFile(cut, gz.substr(0, gz.size() / 2));
    const std::string cut_set = dir_.file("cut.bak");
    write_set(cut_set, dump, true, "");
    const std::string set_bytes = readFile(cut_set);
    writeFile(cut_set, set_bytes.substr(0, set_bytes.size() / 2));
    const std::string archive = dir_.file("key.sql.7z");
    // An unencrypted-name 7z archive under "right", tried with a wrong password and with none.
    write_archive(archive, dump, false, "right");
    // A wrong ZipCrypto password passes its check byte once in 256: AES is asked for
    // the wrong password, so the line is always the one of an archive that did not open.
    const std::string zip = dir_.file("key.sql.zip");
    writeToolZip(zip, dump, "right", "AES256");
    const std::string crypto = dir_.file("crypto.sql.zip");
    writeToolZip(crypto, dump, "right", "ZipCrypto");

    struct Case {
        std::string file;
        TBackupFormat format;
        std::string passwords;
        int level;
        std::string line;
    };
    // gone.bak and gone.sql are never written; their expected line is empty, so only the failure
    // and the kept table are checked for them.
    const std::vector<Case> cases = {
        {wrong_key, TBackupFormat::Set, "wrong", 2, "Failed to open backup : aes.bak , error=Incorrect password"},
        {dir_.file("gone.bak"), TBackupFormat::Set, "", 2, ""},
        {dir_.file("gone.sql"), TBackupFormat::Plain, "", 2, ""},
        {archive, TBackupFormat::SevenZip, "wrong", 2, "Failed to open backup : key.sql.7z"},
        {archive, TBackupFormat::SevenZip, "", 2, "Failed to open backup : key.sql.7z"},
        {zip, TBackupFormat::Zip, "wrong", 2, "Failed to open backup : key.sql.zip"},
        {crypto, TBackupFormat::Zip, "", 2, "Failed to open backup : crypto.sql.zip"},
    };
    for (const Case& c : cases) {
        const std::string target = targets_.add("kept");
        // Each target gets its own table precious before the run; after the failure it must still
        // be the only table.
        mysqlExec("CREATE DATABASE " + quoted(target) + "; CREATE TABLE " + quoted(target) + ".precious (id INT)");
        const int id = add_backup("shop", c.file, c.format, "2024-01-01 00:00:00");
        EXPECT_EQ(run_job({item_for("shop", target, id)}, c.passwords), JOB_STATE_FAILED) << c.file;
        if (!c.line.empty()) {
            EXPECT_TRUE(logged(c.level, c.line)) << all_lines();
        }
        EXPECT_EQ(mysqlExec("SHOW TABLES", target).out, "precious\n") << c.file << "\n" << all_lines();
        // The refusal is the one failure: no tool is started for the item.
        EXPECT_TRUE(logged(0, "Backup refused , the target was left untouched.")) << all_lines();
        // No restore process is started for an item whose backup was refused.
        EXPECT_FALSE(logged(2, "Failed to create restore process.")) << all_lines();
    }

    // Without overwrite nothing is dropped, but the dump's own statements replace the
    // tables it names: a backup cut short must fail before its first table is replaced.
    const std::string first_table = [&] {
        // 14 is the length of "CREATE TABLE `", so at points at the first letter of the name and
        // the substring runs up to its closing backquote.
        const size_t at = dump.find("CREATE TABLE `") + 14;
        return dump.substr(at, dump.find('`', at) - at);
    }();
    const std::string cut_7z = dir_.file("cut.sql.7z");
    write_archive(cut_7z, dump, false, "");
    const std::string archive_bytes = readFile(cut_7z);
    // An unencrypted 7z cut to half its size.
    writeFile(cut_7z, archive_bytes.substr(0, archive_bytes.size() / 2));
    // The 7z case looks only for "backup", a word that both the open failure and the read failure
    // lines contain.
    const struct {
        std::string file;
        TBackupFormat format;
        const char* line;
    } cut_cases[] = {
        {cut, TBackupFormat::Gzip, "restore_with_raw_gz_backup:Failed to read gz backup , error="},
        {cut_set, TBackupFormat::Set, "restore_with_velmar_backup:Failed to read backup , error="},
        {cut_7z, TBackupFormat::SevenZip, "backup"},
    };
    for (const auto& c : cut_cases) {
        SCOPED_TRACE(c.file);
        const std::string target = targets_.add("cut");
        // The target holds a table with the name of the dump's first table and a row of its own; a
        // restore that reached that CREATE would replace it.
        ASSERT_EQ(mysqlExec("CREATE DATABASE " + quoted(target) + "; CREATE TABLE " + quoted(target) + "." +
                            quoted(first_table) + " (own INT); INSERT INTO " + quoted(target) + "." +
                            quoted(first_table) + " VALUES (7)")
                      .exitCode,
                  0);
        const int id = add_backup("shop", c.file, c.format, "2024-01-01 00:00:00");
        // Overwrite off: nothing is dropped, so only the dump's own statements could harm the
        // table.
        EXPECT_EQ(run_job({item_for("shop", target, id, 0)}), JOB_STATE_FAILED);
        bool read_line = false;
        for (const auto& line : log_->lines) read_line |= line.find(c.line) != std::string::npos;
        EXPECT_TRUE(read_line) << all_lines();
        // The own column still holding 7 shows the table was never replaced.
        EXPECT_EQ(mysqlExec("SELECT own FROM " + quoted(first_table), target).out, "7\n") << all_lines();
        EXPECT_FALSE(logged(0, "Restore ends.")) << "no byte reached the target";
    }
}

// An archive that fails says why in the archive library's words: one that does not
// open (cut short, or random bytes), and one whose data is damaged, which is no
// matter of a password when the archive is not encrypted, whatever the job lists.
TEST_F(RestoreJob, AnArchiveThatFailsSaysWhy)
{
    const std::string dump = dump_of("shop");
    // Writes an unencrypted archive of the dump, then rewrites the file through the given damage.
    auto damaged = [&](const std::string& name, bool zip, const std::function<std::string(std::string)>& damage) {
        const std::string path = dir_.file(name);
        write_archive(path, dump, zip, "");
        writeFile(path, damage(readFile(path)));
        return path;
    };
    auto cut_half = [](std::string bytes) { return bytes.substr(0, bytes.size() / 2); };
    auto random = [](std::string bytes) { return backup_damages()[1].damage(bytes); };
    // Inverts 64 bytes from the middle on; the file needs at least 128 bytes. The start stays
    // whole, so the archive opens and the fault shows only when the data is read.
    auto flip_middle = [](std::string bytes) {
        for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 64; ++i) bytes[i] = static_cast<char>(~bytes[i]);
        return bytes;
    };
    // The second case reuses the cut 7z from the first with no password listed; the flipped cases
    // pin only the file name, not the library's words.
    const struct {
        std::string file;
        TBackupFormat format;
        std::string passwords;
        std::vector<std::string> says;  // all in one error line
    } cases[] = {
        {damaged("cut.sql.7z", false, cut_half),
         TBackupFormat::SevenZip,
         "key",
         {"Failed to open backup : cut.sql.7z , error=", "as archive"}},
        {dir_.file("cut.sql.7z"),
         TBackupFormat::SevenZip,
         "",
         {"Failed to open backup : cut.sql.7z , error=", "as archive"}},
        {damaged("random.sql.7z", false, random),
         TBackupFormat::SevenZip,
         "key",
         {"Failed to open backup : random.sql.7z , error=", "as archive"}},
        {damaged("random.sql.zip", true, random),
         TBackupFormat::Zip,
         "",
         {"Failed to open backup : random.sql.zip , error=", "as archive"}},
        {damaged("flipped.sql.7z", false, flip_middle), TBackupFormat::SevenZip, "key", {"flipped.sql.7z"}},
        {damaged("flipped.sql.zip", true, flip_middle), TBackupFormat::Zip, "key", {"flipped.sql.zip"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file + " with \"" + c.passwords + "\"");
        const std::string target = targets_.add("why");
        const int id = add_backup("shop", c.file, c.format, "2024-01-01 00:00:00");
        EXPECT_EQ(run_job({item_for("shop", target, id)}, c.passwords), JOB_STATE_FAILED) << all_lines();
        bool told = false;
        for (const std::string& line : log_->lines) {
            // A line counts only if it starts with "2 ", an error line, and holds every expected
            // piece.
            bool all = line.rfind("2 ", 0) == 0;
            for (const std::string& text : c.says) all = all && line.find(text) != std::string::npos;
            told |= all;
            // None of these archives is encrypted, so no line may speak of encryption or a wrong
            // password even though "key" is listed.
            EXPECT_EQ(line.find("encrypted"), std::string::npos) << all_lines();
            EXPECT_EQ(line.find("Wrong password"), std::string::npos) << all_lines();
        }
        EXPECT_TRUE(told) << all_lines();
    }
}

// With overwrite the target is dropped before the restore: a backup damaged past
// its beginning must fail before that, and the target keeps what it had.
TEST_F(RestoreJob, OverwriteReadsTheWholeBackupBeforeTheDrop)
{
    const std::string dump = dump_of("shop");
    auto damaged = [&](const std::string& name, const std::function<void(const std::string&)>& write,
                       const std::function<std::string(std::string)>& damage) {
        const std::string path = dir_.file(name);
        write(path);
        writeFile(path, damage(readFile(path)));
        return path;
    };
    auto cut_half = [](std::string bytes) { return bytes.substr(0, bytes.size() / 2); };
    auto flip_middle = [](std::string bytes) {
        for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 64; ++i) bytes[i] = static_cast<char>(~bytes[i]);
        return bytes;
    };
    // Gzip's last four bytes hold the uncompressed length, low byte first; bumping its lowest byte
    // leaves the data intact but makes the trailer disagree.
    auto wrong_length = [](std::string bytes) {
        bytes[bytes.size() - 4] = static_cast<char>(bytes[bytes.size() - 4] + 1);
        return bytes;
    };
    auto gzip = [&](const std::string& p) { write_gzip(p, dump); };
    // Captures compress by value, since the returned writer outlives this call, and the dump by
    // reference.
    auto set_of = [&](bool compress) {
        return [&, compress](const std::string& p) { write_set(p, dump, compress, ""); };
    };
    const struct {
        std::string file;
        TBackupFormat format;
        const char* line;
    } cases[] = {
        {damaged("cut.sql.gz", gzip, cut_half), TBackupFormat::Gzip,
         "restore_with_raw_gz_backup:Failed to read gz backup , error="},
        {damaged("flipped.sql.gz", gzip, flip_middle), TBackupFormat::Gzip,
         "restore_with_raw_gz_backup:Failed to read gz backup , error="},
        {damaged("length.sql.gz", gzip, wrong_length), TBackupFormat::Gzip,
         "restore_with_raw_gz_backup:Failed to read gz backup , error="},
        {damaged("cut.bak", set_of(false), cut_half), TBackupFormat::Set,
         "restore_with_velmar_backup:Failed to read backup , error="},
        {damaged("flipped.bak", set_of(true), flip_middle), TBackupFormat::Set,
         "restore_with_velmar_backup:Failed to read backup , error="},
        {damaged(
             "flipped.sql.7z", [&](const std::string& p) { write_archive(p, dump, false, ""); }, flip_middle),
         TBackupFormat::SevenZip, "resotre_with_7z_or_zip_backup:Failed to read backup , error="},
        {damaged(
             "flipped.sql.zip", [&](const std::string& p) { write_archive(p, dump, true, ""); }, flip_middle),
         TBackupFormat::Zip, "resotre_with_7z_or_zip_backup:Failed to read backup , error="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string target = targets_.add("whole");
        ASSERT_EQ(mysqlExec("CREATE DATABASE " + quoted(target) + "; USE " + quoted(target) +
                            "; CREATE TABLE precious (id INT PRIMARY KEY, v VARCHAR(20));"
                            " INSERT INTO precious VALUES (1, 'kept'), (2, 'also kept');")
                      .exitCode,
                  0);
        // Checksum of the target's own table before the run, compared after the failure.
        const std::string before = checksums(target, "precious");
        const int id = add_backup("shop", c.file, c.format, "2024-01-01 00:00:00");
        // Run with the default overwrite, which drops the target before the restore; the damage
        // must be found first.
        EXPECT_EQ(run_job({item_for("shop", target, id)}), JOB_STATE_FAILED) << all_lines();
        bool read_line = false;
        for (const auto& line : log_->lines) read_line |= line.find(c.line) != std::string::npos;
        EXPECT_TRUE(read_line) << all_lines();
        // The table is unchanged and, by the next check, still the only one, so the drop never
        // ran.
        EXPECT_EQ(checksums(target, "precious"), before);
        EXPECT_EQ(mysqlExec("SHOW TABLES", target).out, "precious\n");
        EXPECT_FALSE(logged(0, "Restore ends.")) << "no byte reached the target";
    }
}

// A stop ends the read ahead of a drop: damage in the middle of these backups shows
// only to a read that went on after it. Nothing is dropped, nothing failed.
TEST_F(RestoreJob, AStopEndsTheReadAheadQuietlyAndDropsNothing)
{
    const std::string dump = dump_of("shop");
    auto flipped = [&](const std::string& name, const std::function<void(const std::string&)>& write) {
        const std::string path = dir_.file(name);
        write(path);
        std::string bytes = readFile(path);
        for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 64; ++i) bytes[i] = static_cast<char>(~bytes[i]);
        writeFile(path, bytes);
        return path;
    };
    const struct {
        std::string file;
        TBackupFormat format;
    } cases[] = {
        {flipped("flipped.sql.gz", [&](const std::string& p) { write_gzip(p, dump); }), TBackupFormat::Gzip},
        {flipped("flipped.bak", [&](const std::string& p) { write_set(p, dump, true, ""); }), TBackupFormat::Set},
        {flipped("flipped.sql.7z", [&](const std::string& p) { write_archive(p, dump, false, ""); }),
         TBackupFormat::SevenZip},
        {flipped("flipped.sql.zip", [&](const std::string& p) { write_archive(p, dump, true, ""); }),
         TBackupFormat::Zip},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string target = targets_.add("stopped");
        ASSERT_EQ(mysqlExec("CREATE DATABASE " + quoted(target) + "; CREATE TABLE " + quoted(target) +
                            ".precious (id INT); INSERT INTO " + quoted(target) + ".precious VALUES (1);")
                      .exitCode,
                  0);
        const int id = add_backup("shop", c.file, c.format, "2024-01-01 00:00:00");
        // The hook sees each logged line and requests the stop as the read ahead announces itself
        // with "Checking backup file ".
        EXPECT_EQ(run_job_text(restore_xml_text({item_for("shop", target, id)}), "",
                               [](TJobContext& log, const std::string& line) {
                                   if (line.find("Checking backup file ") != std::string::npos) log.request_stop();
                               }),
                  JOB_STATE_CANCELED);
        // No line says Failed: the stop came before the read reached the flipped bytes.
        for (const auto& line : log_->lines) EXPECT_EQ(line.find("Failed"), std::string::npos) << all_lines();
        EXPECT_FALSE(logged(0, "OK")) << "nothing was prepared\n" << all_lines();
        // The target's row is still there, so nothing was dropped.
        EXPECT_EQ(mysqlExec("SELECT id FROM precious", target).out, "1\n");
    }
}

// Whole dumps as they come from outside the program: without comments, written by
// hand, with CRLF line ends, a byte-order mark or no final line end, gzip files of
// two members or made by the gzip tool with a name in their header. Each restores
// whole.
TEST_F(RestoreJob, WholeFilesMadeOutsideRestore)
{
    const std::string source = targets_.add("outside");
    const std::string table = "CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(40))";
    // The rows hold a doubled quote, a backslash (written a\\b in SQL, a\b stored) and a NULL,
    // values a careless writer could garble.
    const std::string rows = "INSERT INTO t VALUES (1,'it''s'),(2,'a\\\\b'),(3,NULL)";
    ASSERT_EQ(
        mysqlExec("CREATE DATABASE " + quoted(source) + "; USE " + quoted(source) + "; " + table + "; " + rows + ";")
            .exitCode,
        0);
    const std::string expected = checksums(source, "t");
    // Variants built from a full dump, a compact one, one without comments and a hand-written CRLF
    // text; each must match the source's checksum.
    for (const OutsideFile& f :
         outside_files(dump_of(source), dump_of(source, {"--compact"}), dump_of(source, {"--skip-comments"}),
                       table + ";\r\n" + rows + ";", dir_)) {
        SCOPED_TRACE(f.name);
        const std::string path = dir_.file(f.name);
        writeFile(path, f.bytes);
        const std::string target = targets_.add("whole");
        const int id = add_backup("outside", path, f.format, "2024-01-01 00:00:00");
        EXPECT_EQ(run_job({item_for("outside", target, id)}), JOB_STATE_SUCCEEDED) << all_lines();
        EXPECT_EQ(checksums(target, "t"), expected);
    }
}

TEST_F(RestoreJob, StatementErrorsShowTheToolsMessagesAndHints)
{
    // Small enough to sit in the pipe: the failure shows only in the exit code. Large:
    // the tool stops reading and the write breaks.
    const std::string padding = "-- " + std::string(200, 'x') + "\n";
    // One bad statement followed by comment lines of padding until the file passes 4 MiB.
    std::string large = "SELEC 1;\n";
    while (large.size() < 4 * 1024 * 1024) large += padding;
    const struct {
        const char* name;
        std::string text;
        const char* failure;
    } cases[] = {
        {"small.sql", "SELEC 1;\n", "The mysql tool ended with exit code 1."},
        {"large.sql", large, nullptr},
        {"shell.sql", "\\! touch " + dir_.file("escaped") + "\n", "The mysql tool ended with exit code 1."},
        // The tool's message quotes the statement's two lines: they stay two lines.
        {"lines.sql", "SELEC 1\nFROM dual;\n", "The mysql tool ended with exit code 1."},
    };
    for (const auto& c : cases) {
        const std::string path = dir_.file(c.name);
        writeFile(path, c.text);
        const std::string target = targets_.add("bad");
        const int id = add_backup("bad", path, TBackupFormat::Plain, "2024-01-01 00:00:00");
        EXPECT_EQ(run_job({item_for("bad", target, id)}), JOB_STATE_FAILED) << c.name;
        // Small files fail by the tool's exit code; the large one fails with a broken write from
        // the raw reader.
        if (c.failure) {
            EXPECT_TRUE(logged(2, c.failure)) << all_lines();
        } else {
            bool broke = false;
            for (const auto& line : log_->lines)
                broke |= line.find("restore_with_raw_backup:Failed to write raw backup to database , error=") !=
                         std::string::npos;
            EXPECT_TRUE(broke) << all_lines();
        }
        EXPECT_TRUE(logged(2, "------------------------------- MySQL messages ------------------------------"))
            << c.name << "\n"
            << all_lines();
        EXPECT_TRUE(logged(2, "Following possible reasons causes this issue:")) << all_lines();
        EXPECT_TRUE(logged(2, "3. Network is busy now, please try it later.")) << all_lines();
        // The tool quotes both lines of the statement: the second appears as a line of its own and
        // the newline is never turned into an underscore.
        if (std::string(c.name) == "lines.sql") {
            EXPECT_TRUE(logged(2, "FROM dual' at line 1")) << all_lines();
            for (const auto& line : log_->lines) EXPECT_EQ(line.find("SELEC 1_"), std::string::npos) << all_lines();
        }
    }
    // The \! line is a mysql client command to run a shell command; the file it would create never
    // appears.
    EXPECT_FALSE(fileExists(dir_.file("escaped")));

    // The dump tools' own lines at the head of a dump reach the tool as comments.
    for (const std::string head : {"Warning: something the dump tool said\n", "warning: in lower case\n",
                                   "mysqldump: [Warning] Using a password\nmariadb-dump: and another\n"}) {
        SCOPED_TRACE(head);
        const std::string path = dir_.file("warning.sql");
        // Each head of dump-tool messages leads a one-table dump that must restore.
        writeFile(path, head + "CREATE TABLE t (v INT);\n");
        const std::string target = targets_.add("warn");
        const int id = add_backup("warn", path, TBackupFormat::Plain, "2024-01-01 00:00:00");
        EXPECT_EQ(run_job({item_for("warn", target, id)}), JOB_STATE_SUCCEEDED) << all_lines();
        EXPECT_EQ(mysqlExec("SHOW TABLES", target).out, "t\n");
    }
}

TEST_F(RestoreJob, NamesWithQuotesAndStatusOfMixedItems)
{
    const std::string source = "q'uote";
    const std::string path = dir_.file("q.sql");
    writeFile(path, dump_of(source));
    add_backup(source, path, TBackupFormat::Plain, "2024-01-01 00:00:00");
    const std::string target = targets_.add("it's");
    const std::string dash = targets_.add("-dash");
    // A good item, one whose database has no backup, one whose target name begins with a dash, and
    // below one naming a server that does not exist.
    std::vector<TRestoreXmlItem> items = {item_for(source, target), item_for("nothing here", target),
                                          item_for(source, dash)};
    items.push_back(item_for(source, target));
    items.back().target_server = "no such server";

    // Some items succeed and some fail, so the job as a whole is partly done.
    EXPECT_EQ(run_job(items), JOB_STATE_PARTLY) << all_lines();
    EXPECT_EQ(mysqlExec("SHOW TABLES", target).out, "it's\n");
    EXPECT_EQ(mysqlExec("SHOW TABLES", dash).out, "it's\n") << "a name that looks like an option stays a name";
    EXPECT_TRUE(logged(2, "No backup found , database : srv->nothing here"));
    EXPECT_TRUE(logged(2, "Failed to load target server no such server settings , it maybe renamed or deleted."));
    // Three items are kept, since the item with no backup is never added.
    EXPECT_EQ(job_->restore_items.size(), 3u) << "the item without a backup is not kept";
    // The password of the target server must not appear in the tool's command line.
    EXPECT_EQ(job_->restore_items[0]->command.find(services().mysqlPassword), std::string::npos);

    // Nothing restorable at all: failed, with no item lines; no XML at all: failed.
    EXPECT_EQ(run_job({item_for("nothing here", target)}), JOB_STATE_FAILED);
    // Nothing was restorable, so no item began and no "Restore ends." line appears.
    EXPECT_FALSE(logged(0, "Restore ends."));
    // Empty job text fails too, with no OK line.
    EXPECT_EQ(run_job_text(""), JOB_STATE_FAILED);
    EXPECT_FALSE(logged(0, "OK"));
}

// A server table the catalogue cannot read says nothing of a renamed server: the line
// gives the catalogue's words, and nothing is restored.
TEST_F(RestoreJob, AServerTheCatalogueCannotReadIsNotCalledRenamed)
{
    const std::string path = dir_.file("unread.sql");
    writeFile(path, dump_of("shop"));
    const int id = add_backup("shop", path, TBackupFormat::Plain, "2024-01-01 00:00:00");
    const std::string target = targets_.add("unread");
    ASSERT_TRUE(lock_and_open_catalog());
    // Renaming the catalogue's server table makes the server lookup fail with the catalogue's own
    // message.
    ASSERT_TRUE(exec_sql("alter table tblserver rename to tblserver_kept"));
    close_and_unlock_catalog();
    set_catalog_error_sink(nullptr);
    EXPECT_EQ(run_job({item_for("shop", target, id)}), JOB_STATE_FAILED) << all_lines();
    EXPECT_TRUE(logged(2, "Failed to load server srv settings , error=no such table: tblserver")) << all_lines();
    EXPECT_EQ(all_lines().find("renamed or deleted"), std::string::npos) << all_lines();
    // SHOW TABLES on the target fails because its database was never created.
    EXPECT_NE(mysqlExec("SHOW TABLES", target).exitCode, 0) << "the target was made";
}

TEST_F(RestoreJob, TableItemsNeverDropAndAReadOnlyTargetFailsItsItem)
{
    const std::string path = dir_.file("table.sql");
    writeFile(path, "DROP TABLE IF EXISTS t;\nCREATE TABLE t (v INT);\nINSERT INTO t VALUES (1);\n");
    // Level 1 with table t; its file drops and recreates t only.
    add_backup("tables", path, TBackupFormat::Plain, "2024-01-01 00:00:00", 1, 0, "t");
    const std::string target = targets_.add("table");
    mysqlExec("CREATE DATABASE " + quoted(target) + "; CREATE TABLE " + quoted(target) + ".precious (id INT)");
    TRestoreXmlItem table = item_for("tables", target);
    table.backuplevel = 1;
    table.tablename = "t";

    const Services& s = services();
    ASSERT_TRUE(lock_and_open_catalog());
    // Adds a server "reader" that connects with the reader account, so creating the target
    // database fails for the denied item.
    ASSERT_TRUE(exec_sql("insert into tblserver (servername, dbhost, port, dbuser, dbpwd, sslconn) "
                         "values ('reader', ?, ?, ?, ?, 0)",
                         {s.mysqlHost, s.mysqlPort, s.readerUser, s.readerPassword}));
    close_and_unlock_catalog();
    TRestoreXmlItem denied = table;
    denied.target_server = "reader";
    denied.target_dbname = targets_.add("denied");

    // The same table item twice, then the denied one: the repeat replaces t without dropping the
    // database.
    EXPECT_EQ(run_job({table, table, denied}), JOB_STATE_PARTLY) << all_lines();
    // The target's own table survives beside t, so table items never drop the database.
    EXPECT_EQ(mysqlExec("SHOW TABLES", target).out, "precious\nt\n");
    EXPECT_TRUE(logged(0, "Restoring [" + target + "].t  ...."));
    EXPECT_TRUE(logged(0, "Target Table : t "));
    EXPECT_TRUE(logged(0, "Checking user privileges ... ..."));
    int version_notices = 0;
    for (const auto& line : log_->lines) version_notices += line.find(" : MySQL Server : ") != std::string::npos;
    // Counted over all three items, the server version line appears exactly once in the run.
    EXPECT_EQ(version_notices, 1) << "the target's version is noticed once a run";
    bool create_failed = false;
    // The denied item fails with an error-level line about creating the database.
    for (const auto& line : log_->lines)
        create_failed |= line.rfind("2 ", 0) == 0 &&
                         line.find("Failed to create database , error = ") != std::string::npos;
    EXPECT_TRUE(create_failed) << all_lines();
}

TEST_F(RestoreJob, CancelStopsBeforeTheNextItemAndStillPurgesReports)
{
    const std::string path = dir_.file("small.sql");
    writeFile(path, "CREATE TABLE t (v INT);\n");
    const int id = add_backup("small", path, TBackupFormat::Plain, "2024-01-01 00:00:00");
    std::vector<TRestoreXmlItem> items;
    std::vector<std::string> targets;
    // Five items from one small backup, each with a target of its own.
    for (int i = 0; i < 5; ++i) {
        targets.push_back(targets_.add("cancel"));
        items.push_back(item_for("small", targets.back(), id));
    }
    // Cancel as the third item begins, the way the window's button would.
    const std::string third = "Restoring [" + targets[2] + "] ....";
    // The stop is requested when the third item's start line is logged, before any of its bytes
    // reach the target.
    EXPECT_EQ(run_job_text(restore_xml_text(items), "",
                           [&](TJobContext& log, const std::string& line) {
                               if (line.find(third) != std::string::npos) log.request_stop();
                           }),
              JOB_STATE_CANCELED);
    // The second item completed; the third target has no tables.
    EXPECT_EQ(mysqlExec("SHOW TABLES", targets[1]).out, "t\n");
    EXPECT_EQ(mysqlExec("SHOW TABLES", targets[2]).out, "");
    // The third reader stopped for Cancel and says so as a reader that took all it got.
    EXPECT_TRUE(logged(0, "OK, bytes written : 0")) << all_lines();
    // The fourth item never starts.
    EXPECT_FALSE(logged(0, "Restoring [" + targets[3] + "] ...."));
    // The report purge still runs after Cancel, with the default 60 day(s) from the retention
    // settings.
    EXPECT_TRUE(logged(0, "Deleting reports older than 60 day(s) ... ...")) << all_lines();
}

TEST_F(RestoreJob, CancelEndsTheToolThatWaitsOnALockedTable)
{
    const std::string target = targets_.add("locked");
    ASSERT_EQ(
        mysqlExec("CREATE DATABASE " + quoted(target) + "; CREATE TABLE " + quoted(target) + ".t (v INT)").exitCode, 0);
    // More than the pipes hold: the reader waits on the tool, the tool on the lock.
    std::string text = "DROP TABLE IF EXISTS t;\nCREATE TABLE t (v INT);\n";
    while (text.size() < (8u << 20)) text += "INSERT INTO t VALUES (1),(2),(3),(4),(5),(6),(7),(8);\n";
    const std::string path = dir_.file("locked.sql");
    writeFile(path, text);
    const int id = add_backup("locked", path, TBackupFormat::Plain, "2024-01-01 00:00:00");
    // Holds a lock on the target's table t, so the tool's statements on t wait while the reader
    // fills the pipes.
    TableLock held(quoted(target) + ".t");
    prepare_job(restore_xml_text({item_for("locked", target, id, 0)}));
    // Starts at -1 so a run that never returns shows as neither state.
    int status = -1;
    EXPECT_TRUE(endsBeforeTheLockGoes(*log_, target, held, [&] { status = run_restore_job(*job_, log_.get()); }))
        << all_lines();
    EXPECT_EQ(status, JOB_STATE_CANCELED) << all_lines();
    // Cancel ends the waiting tool without a write failure being logged.
    EXPECT_FALSE(logged(2, "Failed to write")) << all_lines();
}

// The agent program runs a restore job from the catalogue to its report.
TEST_F(RestoreJob, AgentRunsARestoreJob)
{
    const std::string path = dir_.file("small.sql");
    writeFile(path, "CREATE TABLE t (v INT);\nINSERT INTO t VALUES (42);\n");
    const int id = add_backup("small", path, TBackupFormat::Plain, "2024-01-01 00:00:00");
    const std::string target = targets_.add("agent");
    ASSERT_TRUE(lock_and_open_catalog());
    // A job row of type 1 whose restore list is the item text, with its schedule off.
    ASSERT_TRUE(exec_sql("insert into tbljob (jobname, jobtype, resbackups, use_schedule) values ('r', 1, ?, 0)",
                         {restore_xml_text({item_for("small", target, id)})}));
    const int job = static_cast<int>(fdm->conn.LastInsertId());
    close_and_unlock_catalog();

    // The agent program runs the job by its id and exits with 0.
    RunResult r = run({binDir() + "/HalvoraRunner", "jobid=" + std::to_string(job)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(mysqlExec("SELECT v FROM t", target).out, "42\n");
    ASSERT_TRUE(lock_and_open_catalog());
    auto q = open_query("select lastrunstate from tbljob where id=?", {job});
    ASSERT_TRUE(q && !q->Eof());
    // The catalogue records the job's last run as succeeded.
    EXPECT_EQ(q->FieldByName("lastrunstate").AsInteger(), JOB_STATE_SUCCEEDED);
    close_and_unlock_catalog();
}

}  // namespace
