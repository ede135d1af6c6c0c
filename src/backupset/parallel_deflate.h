#pragma once
// Raw deflate spread over worker threads. The data is cut into blocks; each block is
// deflated with the 32 KiB before it as its dictionary and ends on a byte boundary
// (the last one with the final-block bit), so the blocks joined in order are one
// deflate stream, as if one deflater had seen it all. Blocks come back in the order
// they went in, and only a few per worker are in flight, so memory stays bounded
// however long the stream.
#include "platform/worker_pool.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>
#include <zlib.h>

struct TDeflateBlock {
    static constexpr size_t kSize = 256 * 1024;
    static constexpr size_t kWindow = 32 * 1024;

    std::unique_ptr<uint8_t[]> data{new uint8_t[kSize]};
    size_t length = 0;
    std::unique_ptr<uint8_t[]> dictionary{new uint8_t[kWindow]};
    size_t dictionaryLength = 0;
    std::vector<uint8_t> output;  // grown as needed, kept when the block is reused
    size_t outputLength = 0;
    uLong crc = 0;  // CRC-32 of the data alone
    int err = Z_OK;
    bool last = false;
    bool done = false;  // set by the worker, under the deflater's lock

    bool full() const { return length == kSize; }
};

class TParallelDeflate {
public:
    // Enough blocks per worker that none waits while the feeder writes out the oldest.
    static constexpr size_t kBlocksPerWorker = 2;

    // level and strategy as for deflateInit2; raises when the workers cannot start.
    TParallelDeflate(int level, int strategy, unsigned workers);
    // Stops at once: blocks not started are dropped, running ones are waited for.
    ~TParallelDeflate() = default;
    TParallelDeflate(const TParallelDeflate&) = delete;
    TParallelDeflate& operator=(const TParallelDeflate&) = delete;

    // An empty block to fill, reused when one is free.
    std::unique_ptr<TDeflateBlock> Take();
    // Queues a filled block; `last` finishes the deflate stream.
    void Submit(std::unique_ptr<TDeflateBlock> block, bool last);
    // The oldest queued block once it is deflated; null when none is queued, or when
    // the oldest is not done and `wait` is false.
    std::unique_ptr<TDeflateBlock> Done(bool wait);
    // A block whose output was used, for Take.
    void Recycle(std::unique_ptr<TDeflateBlock> block);
    // As many blocks in flight as allowed: the feeder should wait for the oldest.
    bool Full();

private:
    // One worker's deflate state, kept from block to block.
    struct TDeflater {
        z_stream z{};
        bool ready = false;
        ~TDeflater()
        {
            if (ready) deflateEnd(&z);
        }
    };

    void deflate_block(TDeflateBlock& block);
    TDeflater* take_deflater();

    const int level_;
    const int strategy_;
    const size_t limit_;
    std::mutex mutex_;
    std::condition_variable finished_;
    std::deque<std::unique_ptr<TDeflateBlock>> queued_;  // in stream order
    std::vector<std::unique_ptr<TDeflateBlock>> spare_;
    std::vector<std::unique_ptr<TDeflater>> deflaters_;
    std::vector<TDeflater*> idle_;                                          // the deflaters no worker holds now
    std::unique_ptr<uint8_t[]> tail_{new uint8_t[TDeflateBlock::kWindow]};  // the last 32 KiB queued
    size_t tailLength_ = 0;
    TWorkerPool pool_;  // last: its threads are joined before anything they touch goes
};
