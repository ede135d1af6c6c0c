#pragma once
// What the gzip stream's tests share: sample dumps, writing and reading a member
// through the layer, and the gzip tool as the independent reader.
#include "backupset/gz_stream.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <string>
#include <vector>

namespace gztest {

// The checker reads its input from a file: run() feeds standard input in one
// blocking write, which deadlocks with a child that answers as it reads.
inline halvora::test::RunResult run(std::vector<std::string> argv, const std::string& input)
{
    halvora::test::TempDir dir;
    halvora::test::writeFile(dir.file("in"), input);
    argv.push_back(dir.file("in"));
    return halvora::test::run(argv);
}

// Text that compresses well, with a stretch of noise so several output buffers fill.
inline std::string sample(size_t size, unsigned seed = 1)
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

// A little-endian 32-bit field of a gzip trailer.
inline uint32_t le32(const char* at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(at[i]);
    return v;
}

// Random bytes: nothing for deflate to shrink.
inline std::string noise(size_t size, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string s(size, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

// A disk that is full once `room` bytes are on it.
class FillingDisk : public TMemoryStream {
public:
    explicit FillingDisk(int64_t room) : room_(room) {}
    int64_t Write(const void* b, int64_t n) override
    {
        if (Size() + n > room_) {
            errno = ENOSPC;
            return 0;
        }
        return TMemoryStream::Write(b, n);
    }

private:
    int64_t room_;
};

inline std::string gzip_into(TMemoryStream& out, const std::string& data, const char* name = "dump.sql")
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
inline std::string gunzip(TMemoryStream& in, int* lastResult = nullptr, const char* name = "dump.sql")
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

inline TMemoryStream memory_of(const std::string& data)
{
    TMemoryStream m;
    m.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
    m.SetPosition(0);
    return m;
}

}  // namespace gztest
