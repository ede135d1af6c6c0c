#pragma once
// A first-in first-out byte queue between a producer that must never wait for its
// consumer and a consumer that takes the bytes at its own pace. What does not fit in
// memory goes to a spill file in frames, enciphered under a key that dies with the
// process and deflated by two threads of the buffer's own (TSpillFile); a frame
// that comes while both are busy goes as it is, so the producer keeps its source's
// pace whatever the CPUs can spare. Another thread brings the frames back into
// memory as room comes free, ahead of the consumer, who so only ever copies from
// memory. Memory stays bounded whatever falls behind.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "backupset/spill_file.h"

class TSpillBuffer {
public:
    // The bytes gathered into one frame of the spill file, and held in one piece of
    // memory: the pieces are used again, so what the buffer takes stays near its
    // memory limit however the threads' allocators keep what was freed.
    static constexpr int64_t kFrameSize = 256 << 10;
    static constexpr int kPackers = 2;

    // `spillFile` must exist (created empty by the owner, who also removes it);
    // it is opened only when memory first runs full.
    TSpillBuffer(std::string spillFile, int64_t memoryLimit);
    // Abandons and waits for the buffer's threads.
    ~TSpillBuffer();
    TSpillBuffer(const TSpillBuffer&) = delete;
    TSpillBuffer& operator=(const TSpillBuffer&) = delete;

    // Producer. False once the buffer was abandoned or the spill file failed (the
    // reason is then FailureText()). It waits at most for a disk write.
    bool Write(const void* data, int64_t size);
    // Producer, when no more comes for a while: bytes still being gathered into a
    // frame go to the file, where the consumer can have them.
    void Flush();
    // No more data will come.
    void Finish();

    // Consumer: waits until bytes are there and returns up to `size` of them; 0 at
    // the end of the data, -1 after a failure or when `stop` said true (asked about
    // every tenth of a second while it waits).
    int64_t Read(void* data, int64_t size, const std::function<bool()>& stop = {});

    // Either side gives up: every wait ends and further writes are refused.
    void Abandon();

    std::string FailureText() const;
    // Bytes sent to the spill file so far, and the room those written took there.
    int64_t SpilledBytes() const;
    int64_t StoredBytes() const;

private:
    // A frame's bytes on their way to the file, in the order they came.
    struct TStagedFrame {
        uint64_t sequence;
        std::vector<char> bytes;
    };

    // The producer's.
    bool stage(const char* data, int64_t size);
    bool submit();
    bool start();
    // The buffer's threads.
    void pack(TSpillCoder& coder);
    void load(TSpillCoder& coder);
    // Packs and writes a frame, the lock let go meanwhile.
    bool store(TSpillCoder& coder, TStagedFrame& staged, bool deflate, std::unique_lock<std::mutex>& lock);
    bool fail(const std::string& text);
    // Under the lock.
    std::vector<char> spare_piece();
    void keep_memory(const char* data, int64_t size);
    bool broken() const { return abandoned_ || !failure_.empty(); }

    const std::string spillFile_;
    const int64_t memoryLimit_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<char>> chunks_;  // all of them come before the frames
    size_t chunkOffset_ = 0;                // bytes of the front chunk already read
    int64_t memoryBytes_ = 0;
    std::vector<std::vector<char>> spare_;    // read pieces, for new ones
    std::deque<TStagedFrame> packing_;        // frames waiting for a packer
    std::map<uint64_t, TSpillFrame> packed_;  // written, waiting for the ones before
    std::deque<TSpillFrame> frames_;          // in the file, oldest first
    uint64_t nextSequence_ = 0;
    uint64_t nextFrame_ = 0;  // the sequence frames_ waits for
    int inFile_ = 0;          // frames on their way through the file
    int onDisk_ = 0;          // frames holding room in the file
    int64_t fileEnd_ = 0;     // where the next frame goes
    int64_t spilledTotal_ = 0;
    int64_t storedTotal_ = 0;
    bool finished_ = false;
    bool abandoned_ = false;
    std::string failure_;
    std::unique_ptr<TSpillFile> file_;
    std::unique_ptr<TSpillCoder> coder_;  // the producer's
    std::vector<char> stage_;             // the producer's next frame; newer bytes queue behind it
    std::vector<std::thread> threads_;
};
