// Throughput of the gzip stream's writer alone, on a file (a dump), fed in the 64 KiB
// pieces the backup writers hand it, the output counted and dropped. Compare with
// `pigz -6 < file > /dev/null` and `gzip -6 < file > /dev/null` on the same machine.
// Usage: gz_bench file [runs]
#include "backupset/gz_stream.h"
#include "backupset/stream.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

class TCountingSink : public TStream {
public:
    int64_t bytes = 0;
    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void*, int64_t count) override
    {
        bytes += count;
        return count;
    }
    int64_t Seek(int64_t, TSeekOrigin) override { return bytes; }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: gz_bench file [runs]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    TMemoryStream input;
    input.LoadFromFile(argv[1]);
    const std::vector<char>& data = input.Data();
    double bestSeconds = 1e30;
    int64_t size = 0, compressed = 0;
    for (int run = 0; run < runs; ++run) {
        TCountingSink sink;
        const auto start = std::chrono::steady_clock::now();
        GZ_STREAM* gz = gz_stream_open(&sink, "bench", "wb");
        for (size_t done = 0; done < data.size();) {
            const unsigned n = static_cast<unsigned>(std::min<size_t>(65536, data.size() - done));
            if (gz_stream_write(gz, data.data() + done, n) != static_cast<int>(n)) return 1;
            done += n;
        }
        if (gz_stream_close(gz) != 0) return 1;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        bestSeconds = std::min(bestSeconds, seconds);
        size = static_cast<int64_t>(data.size());
        compressed = sink.bytes;
    }
    std::printf("gzip stream: %.1f MB in %.3f s = %.0f MB/s (best of %d), %lld bytes out\n",
                static_cast<double>(size) / 1e6, bestSeconds, static_cast<double>(size) / bestSeconds / 1e6, runs,
                static_cast<long long>(compressed));
    return 0;
}
