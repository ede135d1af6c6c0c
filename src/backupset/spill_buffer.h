#pragma once
// A first-in first-out byte queue between a producer that must never wait for its
// consumer and a consumer that takes the bytes at its own pace. What does not fit in
// memory goes to a spill file and comes back from it in order, so the producer waits
// at most for a disk write, and memory stays bounded whatever falls behind.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "backupset/stream.h"

class TSpillBuffer {
public:
    // `spillFile` must exist (created empty by the owner, who also removes it);
    // it is opened only when memory first runs full.
    TSpillBuffer(std::string spillFile, int64_t memoryLimit);
    ~TSpillBuffer();
    TSpillBuffer(const TSpillBuffer&) = delete;
    TSpillBuffer& operator=(const TSpillBuffer&) = delete;

    // Producer. False once the buffer was abandoned or the spill file failed (the
    // reason is then FailureText()).
    bool Write(const void* data, int64_t size);
    // No more data will come.
    void Finish();

    // Consumer: waits until bytes are there and returns up to `size` of them; 0 at
    // the end of the data, -1 after a failure or when `stop` said true (asked about
    // every tenth of a second while it waits).
    int64_t Read(void* data, int64_t size, const std::function<bool()>& stop = {});

    // Either side gives up: every wait ends and further writes are refused.
    void Abandon();

    std::string FailureText() const;
    // Bytes written to the spill file so far, for tests and the log.
    int64_t SpilledBytes() const;

private:
    // Both run under the lock.
    bool Spill(const char* data, int64_t size);
    int64_t ReadSpilled(void* data, int64_t size);

    const std::string spillFile_;
    const int64_t memoryLimit_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<char>> chunks_;  // all of them come before the spilled bytes
    size_t chunkOffset_ = 0;                // bytes of the front chunk already read
    int64_t memoryBytes_ = 0;
    std::unique_ptr<TFileStream> spillWriter_;
    std::unique_ptr<TFileStream> spillReader_;
    int64_t spillRead_ = 0;  // [spillRead_, spillEnd_) is waiting in the file
    int64_t spillEnd_ = 0;
    int64_t spilledTotal_ = 0;
    bool finished_ = false;
    bool abandoned_ = false;
    std::string failure_;
};
