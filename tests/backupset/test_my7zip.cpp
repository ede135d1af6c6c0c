/*
 * Tests writing and extracting one-item 7z and zip archives through callback streams and the 7z
 * library wrapper. write_archive feeds sample data from a Source's read callback into
 * zip_resources, and extract pulls item zero back into a Sink's write callback with
 * unzip_file_to_stream_ex. Both helpers record which thread ran the callback, so the tests can
 * check whether calls were handed over to the caller's thread. The external 7z tool cross-checks
 * the archives. The tests cover passwords, damage, non-archives, refused writes, stop predicates,
 * coder thread counts and unusable library paths.
 */
#include "backupset/my7zip.h"
#include "backupset/sevenzip_io_stream.h"
#include "backupset/sevenzip_library.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <thread>

using halvora::test::readFile;
using halvora::test::run;
using halvora::test::TempDir;
using halvora::test::writeFile;
using halvora::test::writeToolZip;

namespace {

// Pseudo-random, poorly compressible text with the odd zero byte, like a dump with blobs.
std::string sample_data(size_t size)
{
    std::string s(size, '\0');
    uint32_t x = 12345;
    for (size_t i = 0; i < size; ++i) {
        // A linear congruential step. Only bits from 16 up are used, since the low bits of such a
        // step repeat with short periods.
        x = x * 1103515245 + 12345;
        // Maps the value onto the 96 codes 32 to 127.
        s[i] = static_cast<char>((x >> 16) % 96 + 32);
        // Indexes 0, 7919, 15838 and so on become zero bytes, so the data is not all text.
        if (i % 7919 == 0) s[i] = '\0';
    }
    return s;
}

// The archive writer's source: hands out `data` in pieces, as a dump pipe would.
struct Source {
    std::string data;
    size_t pos = 0;
    // Counted by the Start and Close callbacks. The stream test expects one start however many
    // reads follow, and a close only when the stream is destroyed.
    int starts = 0;
    int closes = 0;
    // The thread of the most recent Read. write_archive compares it with the calling thread.
    std::thread::id reader{};

    static int32_t Read(void* buffer, int32_t count, void* user)
    {
        auto* s = static_cast<Source*>(user);
        s->reader = std::this_thread::get_id();
        // Gives out at most 10000 bytes per call whatever count asks for, so the library sees
        // short reads as from a pipe. It returns 0 once pos reaches the end.
        const size_t n = std::min<size_t>({static_cast<size_t>(count), s->data.size() - s->pos, 10000});
        std::memcpy(buffer, s->data.data() + s->pos, n);
        s->pos += n;
        return static_cast<int32_t>(n);
    }
    static void Start(void* user) { ++static_cast<Source*>(user)->starts; }
    static void Close(void* user) { ++static_cast<Source*>(user)->closes; }
};

// The extraction target; takes no more than `limit` bytes in all.
struct Sink {
    std::string data;
    // Upper bound on the bytes kept in all. A short return from Write is how a refused write
    // reaches the library.
    size_t limit = SIZE_MAX;
    std::thread::id writer{};

    static int32_t Write(const void* buffer, int32_t count, void* user)
    {
        auto* s = static_cast<Sink*>(user);
        // A write from a thread other than the previous writer's sets the limit to 0, so mixing
        // threads during one extraction shows up as refused output.
        if (s->writer != std::thread::id() && s->writer != std::this_thread::get_id()) s->limit = 0;
        s->writer = std::this_thread::get_id();
        // Takes as much of count as still fits under limit. With the default limit every write is
        // taken whole.
        const size_t n = std::min(static_cast<size_t>(count), s->limit - s->data.size());
        s->data.append(static_cast<const char*>(buffer), n);
        return static_cast<int32_t>(n);
    }
};

// Writes one item named `name` into `file` through zip_resources. The zip flag chooses zip over
// 7z. anyThread sets ReadOnAnyThread, and afterwards the source's last reader thread is checked
// against it.
void write_archive(const std::string& file, const std::string& password, const std::string& data, bool zip,
                   const std::string& name = "dump.sql", bool anyThread = false)
{
    Source source{data};
    T7ZipIOStream stream;
    stream.OnRead = &Source::Read;
    stream.user = &source;
    TZipStreamData item;
    item.Stream = &stream;
    item.FileName = archive_wide_text(name);
    item.CreationTime = item.LastWriteTime = datetime_to_file_time(EncodeDate(2020, 4, 4));
    item.ReadOnAnyThread = anyThread;
    zip_resources(file, password, {item}, zip);
    // The writer must drain the source completely, including the final 0-byte read.
    EXPECT_EQ(source.pos, data.size());
    // Without ReadOnAnyThread, each read must have been handed over to the calling thread.
    if (!data.empty() && !anyThread) {
        EXPECT_EQ(source.reader, std::this_thread::get_id()) << "callback on a library thread";
    }
    // With ReadOnAnyThread, the reads must happen on a library thread instead.
    if (!data.empty() && anyThread) {
        EXPECT_NE(source.reader, std::this_thread::get_id()) << "a hand-over for every read";
    }
}

// Extracts item zero into a Sink and returns what it took. Exceptions from unzip_file_to_stream_ex
// propagate to the caller. openFailed is written by that call, and result, when given, receives
// its return value.
std::string extract(const std::string& file, const std::string& password, bool zip, bool& openFailed,
                    bool* result = nullptr)
{
    Sink sink;
    T7ZipIOStream stream;
    stream.OnWrite = &Sink::Write;
    stream.user = &sink;
    const bool ok = unzip_file_to_stream_ex(file, password, "", stream, zip, openFailed);
    if (result) *result = ok;
    // Checked only when data arrived, since an empty extraction records no writer thread.
    if (!sink.data.empty()) {
        EXPECT_EQ(sink.writer, std::this_thread::get_id()) << "callback on a library thread";
    }
    return sink.data;
}

}  // namespace

TEST(T7ZipIOStream, CallbacksCounterAndSeekRule)
{
    Source source{"abcdef"};
    {
        T7ZipIOStream stream;
        stream.OnRead = &Source::Read;
        stream.OnStart = &Source::Start;
        stream.OnClose = &Source::Close;
        stream.user = &source;
        // Worked through: Size reports 1, then Position reads 0. The reads return 4, then 2, then
        // 0 for the six bytes. A Seek by 1234 from soCurrent returns 6, the bytes read so far,
        // rather than moving.
        EXPECT_EQ(stream.Size(), 1);      // a size query reports 1 ...
        EXPECT_EQ(stream.Position(), 0);  // ... and sets the counter back to 0
        char buf[4];
        EXPECT_EQ(stream.Read(buf, 4), 4);
        EXPECT_EQ(stream.Read(buf, 4), 2);
        EXPECT_EQ(stream.Read(buf, 4), 0);
        EXPECT_EQ(stream.Seek(1234, TSeekOrigin::soCurrent), 6);
        // With no OnWrite set, Write takes nothing and returns 0.
        EXPECT_EQ(stream.Write(buf, 4), 0);  // no write callback
        EXPECT_EQ(source.starts, 1);
        EXPECT_EQ(source.closes, 0);
    }
    // The close callback runs when the stream object goes out of scope, not after the last read.
    EXPECT_EQ(source.closes, 1);
}

TEST(Archive, AnItemThatAnyThreadMayReadIsReadByTheLibraryItself)
{
    TempDir dir;
    const std::string data = sample_data(3 << 20);
    for (bool zip : {false, true}) {
        SCOPED_TRACE(zip ? "zip" : "7z");
        const std::string file = dir.file(zip ? "f.zip" : "f.7z");
        // The final true sets ReadOnAnyThread, so write_archive expects the reads on a library
        // thread.
        write_archive(file, "", data, zip, "dump.sql", true);
        bool openFailed = true;
        EXPECT_TRUE(extract(file, "", zip, openFailed) == data);
    }
}

TEST(Archive, ATargetThatAnyThreadMayWriteIsWrittenByTheLibraryItself)
{
    // The zip decoder writes 32 KiB at a time: a hand-over to the caller's thread for
    // each of them halved a conversion's pace.
    TempDir dir;
    const std::string data = sample_data(3 << 20);
    for (bool zip : {false, true}) {
        SCOPED_TRACE(zip ? "zip" : "7z");
        const std::string file = dir.file(zip ? "w.zip" : "w.7z");
        write_archive(file, "", data, zip);
        // Each archive is extracted twice: once with no limit, and once with a sink that refuses
        // everything past 1000 bytes.
        for (const size_t limit : {SIZE_MAX, size_t{1000}}) {
            Sink sink;
            sink.limit = limit;
            T7ZipIOStream stream;
            stream.OnWrite = &Sink::Write;
            stream.user = &sink;
            bool openFailed = true;
            if (limit == SIZE_MAX) {
                // The trailing true lets the library call the sink from its own thread; the empty
                // braces leave the stop predicate unset.
                EXPECT_TRUE(unzip_file_to_stream_ex(file, "", "", stream, zip, openFailed, {}, true));
                EXPECT_TRUE(sink.data == data);
            } else {
                // A refused write still fails the item.
                EXPECT_THROW(unzip_file_to_stream_ex(file, "", "", stream, zip, openFailed, {}, true), ESevenZipError);
                // The sink keeps exactly the first 1000 bytes before the refusal fails the item.
                EXPECT_EQ(sink.data.size(), limit);
            }
            // In both runs the writes must have come from a library thread, not from this one.
            EXPECT_NE(sink.writer, std::this_thread::get_id()) << "a hand-over for every write";
        }
    }
}

TEST(Archive, SevenZipCoderThreadsFollowTheCoresAndTheFreeMemory)
{
    // The table gives the expected thread count for each pair of cores and available memory. With
    // 4 cores, 2400 MB gives 4 threads and 2399 MB gives 2. Eight cores still give 4, 3 cores give
    // 2, and 1 core gives 1. An available value of 0 leaves the count set by cores alone, 4 for 8
    // cores.
    constexpr uint64_t MB = 1ull << 20;
    struct Case {
        unsigned cores;
        uint64_t available;
        unsigned threads;
    } cases[] = {
        {8, 16384 * MB, 4}, {4, 2400 * MB, 4}, {4, 2399 * MB, 2},  {16, 1024 * MB, 2}, {3, 16384 * MB, 2},
        {2, 16384 * MB, 2}, {2, 128 * MB, 2},  {1, 16384 * MB, 1}, {8, 0, 4},          {1, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sevenzip_coder_threads(c.cores, c.available), c.threads) << c.cores << " cores, " << c.available;
}

TEST(Archive, SevenZipTakesThePasswordAndTheToolChecksIt)
{
    TempDir dir;
    const std::string file = dir.file("a.sql.7z");
    const std::string data = sample_data(7000000);
    // About 7 MB of data, written into a 7z archive with a password containing a space.
    write_archive(file, "s3cret key", data, false);

    // The tool must accept the right password and reject a wrong one. Its technical listing must
    // show the item name and that it is encrypted.
    EXPECT_EQ(run({"7z", "t", "-ps3cret key", file}).exitCode, 0);
    EXPECT_NE(run({"7z", "t", "-pwrong", file}).exitCode, 0);
    const auto listing = run({"7z", "l", "-slt", "-ps3cret key", file});
    EXPECT_NE(listing.out.find("Path = dump.sql"), std::string::npos);
    EXPECT_NE(listing.out.find("Encrypted = +"), std::string::npos);
    EXPECT_EQ(run({"7z", "x", "-so", "-ps3cret key", file}).out, data);

    bool openFailed = true;
    bool ok = false;
    // The wrapper extracts with the right password, returns true and reports no open failure.
    EXPECT_EQ(extract(file, "s3cret key", false, openFailed, &ok), data);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(openFailed);

    // Open succeeds without the right key (headers are not encrypted); only the
    // item's own result shows the wrong key, and it must never look like success.
    try {
        extract(file, "wrong", false, openFailed);
        FAIL() << "a wrong password extracted";
    } catch (const ESevenZipError& e) {
        EXPECT_NE(std::string(e.what()).find("Wrong password"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(openFailed);
    // An empty password also fails the item rather than returning partial data.
    EXPECT_THROW(extract(file, "", false, openFailed), ESevenZipError);
}

TEST(Archive, ZipIsNeverEncryptedAndExtractsReadable)
{
    TempDir dir;
    const std::string file = dir.file("a.sql.zip");
    const std::string data = sample_data(300000);
    // A password is passed, yet the zip archive is written without encryption.
    write_archive(file, "s3cret", data, true);

    // -pany supplies a password so the tool never has to prompt. The listing must show the item
    // unencrypted, with mode rw-r--r--.
    const auto listing = run({"7z", "l", "-slt", "-pany", file});
    EXPECT_EQ(listing.exitCode, 0) << listing.err;
    EXPECT_NE(listing.out.find("Encrypted = -"), std::string::npos) << listing.out;
    EXPECT_NE(listing.out.find("-rw-r--r--"), std::string::npos) << listing.out;
    EXPECT_EQ(run({"7z", "x", "-pany", "-o" + dir.file("out"), file}).exitCode, 0);
    EXPECT_EQ(readFile(dir.file("out/dump.sql")), data);
    struct stat st {};
    ASSERT_EQ(stat(dir.file("out/dump.sql").c_str(), &st), 0);
    // After extraction by the tool, the file's permission bits must be exactly 0644.
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    bool openFailed = true;
    EXPECT_EQ(extract(file, "s3cret", true, openFailed), data);
    EXPECT_FALSE(openFailed);
    // Either password, or none, reads the plain zip back unchanged.
    EXPECT_EQ(extract(file, "", true, openFailed), data);
}

// Zip archives are written without a password, but one encrypted elsewhere opens
// with its password like a 7z archive: ZipCrypto and AES alike.
TEST(Archive, ToolMadeEncryptedZipReadsWithItsPasswordOnly)
{
    TempDir dir;
    const std::string data = sample_data(300000);
    for (const std::string method : {"ZipCrypto", "AES256"}) {
        SCOPED_TRACE(method);
        const std::string file = dir.file(method + ".sql.zip");
        // The tool writes the encrypted zip here, once with ZipCrypto and once with AES256.
        writeToolZip(file, data, "KEY word", method);

        bool openFailed = true;
        bool ok = false;
        EXPECT_EQ(extract(file, "KEY word", true, openFailed, &ok), data);
        EXPECT_TRUE(ok);
        EXPECT_FALSE(openFailed);
        // Zip headers are not encrypted: a wrong or missing password fails the item.
        for (const std::string wrong : {"key word", ""}) {
            std::string out;
            // Both the case-changed password and the empty one must throw, and in neither case
            // count as an open failure.
            EXPECT_THROW(out = extract(file, wrong, true, openFailed), ESevenZipError) << wrong;
            EXPECT_FALSE(openFailed);
        }
    }
}

// Without a password an encrypted archive says that it needs one, never that its
// method is unknown: ours, a zip encrypted elsewhere, and a 7z whose headers are
// encrypted too (which the library asks for the password while opening it).
TEST(Archive, AnEncryptedArchiveWithoutAPasswordNeedsOne)
{
    TempDir dir;
    const std::string data = sample_data(300000);
    write_archive(dir.file("ours.7z"), "key", data, false);
    writeToolZip(dir.file("aes.zip"), data, "key", "AES256");
    writeFile(dir.file("dump.sql"), data);
    // -mhe=on encrypts the headers as well, so this archive cannot even be opened without the
    // password.
    const auto made = run({"7z", "a", "-mhe=on", "-pkey", dir.file("headers.7z"), dir.file("dump.sql")});
    ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
    for (const auto& [file, zip] :
         {std::pair{"ours.7z", false}, std::pair{"aes.zip", true}, std::pair{"headers.7z", false}}) {
        SCOPED_TRACE(file);
        bool openFailed = true;
        // All three archives must raise ESevenZipPasswordNeeded without a password, and extract
        // fully with the right one.
        EXPECT_THROW(extract(dir.file(file), "", zip, openFailed), ESevenZipPasswordNeeded);
        EXPECT_EQ(extract(dir.file(file), "key", zip, openFailed), data);
        // A wrong one is told apart from damage, and gives no reason of the archive's own.
        std::string reason;
        TMemoryStream target;
        try {
            // A wrong password either makes the call return false with openFailed set, which only
            // the header-encrypted 7z may do, or throws ESevenZipWrongPassword with openFailed
            // clear. In both cases reason stays empty.
            EXPECT_FALSE(
                unzip_file_to_stream_ex(dir.file(file), "wrong", "", target, zip, openFailed, {}, false, &reason));
            EXPECT_TRUE(openFailed) << "only encrypted headers fail to open";
        } catch (const ESevenZipWrongPassword&) {
            EXPECT_FALSE(openFailed);
        }
        EXPECT_EQ(reason, "");
    }
}

// Damage in an archive that is not encrypted is no matter of a password, whatever
// password is given; one that is no archive at all says why to a caller that asks.
TEST(Archive, DamageWhereNothingIsEncryptedIsNoWrongPassword)
{
    TempDir dir;
    const std::string data = sample_data(200000);
    for (bool zip : {false, true}) {
        const std::string file = dir.file(zip ? "d.zip" : "d.7z");
        write_archive(file, "", data, zip);
        std::string bytes = readFile(file);
        // Inverts 64 bytes from the middle of the archive, leaving both ends intact.
        for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 64; ++i) bytes[i] = static_cast<char>(~bytes[i]);
        writeFile(file, bytes);
        // Both the empty password and "pw" are tried. Since nothing is encrypted, neither may
        // produce a wrong-password error.
        for (const std::string password : {"", "pw"}) {
            SCOPED_TRACE(file + " with \"" + password + "\"");
            bool openFailed = false;
            try {
                extract(file, password, zip, openFailed);
                ADD_FAILURE() << "damage extracted";
            } catch (const ESevenZipWrongPassword& e) {
                ADD_FAILURE() << e.what();
            } catch (const ESevenZipError& e) {
                const std::string text = e.what();
                // The error text must name a data or CRC failure and must not mention encryption.
                EXPECT_TRUE(text.find("Data error") != std::string::npos ||
                            text.find("CRC failed") != std::string::npos)
                    << text;
                EXPECT_EQ(text.find("encrypted"), std::string::npos) << text;
            }
        }
    }
    const std::string junk = dir.file("junk.7z");
    writeFile(junk, std::string(5000, 'x'));
    for (bool zip : {false, true}) {
        std::string reason;
        bool openFailed = false;
        TMemoryStream target;
        // 5000 'x' bytes are no archive in either format. The call returns false with openFailed
        // set, and the reason says the file could not be opened as an archive.
        EXPECT_FALSE(unzip_file_to_stream_ex(junk, "pw", "", target, zip, openFailed, {}, false, &reason));
        EXPECT_TRUE(openFailed);
        EXPECT_NE(reason.find("as archive"), std::string::npos) << reason;
    }
}

TEST(Archive, EmptySourceMakesAnEmptyItem)
{
    TempDir dir;
    for (bool zip : {false, true}) {
        const std::string file = dir.file(zip ? "e.zip" : "e.7z");
        // The source's first read returns 0. The result must still be an archive the tool tests as
        // valid, holding an item that extracts empty.
        write_archive(file, "", "", zip);
        // -pnone gives a password on the command line so the tool never waits for input.
        EXPECT_EQ(run({"7z", "t", "-pnone", file}).exitCode, 0);
        bool openFailed = true;
        EXPECT_EQ(extract(file, "", zip, openFailed), "");
    }
}

TEST(Archive, ToolMadeMultiItemArchiveYieldsItemZero)
{
    TempDir dir;
    writeFile(dir.file("a.sql"), "first item\n");
    writeFile(dir.file("b.sql"), "second item\n");
    for (const std::string name : {"m.7z", "m.zip"}) {
        const std::string file = dir.file(name);
        // The tool archives both files with a password. Extraction yields only the first item's
        // text.
        auto made = run({"7z", "a", "-pk3y", "-mx=1", file, dir.file("a.sql"), dir.file("b.sql")});
        ASSERT_EQ(made.exitCode, 0) << made.err;
        bool openFailed = true;
        EXPECT_EQ(extract(file, "k3y", name == "m.zip", openFailed), "first item\n");
    }
    const std::string plain = dir.file("plain.zip");
    ASSERT_EQ(run({"7z", "a", "-mx=1", plain, dir.file("a.sql"), dir.file("b.sql")}).exitCode, 0);
    bool openFailed = true;
    // The same holds for an unencrypted zip with two items.
    EXPECT_EQ(extract(plain, "", true, openFailed), "first item\n");
}

TEST(Archive, NotAnArchiveSetsTheOpenFailedFlagWithAPassword)
{
    TempDir dir;
    const std::string file = dir.file("junk.7z");
    writeFile(file, std::string(5000, 'x'));
    for (bool zip : {false, true}) {
        bool openFailed = false;
        bool ok = true;
        // When a password is given, failing to open is reported as a false result with openFailed
        // set, not as an exception.
        EXPECT_NO_THROW(extract(file, "pw", zip, openFailed, &ok));
        EXPECT_FALSE(ok);
        EXPECT_TRUE(openFailed);
        // Without a password the failure reaches the caller.
        EXPECT_THROW(extract(file, "", zip, openFailed), ESevenZipError);
        EXPECT_FALSE(openFailed);
    }
    bool openFailed = false;
    // A file that does not exist counts as an open failure too, again with a password given.
    EXPECT_FALSE(unzip_file_to_stream_ex(dir.file("missing.7z"), "pw", "", *std::make_unique<TMemoryStream>(), false,
                                         openFailed));
    EXPECT_TRUE(openFailed);
}

TEST(Archive, DamagedDataAndRefusedWritesAreFailures)
{
    TempDir dir;
    const std::string data = sample_data(200000);
    for (bool zip : {false, true}) {
        const std::string file = dir.file(zip ? "d.zip" : "d.7z");
        write_archive(file, "", data, zip);

        // The target takes some data, then refuses.
        Sink sink;
        // After 1000 bytes the sink refuses all further output, which must fail the extraction
        // with ESevenZipError.
        sink.limit = 1000;
        T7ZipIOStream stream;
        stream.OnWrite = &Sink::Write;
        stream.user = &sink;
        bool openFailed = true;
        EXPECT_THROW(unzip_file_to_stream_ex(file, "", "", stream, zip, openFailed), ESevenZipError);

        std::string bytes = readFile(file);
        // Flips bits in one middle byte. Any exception counts, since the damage may show as a data
        // or CRC error.
        bytes[bytes.size() / 2] ^= 0x55;
        writeFile(file, bytes);
        EXPECT_THROW(extract(file, "", zip, openFailed), std::exception);
    }
}

TEST(Archive, WriteFailuresRaise)
{
    TempDir dir;
    for (bool zip : {false, true}) {
        // Writing to /dev/full must raise. A directory given as the archive path must raise
        // EFCreateError in particular.
        EXPECT_THROW(write_archive("/dev/full", "k", sample_data(100000), zip), std::exception);
        EXPECT_THROW(write_archive(dir.path(), "k", "abc", zip), EFCreateError);
    }
    // An exception in the source stops the archive and reaches the caller unchanged.
    struct Failing : TStream {
        int64_t Read(void*, int64_t) override { throw EReadError("pipe broke"); }
        int64_t Write(const void*, int64_t) override { return 0; }
        int64_t Seek(int64_t, TSeekOrigin) override { return 0; }
    } failing;
    TZipStreamData item;
    item.Stream = &failing;
    item.FileName = L"x.sql";
    try {
        zip_resources(dir.file("f.7z"), "", {item}, false);
        FAIL();
    } catch (const EReadError& e) {
        EXPECT_STREQ(e.what(), "pipe broke");
    }
}

TEST(Archive, AStopAbandonsA7zArchiveEvenAfterItsSourceHasEnded)
{
    // The library takes in its whole input before it compresses: a stop that comes
    // once the source has ended still ends the writing, with an error.
    struct EndingSource {
        // Reads go through to the wrapped Source. The first 0-byte read sets stop, so the stop
        // predicate becomes true only after the source has ended.
        Source source;
        std::atomic<bool> stop{false};
        static int32_t Read(void* buffer, int32_t count, void* user)
        {
            auto* s = static_cast<EndingSource*>(user);
            const int32_t n = Source::Read(buffer, count, &s->source);
            if (n == 0) s->stop = true;
            return n;
        }
    } ending{Source{sample_data(4 << 20)}};
    T7ZipIOStream stream;
    stream.OnRead = &EndingSource::Read;
    stream.user = &ending;
    TZipStreamData item;
    item.Stream = &stream;
    item.FileName = L"dump.sql";
    TempDir dir;
    // The predicate passed last turns true only after all input has been read. The archive write
    // must still end with ESevenZipError, and the tool must not find a complete archive.
    EXPECT_THROW(zip_resources(dir.file("f.7z"), "", {item}, false, [&ending] { return ending.stop.load(); }),
                 ESevenZipError);
    EXPECT_TRUE(ending.stop);
    EXPECT_NE(run({"7z", "t", "-p", dir.file("f.7z")}).exitCode, 0) << "no whole archive";
}

TEST(Archive, AStopEndsAnExtractionWhoseTargetStillTakesEverything)
{
    // The library decodes ahead of what it writes: the stop is asked at its own
    // progress, not only seen as a refused write.
    TempDir dir;
    const std::string data = sample_data(16 << 20);
    const std::string file = dir.file("s.7z");
    // -si makes the tool read the 16 MiB of data from standard input into a 7z archive at level 1.
    ASSERT_EQ(run({"7z", "a", "-bd", "-mx=1", "-si", file}, data).exitCode, 0);
    struct Taker {
        int64_t written = 0;
        static int32_t Write(const void*, int32_t count, void* user)
        {
            static_cast<Taker*>(user)->written += count;
            return count;
        }
    } taker;
    T7ZipIOStream stream;
    stream.OnWrite = &Taker::Write;
    stream.user = &taker;
    bool openFailed = false;
    // The stop predicate turns true as soon as any byte has been written. The extraction must
    // throw with some, but not all, of the data taken.
    EXPECT_THROW(unzip_file_to_stream_ex(file, "", "", stream, false, openFailed, [&] { return taker.written > 0; }),
                 ESevenZipError);
    EXPECT_GT(taker.written, 0);
    EXPECT_LT(taker.written, static_cast<int64_t>(data.size()));
}

TEST(Archive, LibraryThatIsNotUsableIsRefused)
{
    // The current path is kept so it can be restored after the cases.
    const std::string saved = sevenzip_library_path();
    TempDir dir;
    struct Case {
        std::string path;
        std::string message;
    } cases[] = {
        {dir.file("none.so"), "Error loading library " + dir.file("none.so")},
        {"libz.so.1", "libz.so.1 is not a 7z library"},
    };
    for (const auto& c : cases) {
        set_sevenzip_library_path(c.path);
        bool openFailed = false;
        try {
            write_archive(dir.file("x.7z"), "", "abc", false);
            ADD_FAILURE() << c.path;
        } catch (const ESevenZipError& e) {
            EXPECT_EQ(e.what(), c.message);
        }
        // With an unusable library, extracting with a password must throw rather than report an
        // open failure.
        EXPECT_THROW(extract(dir.file("x.7z"), "pw", false, openFailed), ESevenZipError);
        EXPECT_FALSE(openFailed);
    }
    set_sevenzip_library_path(saved);
}

TEST(Archive, NonAsciiItemName)
{
    TempDir dir;
    const std::string file = dir.file("n.7z");
    // The name is converted to wide text for the item, and the tool's listing must show it
    // unchanged.
    write_archive(file, "", "x", false, "café_menü.sql");
    EXPECT_NE(run({"7z", "l", "-pnone", file}).out.find("café_menü.sql"), std::string::npos);
}
