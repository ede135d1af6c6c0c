#include "backupset/gz_stream.h"
#include "backupset/parallel_deflate.h"
#include "gz_test_support.h"

#include <gtest/gtest.h>

#include <random>
#include <zlib.h>

using namespace gztest;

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
    for (const std::string& data :
         {std::string("-- plain SQL dump\n") + sample(40000), std::string("x"), std::string("\x1f", 1)}) {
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
    EXPECT_EQ(gz_stream_open(&full, "x.sql.gz", "wb"), nullptr);  // even the header fails

    // A disk that fills after the header: the write stops short and says why.
    FillingDisk disk(20000);
    GZ_STREAM* gz = gz_stream_open(&disk, "x.sql.gz", "wb");
    ASSERT_NE(gz, nullptr);
    const std::string random = noise(400000, 9);
    // Workers deflate behind the writes, so the write that meets the full disk comes a
    // few blocks later, but never later than the blocks allowed in flight.
    const int64_t reach = static_cast<int64_t>(TParallelDeflate::kBlocksPerWorker * TWorkerPool::DefaultSize() + 2) *
                          TDeflateBlock::kSize;
    int taken = 0;
    int64_t total = 0;
    while (total < 4 * reach) {
        taken = gz_stream_write(gz, random.data() + total % 380000, 20000);
        total += taken;
        if (taken < 20000) break;
    }
    EXPECT_LT(taken, 20000);
    EXPECT_LE(total, reach);
    EXPECT_EQ(gz_stream_write(gz, random.data(), 100), 0) << "nothing more after the failure";
    int code = 0;
    EXPECT_EQ(std::string(gz_stream_error(gz, &code)), "x.sql.gz: No space left on device");
    EXPECT_EQ(code, Z_ERRNO);
    EXPECT_EQ(gz_stream_close(gz), Z_ERRNO);

    // The trailer is the part that does not fit: close reports it, and errno says why.
    FillingDisk small(15);
    gz = gz_stream_open(&small, "y", "w");
    ASSERT_NE(gz, nullptr);
    EXPECT_EQ(gz_stream_write(gz, "abc", 3), 3);
    errno = 0;
    EXPECT_EQ(gz_stream_close(gz), Z_ERRNO);
    EXPECT_EQ(errno, ENOSPC);
}
