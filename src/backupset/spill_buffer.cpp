#include "backupset/spill_buffer.h"

#include <algorithm>
#include <chrono>
#include <cstring>

TSpillBuffer::TSpillBuffer(std::string spillFile, int64_t memoryLimit)
    : spillFile_(std::move(spillFile)), memoryLimit_(memoryLimit)
{
}

TSpillBuffer::~TSpillBuffer() = default;

bool TSpillBuffer::Write(const void* data, int64_t size)
{
    std::unique_lock lock(mutex_);
    if (abandoned_ || !failure_.empty()) return false;
    if (size <= 0) return true;
    const char* bytes = static_cast<const char*>(data);
    // Once bytes wait in the file, newer ones must queue behind them there.
    if (spillEnd_ == spillRead_ && memoryBytes_ + size <= memoryLimit_) {
        chunks_.emplace_back(bytes, bytes + size);
        memoryBytes_ += size;
    } else if (!Spill(bytes, size)) {
        changed_.notify_all();
        return false;
    }
    changed_.notify_all();
    return true;
}

// Disk writes and reads are short and keep the lock: the producer then never waits
// for more than one of them.
bool TSpillBuffer::Spill(const char* data, int64_t size)
{
    try {
        if (!spillWriter_) spillWriter_ = std::make_unique<TFileStream>(spillFile_, fmOpenWrite);
        spillWriter_->Seek(spillEnd_, TSeekOrigin::soBeginning);
        if (spillWriter_->Write(data, size) != size) {
            failure_ = "Cannot write the spill file \"" + spillFile_ +
                       "\": " + system_error_text(spillWriter_->LastError());
            return false;
        }
    } catch (const std::exception& e) {
        failure_ = e.what();
        return false;
    }
    spillEnd_ += size;
    spilledTotal_ += size;
    return true;
}

void TSpillBuffer::Finish()
{
    std::lock_guard lock(mutex_);
    finished_ = true;
    changed_.notify_all();
}

void TSpillBuffer::Abandon()
{
    std::lock_guard lock(mutex_);
    abandoned_ = true;
    changed_.notify_all();
}

int64_t TSpillBuffer::Read(void* data, int64_t size, const std::function<bool()>& stop)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        if (abandoned_ || !failure_.empty()) return -1;
        if (!chunks_.empty()) {
            std::vector<char>& front = chunks_.front();
            const int64_t count = std::min<int64_t>(size, static_cast<int64_t>(front.size() - chunkOffset_));
            std::memcpy(data, front.data() + chunkOffset_, static_cast<size_t>(count));
            chunkOffset_ += static_cast<size_t>(count);
            memoryBytes_ -= count;
            if (chunkOffset_ == front.size()) {
                chunks_.pop_front();
                chunkOffset_ = 0;
            }
            return count;
        }
        if (spillRead_ < spillEnd_) return ReadSpilled(data, size);
        if (finished_) return 0;
        if (stop && stop()) return -1;
        changed_.wait_for(lock, std::chrono::milliseconds(100));
    }
}

int64_t TSpillBuffer::ReadSpilled(void* data, int64_t size)
{
    const int64_t count = std::min(size, spillEnd_ - spillRead_);
    try {
        if (!spillReader_) spillReader_ = std::make_unique<TFileStream>(spillFile_, fmOpenRead);
        spillReader_->Seek(spillRead_, TSeekOrigin::soBeginning);
        if (spillReader_->Read(data, count) != count) {
            failure_ = "Cannot read the spill file \"" + spillFile_ + "\"";
            return -1;
        }
    } catch (const std::exception& e) {
        failure_ = e.what();
        return -1;
    }
    spillRead_ += count;
    // Drained: the file is filled from its start again, so it never grows past the
    // largest backlog.
    if (spillRead_ == spillEnd_) spillRead_ = spillEnd_ = 0;
    return count;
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
