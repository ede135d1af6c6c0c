#include "backupset/gz_stream.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <random>
#include <zlib.h>

namespace {

// The checker reads its input from a file: run() feeds standard input in one
// blocking write, which deadlocks with a child that answers as it reads.
halvora::test::RunResult run(std::vector<std::string> argv, const std::string& input)
{
    halvora::test::TempDir dir;
    halvora::test::writeFile(dir.file("in"), input);
    argv.push_back(dir.file("in"));
    return halvora::test::run(argv);
}

// Text that compresses well, with a stretch of noise so several output buffers fill.
std::string sample(size_t size, unsigned seed = 1)
{
    std::mt19937 rng(seed);
    std::string s;
    s.reserve(size);
    while (s.size() < size) {
        if (s.size() % 50000 < 20000)
            s += static_cast<char>(rng());
        else
            s += "INSERT INTO `t` VALUES (" + std::to_string(rng() % 1000) + ",'x');\n";
    }
    s.resize(size);
    return s;
}

std::string gzip_into(TMemoryStream& out, const std::string& data, const char* name = "dump.sql")
{
    GZ_STREAM* gz = gz_stream_open(&out, name, "wb");
    EXPECT_NE(gz, nullptr);
    // Uneven pieces, as a dump tool's pipe delivers them.
    for (size_t done = 0; done < data.size();) {
        const unsigned n = static_cast<unsigned>(std::min<size_t>(data.size() - done, 4096 + done % 777));
        EXPECT_EQ(gz_stream_write(gz, data.data() + done, n), static_cast<int>(n));
        done += n;
    }
    EXPECT_EQ(gz_stream_close(gz), Z_OK);
    return out.ToString();
}

// Reads to the end; -1 in the result marks a failed read.
std::string gunzip(TMemoryStream& in, int* lastResult = nullptr, const char* name = "dump.sql")
{
    in.SetPosition(0);
    GZ_STREAM* gz = gz_stream_open(&in, name, "rb");
    EXPECT_NE(gz, nullptr);
    std::string out;
    char buf[10000];
    int n;
    while ((n = gz_stream_read(gz, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    if (lastResult) *lastResult = n;
    gz_stream_close(gz);
    return out;
}

TMemoryStream memory_of(const std::string& data)
{
    TMemoryStream m;
    m.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
    m.SetPosition(0);
    return m;
}

}  // namespace

TEST(GzStream, EmptyMemberIsExactlyTwentyBytes)
{
    TMemoryStream out;
    const std::string bytes = gzip_into(out, "");
    const std::string expected("\x1f\x8b\x08\0\0\0\0\0\0\x0b\x03\0\0\0\0\0\0\0\0\0", 20);
    EXPECT_EQ(bytes, expected);
    const auto r = run({"gzip", "-dc"}, bytes);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    int last = 7;
    EXPECT_EQ(gunzip(out, &last), "");
    EXPECT_EQ(last, 0);
}

TEST(GzStream, GzipReadsOursAndWeReadGzipsMembers)
{
    const std::string data = sample(300000);
    TMemoryStream ours;
    const std::string bytes = gzip_into(ours, data);
    ASSERT_EQ(bytes.substr(0, 10), std::string("\x1f\x8b\x08\0\0\0\0\0\0\x0b", 10));
    const auto r = run({"gzip", "-dc"}, bytes);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.out == data);

    // Two members written by gzip itself (with a name field), then zero bytes.
    const std::string second = sample(70000, 2);
    const auto a = run({"gzip", "-c", "-N"}, data);
    const auto b = run({"gzip", "-c", "-9"}, second);
    ASSERT_EQ(a.exitCode, 0);
    ASSERT_EQ(b.exitCode, 0);
    TMemoryStream theirs = memory_of(a.out + b.out + std::string(15, '\0'));
    int last = 7;
    EXPECT_TRUE(gunzip(theirs, &last) == data + second);
    EXPECT_EQ(last, 0);

    // Two of our own members one after the other read as one stream.
    TMemoryStream twice;
    gzip_into(twice, "first|");
    gzip_into(twice, "second");
    EXPECT_EQ(gunzip(twice), "first|second");
}

TEST(GzStream, NonGzipInputReadsUnchanged)
{
    for (const std::string& data : {std::string("-- plain SQL dump\n") + sample(40000), std::string("x"),
                                     std::string("\x1f", 1)}) {
        TMemoryStream in = memory_of(data);
        int last = 7;
        EXPECT_TRUE(gunzip(in, &last) == data) << data.size();
        EXPECT_EQ(last, 0);
    }
    TMemoryStream empty;
    int last = 7;
    EXPECT_EQ(gunzip(empty, &last), "");
    EXPECT_EQ(last, 0);
}

TEST(GzStream, DamageIsReportedNeverPassedAsData)
{
    const std::string data = sample(100000);
    TMemoryStream good;
    const std::string bytes = gzip_into(good, data);

    // A flipped bit in the trailer's CRC: the data comes, then -1.
    std::string flipped = bytes;
    flipped[flipped.size() - 8] ^= 0x01;
    TMemoryStream crc = memory_of(flipped);
    GZ_STREAM* gz = gz_stream_open(&crc, "dump.sql", "rb");
    std::string out(data.size() + 10, '\0');
    EXPECT_EQ(gz_stream_read(gz, out.data(), static_cast<unsigned>(out.size())), static_cast<int>(data.size()));
    EXPECT_EQ(gz_stream_read(gz, out.data(), 100), -1);
    int code = 0;
    EXPECT_EQ(std::string(gz_stream_error(gz, &code)), "dump.sql: data error");
    EXPECT_EQ(code, Z_DATA_ERROR);
    EXPECT_EQ(gz_stream_close(gz), Z_DATA_ERROR);

    // Cut inside the deflate data or inside the trailer: never a clean end.
    for (size_t keep : {bytes.size() / 2, bytes.size() - 3}) {
        TMemoryStream cut = memory_of(bytes.substr(0, keep));
        int last = 7;
        gunzip(cut, &last);
        EXPECT_EQ(last, -1) << keep;
    }

    // Reserved flag bits make a data error.
    std::string reserved = bytes;
    reserved[3] = static_cast<char>(0x20);
    TMemoryStream bad = memory_of(reserved);
    int last = 7;
    EXPECT_EQ(gunzip(bad, &last), "");
    EXPECT_EQ(last, -1);
}

TEST(GzStream, EndOfMemberAndErrorTexts)
{
    TMemoryStream out;
    gzip_into(out, "hello");
    out.SetPosition(0);
    GZ_STREAM* gz = gz_stream_open(&out, "a.sql", "rb");
    int code = 7;
    EXPECT_EQ(std::string(gz_stream_error(gz, &code)), "");
    EXPECT_EQ(code, Z_OK);
    char buf[64];
    EXPECT_EQ(gz_stream_read(gz, buf, sizeof buf), 5);
    EXPECT_EQ(gz_stream_read(gz, buf, sizeof buf), 0);
    EXPECT_EQ(std::string(gz_stream_error(gz, &code)), "a.sql: stream end");
    EXPECT_EQ(code, Z_STREAM_END);
    EXPECT_EQ(gz_stream_write(gz, buf, 1), -2);
    gz_stream_close(gz);

    EXPECT_EQ(std::string(gz_stream_error(nullptr, &code)), "stream error");
    EXPECT_EQ(code, Z_STREAM_ERROR);
    EXPECT_EQ(gz_stream_open(nullptr, "x", "rb"), nullptr);
    EXPECT_EQ(gz_stream_open(&out, nullptr, "rb"), nullptr);
    EXPECT_EQ(gz_stream_open(&out, "x", nullptr), nullptr);
    EXPECT_EQ(gz_stream_open(&out, "x", "b"), nullptr);
}

TEST(GzStream, FullDiskIsAFileErrorWithTheSystemText)
{
    TFileStream full("/dev/full", fmOpenWrite);
    EXPECT_EQ(gz_stream_open(&full, "x.sql.gz", "wb"), nullptr);   // even the header fails

    // A disk that fills after the header: the write stops short and says why.
    class FillsUp : public TMemoryStream {
    public:
        int64_t Write(const void* b, int64_t n) override
        {
            if (Size() + n > 20000) {
                errno = ENOSPC;
                return 0;
            }
            return TMemoryStream::Write(b, n);
        }
    } disk;
    GZ_STREAM* gz = gz_stream_open(&disk, "x.sql.gz", "wb");
    ASSERT_NE(gz, nullptr);
    std::mt19937 rng(9);
    std::string noise(400000, '\0');
    for (char& c : noise) c = static_cast<char>(rng());
    int taken = 0;
    for (int i = 0; i < 20; ++i) {
        taken = gz_stream_write(gz, noise.data() + 20000 * i, 20000);
        if (taken < 20000) break;
    }
    EXPECT_LT(taken, 20000);
    int code = 0;
    EXPECT_EQ(std::string(gz_stream_error(gz, &code)), "x.sql.gz: No space left on device");
    EXPECT_EQ(code, Z_ERRNO);
    EXPECT_EQ(gz_stream_close(gz), Z_ERRNO);

    // The trailer is the part that does not fit: close reports it.
    class TakesLittle : public TMemoryStream {
    public:
        int64_t Write(const void* b, int64_t n) override { return Size() + n > 15 ? 0 : TMemoryStream::Write(b, n); }
    } small;
    gz = gz_stream_open(&small, "y", "w");
    ASSERT_NE(gz, nullptr);
    EXPECT_EQ(gz_stream_write(gz, "abc", 3), 3);
    EXPECT_EQ(gz_stream_close(gz), Z_ERRNO);
}
