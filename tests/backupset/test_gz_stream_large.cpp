// A member of more than 4 GiB: the trailer holds the length modulo 2^32 and the CRC
// of everything, and our reader and gzip both read it back whole. Zeros, so the
// workers deflate it quickly; its own test program for its own time limit.
#include "backupset/gz_stream.h"
#include "backupset/parallel_deflate.h"
#include "gz_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sys/wait.h>
#include <thread>
#include <vector>
#include <zlib.h>

using gztest::le32;

namespace {

// Running tally of what one reader decompressed: how many bytes, and whether every byte so far was
// zero.
struct Reading {
    uint64_t bytes = 0;
    bool allZero = true;
};

// The memcmp reads n bytes of the zeros buffer, so n must not exceed its 1 MiB; both readers below
// pass at most 1 MiB. Once a nonzero byte is seen the compare is skipped.
void take(Reading& r, const char* data, size_t n, const std::vector<char>& zeros)
{
    r.bytes += n;
    if (r.allZero && std::memcmp(data, zeros.data(), n) != 0) r.allZero = false;
}

}  // namespace

// The total passes 4 GiB by 3 * kSize / 2 + 5 bytes, so the last write ends partway into a block
// and the trailer's length field must read exactly 3 * kSize / 2 + 5, the total minus 2^32.
TEST(GzStreamLarge, ZerosBeyondFourGiBKeepTheLengthModuloTwoToThe32)
{
    const uint64_t total = (uint64_t(1) << 32) + 3 * TDeflateBlock::kSize / 2 + 5;
    const std::vector<char> zeros(1 << 20, 0);
    halvora::test::TempDir dir;
    const std::string path = dir.file("zeros.gz");
    {
        TFileStream file(path, fmCreate);
        GZ_STREAM* gz = gz_stream_open(&file, "zeros", "wb");
        ASSERT_NE(gz, nullptr);
        for (uint64_t done = 0; done < total;) {
            const unsigned n = static_cast<unsigned>(std::min<uint64_t>(65536, total - done));
            ASSERT_EQ(gz_stream_write(gz, zeros.data(), n), static_cast<int>(n)) << done;
            done += n;
        }
        ASSERT_EQ(gz_stream_close(gz), Z_OK);
    }

    TMemoryStream member;
    member.LoadFromFile(path);
    const std::vector<char>& bytes = member.Data();
    ASSERT_GT(bytes.size(), 18u);
    EXPECT_EQ(std::string(bytes.data(), 10), std::string("\x1f\x8b\x08\0\0\0\0\0\0\x0b", 10));
    // The expected CRC is built from 1 MiB pieces of zeros, because one crc32 call takes a uInt
    // length and the total does not fit in one.
    uLong crc = crc32(0L, Z_NULL, 0);
    for (uint64_t done = 0; done < total;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(zeros.size(), total - done));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uInt>(n));
        done += n;
    }
    EXPECT_EQ(le32(bytes.data() + bytes.size() - 8), crc);
    EXPECT_EQ(le32(bytes.data() + bytes.size() - 4), total & 0xFFFFFFFF);

    // gzip checks the CRC and the length itself; it reads while we read.
    Reading theirs;
    int status = -1;
    // gzip decompresses on its own thread while this thread reads the same file. If popen fails,
    // status stays -1 and the exit check below fails.
    std::thread tool([&] {
        FILE* pipe = popen(("gzip -dc '" + path + "'").c_str(), "r");
        if (!pipe) return;
        std::vector<char> buf(1 << 20);
        size_t n;
        while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) take(theirs, buf.data(), n, zeros);
        status = pclose(pipe);
    });
    Reading ours;
    int last = 7;
    {
        TFileStream file(path, fmOpenRead);
        GZ_STREAM* gz = gz_stream_open(&file, "zeros", "rb");
        ASSERT_NE(gz, nullptr);
        std::vector<char> buf(1 << 20);
        // The loop ends on 0 at a clean end of the member or on a negative code; last keeps that
        // value for the check after the join.
        while ((last = gz_stream_read(gz, buf.data(), static_cast<unsigned>(buf.size()))) > 0)
            take(ours, buf.data(), static_cast<size_t>(last), zeros);
        gz_stream_close(gz);
    }
    // The join must come before theirs and status are read, since the tool thread writes both.
    tool.join();
    EXPECT_EQ(last, 0);
    EXPECT_EQ(ours.bytes, total);
    EXPECT_TRUE(ours.allZero);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(theirs.bytes, total);
    EXPECT_TRUE(theirs.allZero);
}
