/*
 * While they fit in memory and nothing is in the file, the producer's bytes go straight into
 * memory chunks. Otherwise they are staged into kFrameSize frames. submit hands each frame to two
 * packer threads, or stores it itself without deflating when four are already queued. store
 * reserves each frame's file offset under mutex_, writes with the lock released, and moves
 * finished frames back into sequence order through packed_ into frames_. A loader thread reads
 * frames_ back into chunks_ as memory comes free, Read copies only from chunks_, and changed_
 * wakes whichever side is waiting.
 */
#include "backupset/spill_buffer.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

// Frames waiting for a packer: enough to keep both busy.
constexpr size_t kQueuedFrames = 2 * TSpillBuffer::kPackers;

}  // namespace

TSpillBuffer::TSpillBuffer(std::string spillFile, int64_t memoryLimit)
    : spillFile_(std::move(spillFile)), memoryLimit_(memoryLimit)
{
}

TSpillBuffer::~TSpillBuffer()
{
    Abandon();
    // Abandon comes first: every thread waits on changed_ for broken(), so joining before it would
    // hang.
    for (std::thread& thread : threads_) thread.join();
}

bool TSpillBuffer::Write(const void* data, int64_t size)
{
    const char* bytes = static_cast<const char*>(data);
    {
        std::lock_guard lock(mutex_);
        if (broken()) return false;
        if (size <= 0) return true;
        // Once bytes are on their way through the file, newer ones must follow them.
        if (stage_.empty() && inFile_ == 0 && memoryBytes_ + size <= memoryLimit_) {
            keep_memory(bytes, size);
            changed_.notify_all();
            return true;
        }
    }
    // Runs outside the lock because stage_ belongs to the producer alone. E.g. with a 1 MiB limit
    // and 900 KiB held, a 200 KiB write would reach 1100 KiB, so it is staged, and so is every
    // write after it until the file empties.
    return stage(bytes, size);
}

std::vector<char> TSpillBuffer::spare_piece()
{
    std::vector<char> piece;
    if (spare_.empty()) {
        piece.reserve(kFrameSize);
    } else {
        piece = std::move(spare_.back());
        spare_.pop_back();
        piece.clear();
    }
    return piece;
}

void TSpillBuffer::keep_memory(const char* data, int64_t size)
{
    memoryBytes_ += size;
    while (size > 0) {
        // Fills the last piece up to kFrameSize before taking another: with 200 KiB already in it,
        // a 100 KiB write puts 56 KiB there and 44 KiB in a new piece.
        if (chunks_.empty() || static_cast<int64_t>(chunks_.back().size()) >= kFrameSize)
            chunks_.push_back(spare_piece());
        std::vector<char>& back = chunks_.back();
        const int64_t n = std::min(size, kFrameSize - static_cast<int64_t>(back.size()));
        back.insert(back.end(), data, data + n);
        data += n;
        size -= n;
    }
}

bool TSpillBuffer::stage(const char* data, int64_t size)
{
    if (!file_ && !start()) return false;
    while (size > 0) {
        const int64_t n = std::min(size, kFrameSize - static_cast<int64_t>(stage_.size()));
        stage_.insert(stage_.end(), data, data + n);
        data += n;
        size -= n;
        if (static_cast<int64_t>(stage_.size()) == kFrameSize && !submit()) return false;
    }
    return true;
}

// The file and its threads come with the first spill; most backups never spill.
bool TSpillBuffer::start()
{
    std::unique_ptr<TSpillCoder> loader;
    std::vector<std::unique_ptr<TSpillCoder>> packers;
    try {
        file_ = std::make_unique<TSpillFile>(spillFile_);
        coder_ = std::make_unique<TSpillCoder>(*file_);
        loader = std::make_unique<TSpillCoder>(*file_);
        // The coders are built before the lock is taken, so a failing zlib or cipher start only
        // records the failure through fail.
        for (int i = 0; i < kPackers; ++i) packers.push_back(std::make_unique<TSpillCoder>(*file_));
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    std::lock_guard lock(mutex_);
    stage_ = spare_piece();
    try {
        // Each thread owns its coder through the lambda capture, since a coder serves one thread;
        // coder_ stays with the producer for the frames it stores itself.
        threads_.emplace_back([this, coder = std::move(loader)] { load(*coder); });
        for (auto& packer : packers) threads_.emplace_back([this, coder = std::move(packer)] { pack(*coder); });
    } catch (const std::exception& e) {
        failure_ = e.what();
        changed_.notify_all();
        return false;
    }
    return true;
}

bool TSpillBuffer::submit()
{
    std::unique_lock lock(mutex_);
    if (broken()) return false;
    // Sequence numbers follow arrival order. They later fix both the frame's keystream position
    // and the order in which frames are read back.
    TStagedFrame staged{nextSequence_++, std::move(stage_)};
    ++inFile_;
    spilledTotal_ += static_cast<int64_t>(staged.bytes.size());
    stage_ = spare_piece();
    if (packing_.size() < kQueuedFrames) {
        packing_.push_back(std::move(staged));
        changed_.notify_all();
        return true;
    }
    // Both packers are behind: the frame goes as it is rather than hold the source up.
    return store(*coder_, staged, false, lock);
}

void TSpillBuffer::pack(TSpillCoder& coder)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        // Packers leave only through broken(); finished_ does not stop them, and the destructor's
        // Abandon does.
        changed_.wait(lock, [this] { return broken() || !packing_.empty(); });
        if (broken()) return;
        TStagedFrame staged = std::move(packing_.front());
        packing_.pop_front();
        if (!store(coder, staged, true, lock)) return;
    }
}

bool TSpillBuffer::store(TSpillCoder& coder, TStagedFrame& staged, bool deflate, std::unique_lock<std::mutex>& lock)
{
    // The lock is released while deflating and enciphering so the producer and the other threads
    // can go on; staged is already off every shared queue.
    lock.unlock();
    std::string error;
    // The position is the sequence times kFrameSize: sequence 3 starts at 786432. Since stored
    // never exceeds raw, and raw never exceeds kFrameSize, these ranges never overlap.
    TSpillFrame frame;
    try {
        // Frames never take more room than their bytes: positions a frame apart
        // never use a byte of the keystream twice.
        frame = coder.Pack(staged.bytes.data(), static_cast<int64_t>(staged.bytes.size()),
                           staged.sequence * static_cast<uint64_t>(kFrameSize), deflate);
    } catch (const std::exception& e) {
        error = e.what();
    }
    lock.lock();
    bool written = false;
    if (error.empty()) {
        // Everything before was read back: the file is filled from its start again,
        // so it never grows past the largest backlog.
        if (onDisk_ == 0) fileEnd_ = 0;
        // The offset is reserved under the lock before the write, so two packers writing at once
        // get disjoint ranges. onDisk_ counts the frame from here until the loader takes it back.
        frame.offset = fileEnd_;
        fileEnd_ += frame.stored;
        ++onDisk_;
        lock.unlock();
        written = coder.Put(frame, error);
        lock.lock();
    }
    spare_.push_back(std::move(staged.bytes));
    if (!written) {
        if (failure_.empty()) failure_ = error;
        changed_.notify_all();
        return false;
    }
    packed_.emplace(staged.sequence, frame);
    storedTotal_ += frame.stored;
    // Frames may finish out of order. If 6 is written before 5, it waits in packed_; when 5
    // arrives, the loop moves 5 and then 6 to frames_, and nextFrame_ becomes 7.
    for (auto next = packed_.find(nextFrame_); next != packed_.end(); next = packed_.find(++nextFrame_)) {
        frames_.push_back(next->second);
        packed_.erase(next);
    }
    changed_.notify_all();
    return true;
}

void TSpillBuffer::load(TSpillCoder& coder)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        // A frame is loaded only if it fits under the limit, or whenever memory is empty. That way
        // a frame larger than a small limit still comes through instead of waiting forever.
        changed_.wait(lock, [this] {
            return broken() ||
                   (!frames_.empty() && (memoryBytes_ == 0 || memoryBytes_ + frames_.front().raw <= memoryLimit_));
        });
        if (broken()) return;
        const TSpillFrame frame = frames_.front();
        frames_.pop_front();
        // The piece is taken under the lock because spare_ is shared; Take then fills it with the
        // lock released.
        std::vector<char> raw = spare_piece();
        lock.unlock();
        std::string error;
        bool taken = false;
        try {
            taken = coder.Take(frame, raw, error);
        } catch (const std::exception& e) {
            error = e.what();
        }
        lock.lock();
        // The frame's room in the file is given up even on failure. inFile_ drops only once the
        // bytes are in memory, which keeps Write off the memory path until then.
        --onDisk_;
        if (!taken) {
            if (failure_.empty()) failure_ = error;
            changed_.notify_all();
            return;
        }
        --inFile_;
        memoryBytes_ += frame.raw;
        chunks_.push_back(std::move(raw));
        changed_.notify_all();
    }
}

void TSpillBuffer::Flush()
{
    // stage_ is the producer's alone; before the first spill it is empty and nothing is submitted.
    if (!stage_.empty()) submit();
}

void TSpillBuffer::Finish()
{
    // A frame that cannot be written is the consumer's failure to see.
    Flush();
    std::lock_guard lock(mutex_);
    // Set after the flush, so Read cannot report the end while the last frame is still staged.
    finished_ = true;
    changed_.notify_all();
}

void TSpillBuffer::Abandon()
{
    std::lock_guard lock(mutex_);
    abandoned_ = true;
    changed_.notify_all();
}

bool TSpillBuffer::fail(const std::string& text)
{
    std::lock_guard lock(mutex_);
    if (failure_.empty()) failure_ = text;
    changed_.notify_all();
    return false;
}

int64_t TSpillBuffer::Read(void* data, int64_t size, const std::function<bool()>& stop)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        if (broken()) return -1;
        if (!chunks_.empty()) {
            int64_t count = 0;
            while (count < size && !chunks_.empty()) {
                std::vector<char>& front = chunks_.front();
                // Copies across as many chunks as size needs; chunkOffset_ marks where a half-read
                // front chunk resumes.
                const int64_t n = std::min<int64_t>(size - count, static_cast<int64_t>(front.size() - chunkOffset_));
                std::memcpy(static_cast<char*>(data) + count, front.data() + chunkOffset_, static_cast<size_t>(n));
                chunkOffset_ += static_cast<size_t>(n);
                count += n;
                if (chunkOffset_ == front.size()) {
                    spare_.push_back(std::move(front));
                    chunks_.pop_front();
                    chunkOffset_ = 0;
                }
            }
            memoryBytes_ -= count;
            // Room for the next frame.
            if (!frames_.empty()) changed_.notify_all();
            return count;
        }
        // The end needs Finish and every frame back from the file; a frame still queued, packed or
        // being loaded keeps the consumer waiting.
        if (finished_ && inFile_ == 0) return 0;
        if (stop && stop()) return -1;
        // A timed wait, so stop is asked every 100 ms even when nothing notifies.
        changed_.wait_for(lock, std::chrono::milliseconds(100));
    }
}

std::string TSpillBuffer::FailureText() const
{
    std::lock_guard lock(mutex_);
    return failure_;
}

int64_t TSpillBuffer::SpilledBytes() const
{
    std::lock_guard lock(mutex_);
    return spilledTotal_;
}

int64_t TSpillBuffer::StoredBytes() const
{
    std::lock_guard lock(mutex_);
    return storedTotal_;
}
