#pragma once
// A stop that a waiting call hears at once: set from any thread, after which its
// descriptor stays readable, so a wait on a socket can wait on the stop as well.
#include <atomic>

class TStopEvent {
public:
    TStopEvent();
    ~TStopEvent();
    TStopEvent(const TStopEvent&) = delete;
    TStopEvent& operator=(const TStopEvent&) = delete;

    // Idempotent.
    void set();
    bool is_set() const { return set_.load(); }
    // Readable once set; -1 when the system had none to give (is_set still tells).
    int fd() const { return fd_; }

private:
    int fd_ = -1;
    std::atomic<bool> set_{false};
};

// What a wait on a descriptor asks for and what it saw.
enum TFdEvents : unsigned { kFdReadable = 1, kFdWritable = 2, kFdUrgent = 4 };
struct TFdWait {
    unsigned ready = 0;  // TFdEvents; an error or hang-up counts as readable and writable
    bool stopped = false;
    bool timed_out = false;
};

// Waits until `fd` is ready for one of `events`, `stop` (when given) is set, or
// `timeout_ms` passed (-1: no limit). A stop wins over readiness.
TFdWait wait_fd(int fd, unsigned events, int timeout_ms, const TStopEvent* stop);
