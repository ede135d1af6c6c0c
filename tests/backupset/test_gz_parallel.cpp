// Long streams are deflated by workers, block by block: the result must stay one
// gzip member with the same header and trailer, a stream within one block must come
// out exactly as the single deflater writes it, and no worker outlives its stream.
#include "backupset/gz_stream.h"
#include "backupset/parallel_deflate.h"
#include "gz_test_support.h"

#include <zlib.h>

using namespace gztest;
using halvora::test::threadCount;

namespace {

constexpr size_t kBlock = TDeflateBlock::kSize;
const std::string kHeader("\x1f\x8b\x08\0\0\0\0\0\0\x0b", 10);

// The member as the single deflater has always written it: the data goes to deflate
// in the writer's pieces, then the stream is finished and the trailer added.
std::string serial_member(const std::string& data, size_t piece, int level, int strategy)
{
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, strategy), Z_OK);
    std::string out = kHeader;
    std::vector<uint8_t> buf(16384);
    auto feed = [&](const char* p, size_t n, int flush) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(p));
        z.avail_in = static_cast<uInt>(n);
        int rc;
        do {
            z.next_out = buf.data();
            z.avail_out = static_cast<uInt>(buf.size());
            rc = deflate(&z, flush);
            out.append(reinterpret_cast<char*>(buf.data()), buf.size() - z.avail_out);
        } while (z.avail_out == 0 || (flush == Z_FINISH && rc == Z_OK));
    };
    for (size_t at = 0; at < data.size(); at += piece)
        feed(data.data() + at, std::min(piece, data.size() - at), Z_NO_FLUSH);
    feed(nullptr, 0, Z_FINISH);
    deflateEnd(&z);
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
    for (uLong v : {crc, static_cast<uLong>(data.size() & 0xFFFFFFFF)})
        for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
    return out;
}

// Through the layer in pieces of `piece` bytes; 0: the uneven pieces of a pipe.
std::string write_member(const std::string& data, size_t piece, const char* mode = "wb")
{
    if (piece == 0) {
        TMemoryStream out;
        return gzip_into(out, data);
    }
    TMemoryStream out;
    GZ_STREAM* gz = gz_stream_open(&out, "dump.sql", mode);
    EXPECT_NE(gz, nullptr);
    for (size_t at = 0; at < data.size(); at += piece) {
        const unsigned n = static_cast<unsigned>(std::min(piece, data.size() - at));
        EXPECT_EQ(gz_stream_write(gz, data.data() + at, n), static_cast<int>(n));
    }
    EXPECT_EQ(gz_stream_close(gz), Z_OK);
    return out.ToString();
}

}  // namespace

TEST(GzParallel, EverySizeRoundTripsWithItsTrailer)
{
    struct Case {
        size_t size;
        size_t piece;
    } cases[] = {
        {0, 0},
        {1, 0},
        {kBlock, 0},
        {kBlock + 1, 0},
        {5 * kBlock + 12345, 0},
        {5 * kBlock + 12345, 3 * kBlock},  // one write of several blocks
        {40 * kBlock + 3, 65536},          // more blocks than may be in flight
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " in pieces of " + std::to_string(c.piece));
        const std::string data = sample(c.size, static_cast<unsigned>(c.size));
        const std::string bytes = write_member(data, c.piece);
        ASSERT_GE(bytes.size(), 20u);
        EXPECT_EQ(bytes.substr(0, 10), kHeader);
        EXPECT_EQ(le32(bytes.data() + bytes.size() - 8),
                  crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
        EXPECT_EQ(le32(bytes.data() + bytes.size() - 4), data.size());
        TMemoryStream in = memory_of(bytes);
        int last = 7;
        EXPECT_TRUE(gunzip(in, &last) == data);
        EXPECT_EQ(last, 0);
        const auto r = run({"gzip", "-dc"}, bytes);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(r.out == data);
    }
}

TEST(GzParallel, AStreamWithinOneBlockIsWrittenAsTheSingleDeflaterWroteIt)
{
    struct Mode {
        const char* mode;
        int level, strategy;
    } modes[] = {
        {"wb", Z_DEFAULT_COMPRESSION, Z_DEFAULT_STRATEGY},
        {"wb1", 1, Z_DEFAULT_STRATEGY},
        {"w9h", 9, Z_HUFFMAN_ONLY},
        {"wR", Z_DEFAULT_COMPRESSION, Z_RLE},
        {"w0", 0, Z_DEFAULT_STRATEGY},
    };
    for (size_t size : {size_t(0), size_t(1), size_t(5000), size_t(100000), kBlock}) {
        const std::string data = sample(size, 3);
        for (const Mode& m : modes)
            for (size_t piece : {size_t(1), size_t(4096), size_t(65536)}) {
                if (piece == 1 && size > 5000 && m.level != Z_DEFAULT_COMPRESSION) continue;  // slow, no news
                EXPECT_TRUE(write_member(data, piece, m.mode) == serial_member(data, piece, m.level, m.strategy))
                    << size << " bytes, mode " << m.mode << ", pieces of " << piece;
            }
    }
}

TEST(GzParallel, EachBlockSeesThePreviousWindow)
{
    // Blocks that repeat what came just before them shrink to almost nothing only when
    // each is deflated with the 32 KiB before it as its dictionary.
    const std::string unit = noise(20000, 11);
    std::string data;
    while (data.size() < 16 * kBlock) data += unit;
    const std::string parallel = write_member(data, 65536);
    const std::string serial = serial_member(data, 65536, Z_DEFAULT_COMPRESSION, Z_DEFAULT_STRATEGY);
    EXPECT_LT(parallel.size(), serial.size() + 16 * 1024) << "serial " << serial.size();
    TMemoryStream in = memory_of(parallel);
    EXPECT_TRUE(gunzip(in) == data);
}

TEST(GzParallel, WorkersStartWithTheSecondBlockAndLeaveWithTheStream)
{
    const int before = threadCount();
    const std::string data = sample(6 * kBlock, 5);

    TMemoryStream out;
    GZ_STREAM* gz = gz_stream_open(&out, "dump.sql", "wb");
    ASSERT_NE(gz, nullptr);
    ASSERT_EQ(gz_stream_write(gz, data.data(), kBlock), static_cast<int>(kBlock));
    EXPECT_EQ(threadCount(), before) << "one block is deflated as it always was";
    ASSERT_EQ(gz_stream_write(gz, data.data() + kBlock, 1), 1);
    EXPECT_EQ(threadCount(), before + static_cast<int>(TWorkerPool::DefaultSize()));
    for (size_t at = kBlock + 1; at < data.size(); at += 10000) {
        const unsigned n = static_cast<unsigned>(std::min<size_t>(10000, data.size() - at));
        ASSERT_EQ(gz_stream_write(gz, data.data() + at, n), static_cast<int>(n));
    }
    EXPECT_EQ(gz_stream_close(gz), Z_OK);
    EXPECT_EQ(threadCount(), before);
    EXPECT_TRUE(gunzip(out) == data);

    // A disk that fills while blocks are in flight: the writes stop short, and the
    // close drops what is queued and takes the workers with it.
    FillingDisk disk(100000);
    gz = gz_stream_open(&disk, "dump.sql", "wb");
    ASSERT_NE(gz, nullptr);
    const std::string random = noise(kBlock, 6);
    int taken = 0;
    for (int i = 0; i < 1000 && (taken = gz_stream_write(gz, random.data(), 65536)) == 65536; ++i) {
    }
    EXPECT_LT(taken, 65536);
    EXPECT_GT(threadCount(), before);
    errno = 0;
    EXPECT_EQ(gz_stream_close(gz), Z_ERRNO);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(threadCount(), before);
}
