#pragma once
// A stop that a waiting call hears at once: set from any thread, after which its
// descriptor stays readable, so a wait on a socket can wait on the stop as well.
#include <atomic>
#include <chrono>
#include <cstdint>

class TStopEvent {
public:
    TStopEvent();
    ~TStopEvent();
    TStopEvent(const TStopEvent&) = delete;
    TStopEvent& operator=(const TStopEvent&) = delete;

    // Idempotent.
    void set();
    bool is_set() const { return set_.load(); }
    // A wait for another program that a stop ends may still last this long after it:
    // a stopped run can then still record itself past a brief hold, and never waits
    // on a long one.
    static constexpr std::chrono::milliseconds kGrace{500};
    // True once the stop was set kGrace ago or more.
    bool grace_over() const;
    // Readable once set; -1 when the system had none to give (is_set still tells).
    int fd() const { return fd_; }

private:
    int fd_ = -1;
    std::atomic<bool> set_{false};
    std::atomic<int64_t> set_at_ns_{0};  // steady clock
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
