/*
 * Tests the backup set end to end. A small plain set is compared byte for byte with a TAR archive
 * built here by hand. Every mix of gzip and AES is round-tripped at several sizes and also
 * unpacked with the system tar, openssl and gzip. Candidate passwords, the command-line tool,
 * damaged files and failed writes are checked as well. The helpers write a set through TBackupSet
 * in uneven pieces and read it back in the order Open, BeginRead, ReadEntry until 0, then EndRead,
 * which every read test follows. The failed-write cases lower RLIMIT_FSIZE and restore it after
 * each case.
 */
#include "backupset/backup_set.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <ctime>
#include <sys/resource.h>

using halvora::test::readFile;
using halvora::test::run;
using halvora::test::TempDir;
using halvora::test::writeFile;

namespace {

// A fixed member time, so the dump header's mtime field can be compared as exact bytes.
TDateTime dump_time() { return EncodeDate(2020, 4, 4) + EncodeTime(10, 20, 30); }

// The text is deterministic: a 32-bit linear congruential step picks each row's number, so the
// same size always gives the same dump. The result is cut to exactly `size` bytes, so the last row
// may be partial, and size 0 gives an empty string.
std::string sample_dump(size_t size)
{
    std::string s;
    uint32_t x = 7;
    while (s.size() < size) {
        x = x * 1103515245 + 12345;
        s += "INSERT INTO t VALUES (" + std::to_string(x % 100000) + ",'x\\0y');\n";
    }
    s.resize(size);
    return s;
}

// One TAR header as the format defines it, built here by hand.
std::string tar_header(const std::string& name, const std::string& size12, const std::string& mtime12)
{
    // Offsets follow the ustar layout: name 0, mode 100, uid 108, gid 116, size 124, mtime 136,
    // checksum 148, type flag 156, magic 257, device numbers 329 and 337; everything else stays
    // zero.
    std::string h(512, '\0');
    auto put = [&h](size_t at, const std::string& field) { h.replace(at, field.size(), field); };
    const std::string zero8("     0 \0", 8);
    put(0, name);
    put(100, std::string("   777 \0", 8));
    put(108, zero8);
    put(116, zero8);
    put(124, size12);
    put(136, mtime12);
    // The checksum field counts as eight spaces while the sum is taken, as the format requires.
    put(148, "        ");
    h[156] = '0';
    put(257, "ustar   ");
    put(329, zero8);
    put(337, zero8);
    unsigned sum = 0;
    // Summing stops at 345 because nothing is placed past byte 344 and the remaining bytes are
    // zero, so adding them would not change the sum.
    for (int i = 0; i < 345; ++i) sum += static_cast<unsigned char>(h[i]);
    char field[9];
    // Six octal digits and a space make 7 bytes; the NUL appended next completes the 8-byte
    // checksum field.
    std::snprintf(field, sizeof field, "%6o ", sum);
    put(148, std::string(field, 7) + '\0');
    return h;
}

// The settings record layout is four little-endian 32-bit words around the two strings: 0, the
// name length, the name, 1, the value length, then the value. For example, record("KeyLen",
// int_value(256)) is 4+4+6+4+4+4 = 26 bytes.
std::string record(const std::string& name, const std::string& value)
{
    auto le = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    return le(0) + le(static_cast<uint32_t>(name.size())) + name + le(1) + le(static_cast<uint32_t>(value.size())) +
           value;
}

std::string int_value(int32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

// ASSERT_NO_THROW returns only from this void helper, so a failed create or BeginEntry lets the
// calling test go on to its own checks.
void write_set(const std::string& file, const std::string& data, bool compress, const std::string& password)
{
    TBackupSet set;
    const bool encrypt = !password.empty();
    ASSERT_NO_THROW(set.CreateForWrite(file, compress, 6, password, encrypt ? 1 : 0, encrypt ? 256 : 0));
    ASSERT_NO_THROW(set.BeginEntry("/some/folder/dump.sql", dump_time()));
    // Uneven pieces, so chunk and record boundaries fall inside writes.
    for (size_t pos = 0; pos < data.size();) {
        // Pieces of at most 7777 bytes; 7777 shares no factor with 512 or 65536, so the boundaries
        // drift across writes.
        const size_t n = std::min<size_t>(data.size() - pos, 7777);
        EXPECT_EQ(set.WriteEntry(data.data() + pos, static_cast<int>(n)), static_cast<int>(n));
        pos += n;
    }
    set.EndEntry();
    set.Close();
}

// ReadEntry must end with 0; a negative last result fails the expectation even if some data came
// back.
std::string read_set(const std::string& file, const std::string& passwords)
{
    TBackupSet set;
    std::string error;
    EXPECT_TRUE(set.Open(file, passwords, error)) << error;
    EXPECT_TRUE(set.BeginRead());
    std::string out;
    char buf[10000];
    int n;
    while ((n = set.ReadEntry(buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    EXPECT_EQ(n, 0);
    set.EndRead();
    return out;
}

}  // namespace

TEST(BackupSet, PlainSetOfAHundredBytesIsByteExact)
{
    TempDir dir;
    const std::string file = dir.file("golden.bak");
    const std::string dump = sample_dump(100);
    const std::time_t before = std::time(nullptr);
    write_set(file, dump, false, "");
    const std::string bytes = readFile(file);
    // 2560 bytes is five 512-byte blocks: the settings header, the settings data, the dump header,
    // 100 dump bytes padded to one block, and a closing zero block.
    ASSERT_EQ(bytes.size(), 2560u);

    // "backup.conf" carries the moment of writing, as local wall-clock seconds.
    const std::string confTime = bytes.substr(136, 12);
    std::tm local{};
    localtime_r(&before, &local);
    // Local wall-clock seconds are the UTC time plus tm_gmtoff; the 5-second tolerance covers the
    // time the write takes.
    const long long expectedSeconds = static_cast<long long>(before) + local.tm_gmtoff;
    EXPECT_NEAR(static_cast<double>(std::strtoll(confTime.c_str(), nullptr, 8)), static_cast<double>(expectedSeconds),
                5);

    const std::string settings = record("Compress", int_value(0)) + record("Compresslevel", int_value(6)) +
                                 record("EncryptMode", int_value(0)) + record("KeyLen", int_value(0)) +
                                 record("Password", "d47674ac2c7e54972b55dccb0338e717");
    // 174 = Compress 28 + Compresslevel 33 + EncryptMode 31 + KeyLen 26 + Password 56, counting 20
    // fixed bytes plus the name and value in each record.
    ASSERT_EQ(settings.size(), 174u);
    // The size field is octal: 256 in octal is 174, the settings length.
    std::string expected = tar_header("backup.conf", "        256 ", confTime);
    expected += settings + std::string(512 - 174, '\0');
    // Octal 144 is 100, the dump length. The header names only "dump.sql" although the entry was
    // begun with a folder path.
    expected += tar_header("dump.sql", "        144 ", "13642057556 ");
    // 412 zero bytes pad the 100-byte dump to one block; the final all-zero block ends the
    // archive.
    expected += dump + std::string(412, '\0');
    expected += std::string(512, '\0');
    EXPECT_TRUE(bytes == expected);
    // When the bytes differ, this names the first differing offset and shows 12 bytes from each
    // side to locate the field.
    for (size_t i = 0; i < std::min(bytes.size(), expected.size()); ++i)
        if (bytes[i] != expected[i]) {
            ADD_FAILURE() << "first difference at byte " << i << " got [" << bytes.substr(i, 12) << "] want ["
                          << expected.substr(i, 12) << "]";
            break;
        }
    EXPECT_EQ(read_set(file, ""), dump);
}

TEST(BackupSet, EveryCombinationRoundTripsAndPassesTheIndependentTools)
{
    TempDir dir;
    const std::string password = "correct horse battery";  // only the first 16 bytes key the cipher
    std::string keyHex;
    for (int i = 0; i < 16; ++i) {
        char b[3];
        std::snprintf(b, sizeof b, "%02x", static_cast<unsigned char>(password[i]));
        keyHex += b;
    }
    // The sizes are empty, small, exactly 65536, two times 65536 plus 5, and an odd 300001, so
    // data ends on, just past and between 64 KiB multiples.
    for (size_t size : {size_t(0), size_t(100), size_t(65536), size_t(2 * 65536 + 5), size_t(300001)}) {
        for (bool compress : {false, true}) {
            for (bool encrypt : {false, true}) {
                SCOPED_TRACE("size " + std::to_string(size) + (compress ? " gzip" : "") + (encrypt ? " aes" : ""));
                const std::string dump = sample_dump(size);
                const std::string file = dir.file("set.bak");
                write_set(file, dump, compress, encrypt ? password : "");
                // A wrong candidate comes first, so the reader has to move on to the next line to
                // find the password.
                EXPECT_EQ(read_set(file, encrypt ? "wrong\n" + password : ""), dump);

                const auto listing = run({"tar", "-tvf", file});
                ASSERT_EQ(listing.exitCode, 0) << listing.err;
                EXPECT_NE(listing.out.find("backup.conf"), std::string::npos);
                EXPECT_NE(listing.out.find("dump.sql"), std::string::npos);
                const std::string out = dir.file("x");
                ASSERT_EQ(run({"mkdir", "-p", out}).exitCode, 0);
                ASSERT_EQ(run({"tar", "-xf", file, "-C", out}).exitCode, 0);
                std::string member = readFile(out + "/dump.sql");
                if (encrypt) {
                    // ECB output comes in whole 16-byte blocks; -nopad makes openssl hand back the
                    // padding bytes instead of checking them.
                    EXPECT_EQ(member.size() % 16, 0u);
                    const auto plain = run(
                        {"openssl", "enc", "-d", "-aes-128-ecb", "-nopad", "-K", keyHex, "-in", out + "/dump.sql"});
                    ASSERT_EQ(plain.exitCode, 0) << plain.err;
                    member = plain.out;
                }
                if (compress) {
                    const auto unzipped = run({"gzip", "-dc"}, member);
                    // Exit 2 is gzip's warning status; it is accepted along with success, and the
                    // data is checked right after.
                    EXPECT_TRUE(unzipped.exitCode == 0 || unzipped.exitCode == 2) << unzipped.err;
                    member = unzipped.out;
                }
                // An enciphered member ends in the last block's zero padding.
                while (encrypt && !compress && member.size() > dump.size() && member.back() == '\0') member.pop_back();
                EXPECT_TRUE(member == dump);
            }
        }
    }
}

TEST(BackupSet, CandidatePasswords)
{
    TempDir dir;
    const std::string file = dir.file("enc.bak");
    const std::string dump = sample_dump(5000);
    write_set(file, dump, true, "right");
    // A CRLF-separated list with a trailing newline still yields the matching candidate.
    EXPECT_EQ(read_set(file, "wrong\r\nright\n"), dump);
    struct Case {
        std::string candidates;
        bool ok;
    } cases[] = {{"", false}, {"wrong", false}, {"right ", false}, {"RIGHT", false}, {"right", true}};
    for (const auto& c : cases) {
        TBackupSet set;
        std::string error;
        EXPECT_EQ(set.Open(file, c.candidates, error), c.ok) << c.candidates;
        if (!c.ok) {
            EXPECT_EQ(error, "Incorrect password");
            // After a refused Open, BeginRead must also refuse, so no enciphered bytes are handed
            // out.
            EXPECT_FALSE(set.BeginRead());
        }
    }
    // A set without encryption ignores the candidates.
    write_set(file, dump, false, "");
    EXPECT_EQ(read_set(file, "anything"), dump);
}

TEST(BackupSet, ToolWrittenSetListsAndReads)
{
    TempDir dir;
    // The tool sits at a fixed path relative to the test binaries' folder.
    const std::string tool = halvora::test::binDir() + "/../tests/bin/bakset_tool";
    const std::string file = dir.file("t.bak");
    const std::string dump = sample_dump(123456);
    // The dump goes to the tool on standard input; -n gives the member a name with a folder.
    ASSERT_EQ(run({tool, "write", file, "-z", "-p", "k3y", "-n", "db/shop.sql"}, dump).exitCode, 0);
    const auto list = run({tool, "list", file, "-p", "nope\nk3y"});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    EXPECT_NE(list.out.find("Compress=1\n"), std::string::npos);
    EXPECT_NE(list.out.find("EncryptMode=1\nKeyLen=256\n"), std::string::npos);
    EXPECT_NE(list.out.find("shop.sql\t"), std::string::npos);
    // The fixed time the tool stamps on the member, shown by "list" as date and time.
    EXPECT_NE(list.out.find("2020-04-04 10:20:30"), std::string::npos);
    EXPECT_EQ(run({tool, "read", file, "-p", "k3y"}).out, dump);
    // Without -p the candidate list is empty, so the encrypted set is refused with exit 1 and the
    // message alone on stderr.
    const auto refused = run({tool, "read", file});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "Incorrect password\n");
}

TEST(BackupSet, DamagedSets)
{
    TempDir dir;
    const std::string file = dir.file("d.bak");
    write_set(file, sample_dump(1000), false, "");
    std::string bytes = readFile(file);

    // A member whose header checksum is wrong is left out of the list.
    std::string damaged = bytes;
    // Byte 1034 lies in the name field of the dump member's header, which starts at 1024 after the
    // settings header and data; flipping one bit breaks its checksum.
    damaged[1024 + 10] ^= 1;
    writeFile(file, damaged);
    TBackupSet set;
    std::string error;
    ASSERT_TRUE(set.Open(file, "", error));
    EXPECT_TRUE(set.Members().empty());

    // An empty "backup.conf".
    std::string empty = tar_header("backup.conf", "          0 ", "13642057556 ") + std::string(1024, '\0');
    writeFile(file, empty);
    TBackupSet emptySet;
    EXPECT_FALSE(emptySet.Open(file, "", error));
    EXPECT_EQ(error, "Backup file header is missing");

    // Only settings, no dump member.
    writeFile(file, bytes.substr(0, 1024) + std::string(512, '\0'));
    TBackupSet noDump;
    ASSERT_TRUE(noDump.Open(file, "", error));
    EXPECT_FALSE(noDump.BeginRead());

    // A file without "backup.conf" reads as a plain set.
    writeFile(file, bytes.substr(1024));
    EXPECT_EQ(read_set(file, ""), sample_dump(1000));

    // Cut inside the dump member: reading raises rather than returning a short dump.
    writeFile(file, bytes.substr(0, 1024 + 512 + 300));
    TBackupSet cut;
    ASSERT_TRUE(cut.Open(file, "", error));
    ASSERT_TRUE(cut.BeginRead());
    char buf[4096];
    // The whole read loop is the statement under test, so the error may come from any ReadEntry
    // call, not only the first.
    EXPECT_THROW(while (cut.ReadEntry(buf, sizeof buf) > 0){}, EReadError);
}

// Writes fail structurally: /dev/full, and a file-size limit that stops the disk
// mid-member. The set must raise with the texts the writers show, never look written.
TEST(BackupSet, FailedWritesRaise)
{
    TBackupSet full;
    // Writing to /dev/full fails at once, so the set raises during CreateForWrite before any entry
    // exists.
    EXPECT_THROW(full.CreateForWrite("/dev/full", true, 6, "", 0, 0), EWriteError);

    TempDir dir;
    // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with EFBIG instead of ending the
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Random bytes: gzip must not shrink them below the limit.
    std::string dump(400000, '\0');
    uint32_t x = 1;
    for (char& c : dump) {
        x = x * 1664525 + 1013904223;
        // The top byte of each linear congruential step, so the data has no pattern for gzip to
        // shrink.
        c = static_cast<char>(x >> 24);
    }
    struct Case {
        bool compress;
        std::string expected;
    } cases[] = {
        {true, "dump.sql: " + std::string(std::strerror(EFBIG)) +
                   " , GZip lib returns file system error,maybe target directory has no enough space for the backup."},
        {false, std::strerror(EFBIG)},
    };
    for (const auto& c : cases) {
        rlimit limit = saved;
        // A 100000-byte limit, well below the 400000-byte dump, so the limit is hit partway
        // through the member.
        limit.rlim_cur = 100000;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        TBackupSet set;
        set.CreateForWrite(dir.file("f.bak"), c.compress, 6, "", 0, 0);
        set.BeginEntry("dump.sql", dump_time());
        std::string message;
        try {
            // With workers deflating behind the writes, the failure may only show at the end.
            for (size_t pos = 0; pos < dump.size(); pos += 4096)
                set.WriteEntry(dump.data() + pos, static_cast<int>(std::min<size_t>(4096, dump.size() - pos)));
            set.EndEntry();
            set.Close();
        } catch (const EWriteError& e) {
            message = e.what();
        }
        // The limit is restored before the message is checked, so a failed expectation does not
        // leave it lowered for later tests.
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
        EXPECT_EQ(message, c.expected);
    }

    // The disk fills up only when the last chunk and the padding go out.
    for (bool compress : {false, true}) {
        rlimit limit = saved;
        // In the layout checked above, the settings member and the dump header take 1536 bytes,
        // leaving 64, so the 1000 bytes written below can only fail once they reach the disk at
        // EndEntry or Close.
        limit.rlim_cur = 1600;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        TBackupSet set;
        set.CreateForWrite(dir.file("g.bak"), compress, 6, "pw", 1, 256);
        set.BeginEntry("dump.sql", dump_time());
        set.WriteEntry(dump.data(), 1000);
        bool raised = false;
        try {
            set.EndEntry();
            set.Close();
        } catch (const EWriteError&) {
            raised = true;
        }
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
        EXPECT_TRUE(raised) << compress;
    }
}
