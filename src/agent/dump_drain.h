#pragma once
// Reads the dump tool's output on a thread of its own, at the tool's pace, into a
// spill buffer beside the backup. An archive library that stops reading while it
// compresses would otherwise stall the tool until the server drops its connection.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "backupset/spill_buffer.h"

struct TCOMMAND_HANDLE;

class TDumpDrain {
public:
    // How much of the dump waits in memory before the spill file takes the rest.
    static constexpr int64_t kMemoryLimit = 64 << 20;

    // `spillFile` exists, empty; the owner removes it after the drain has ended.
    TDumpDrain(TCOMMAND_HANDLE* tool, std::string spillFile, int64_t memoryLimit = kMemoryLimit);
    // Abandons and waits for the thread.
    ~TDumpDrain();
    TDumpDrain(const TDumpDrain&) = delete;
    TDumpDrain& operator=(const TDumpDrain&) = delete;

    TSpillBuffer& Buffer() { return buffer_; }
    // The failed read's system error once Read of the buffer returned 0 or -1; 0 when
    // the dump simply ended.
    int ReadError() const { return readError_.load(); }
    // Stops reading; the tool, if still writing, is then ended by its owner.
    void Stop();

private:
    void Run();

    TCOMMAND_HANDLE* tool_;
    TSpillBuffer buffer_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> readError_{0};
    std::thread thread_;
};
