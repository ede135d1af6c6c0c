#pragma once
// The stream through which archive data passes: reads and writes go straight to the
// owner's callbacks, so an archive is filled from a pipe or drained into one without a
// temporary file.
#include "backupset/stream.h"

using T7ZipReadCallback = int32_t (*)(void* buffer, int32_t count, void* user);
using T7ZipWriteCallback = int32_t (*)(const void* buffer, int32_t count, void* user);
using T7ZipEventCallback = void (*)(void* user);

class T7ZipIOStream : public TStream {
public:
    T7ZipIOStream() = default;
    ~T7ZipIOStream() override;
    T7ZipIOStream(const T7ZipIOStream&) = delete;
    T7ZipIOStream& operator=(const T7ZipIOStream&) = delete;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    // The offset is ignored: the beginning sets the counter to 0, the end to 1, so the
    // size reads as 1 and the position as the bytes moved since.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;

    T7ZipReadCallback OnRead = nullptr;
    T7ZipWriteCallback OnWrite = nullptr;
    T7ZipEventCallback OnStart = nullptr;
    T7ZipEventCallback OnClose = nullptr;
    void* user = nullptr;

    bool Started() const { return started_; }
    uint64_t ByteCount() const { return counter_; }

private:
    void Start();

    bool started_ = false;
    uint64_t counter_ = 0;
};
