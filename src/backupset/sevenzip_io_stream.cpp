/*
 * Adapts the owner's plain function callbacks to TStream. Each read or write first fires OnStart
 * once, then forwards a count clamped to int32, and adds what was moved to the counter that Seek
 * reports.
 */
#include "backupset/sevenzip_io_stream.h"

#include <algorithm>
#include <limits>

namespace {

// Keeps counts in int32 range: 5,000,000,000 becomes 2,147,483,647, and negatives become 0.
int32_t clamp_count(int64_t count)
{
    return static_cast<int32_t>(std::clamp<int64_t>(count, 0, std::numeric_limits<int32_t>::max()));
}

}  // namespace

T7ZipIOStream::~T7ZipIOStream()
{
    if (OnClose) OnClose(user);
}

// OnStart fires only once, before the first read or write, whichever comes first.
void T7ZipIOStream::Start()
{
    if (started_) return;
    started_ = true;
    if (OnStart) OnStart(user);
}

int64_t T7ZipIOStream::Read(void* buffer, int64_t count)
{
    Start();
    if (!OnRead) return 0;
    const int32_t n = OnRead(buffer, clamp_count(count), user);
    if (n > 0) counter_ += static_cast<uint64_t>(n);
    return n;
}

int64_t T7ZipIOStream::Write(const void* buffer, int64_t count)
{
    Start();
    if (!OnWrite) return 0;
    const int32_t n = OnWrite(buffer, clamp_count(count), user);
    if (n > 0) counter_ += static_cast<uint64_t>(n);
    return n;
}

int64_t T7ZipIOStream::Seek(int64_t, TSeekOrigin origin)
{
    if (origin == TSeekOrigin::soBeginning)
        counter_ = 0;
    else if (origin == TSeekOrigin::soEnd)
        counter_ = 1;
    return static_cast<int64_t>(counter_);
}
