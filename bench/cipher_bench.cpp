// Throughput of the backup set's cipher stream (AES-128, 64 KiB chunks) on one
// core, fed in the 16 KiB pieces the gzip layer hands it. Usage: cipher_bench [MiB]
#include "backupset/encrypt_stream.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const int64_t mib = argc > 1 ? std::atoll(argv[1]) : 2048;
    std::vector<char> piece(16384);
    for (size_t i = 0; i < piece.size(); ++i) piece[i] = static_cast<char>(i * 131 + 7);

    for (int32_t mode : {TEncryptStream::emAes, TEncryptStream::emTea}) {
        // TEA is only read by the system (old sets): a smaller run shows its rate.
        const int64_t runMib = mode == TEncryptStream::emTea ? std::max<int64_t>(1, mib / 16) : mib;
        const int64_t total = runMib << 20;
        uint64_t sink = 0;
        const auto start = std::chrono::steady_clock::now();
        {
            TEncryptStream stream(mode, "benchmark-password", 256);
            stream.OnWrite = [&sink](void* buffer, int32_t count, int32_t) {
                sink += static_cast<unsigned char>(static_cast<char*>(buffer)[count - 1]);
                return count;
            };
            for (int64_t done = 0; done < total; done += static_cast<int64_t>(piece.size()))
                stream.WriteBuffer(piece.data(), static_cast<int64_t>(piece.size()));
            stream.Close();
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%s: %lld MiB in %.3f s = %.0f MB/s (check %llu)\n",
                    mode == TEncryptStream::emAes ? "AES-128" : "TEA", static_cast<long long>(runMib), seconds,
                    static_cast<double>(total) / seconds / 1e6, static_cast<unsigned long long>(sink));
    }
    return 0;
}
