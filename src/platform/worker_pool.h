#pragma once
// A fixed set of threads that run posted tasks. The threads live exactly as long as
// the pool: its destruction drops the tasks not yet started, waits for the running
// ones and joins every thread, so a pool that goes leaves nothing behind.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The cores this process may run on, at least one.
unsigned usable_core_count();

class TWorkerPool {
public:
    // Starts the threads; raises std::system_error when the system refuses one
    // (the ones already started are joined first).
    explicit TWorkerPool(unsigned size);
    ~TWorkerPool();
    TWorkerPool(const TWorkerPool&) = delete;
    TWorkerPool& operator=(const TWorkerPool&) = delete;

    // Tasks must not throw: a thread has no one to tell.
    void Post(std::function<void()> task);
    unsigned Size() const { return static_cast<unsigned>(threads_.size()); }

    // The cores this process may run on less one (the thread that feeds the pool
    // and the tools it reads from keep a core), at least one.
    static unsigned DefaultSize();

private:
    void run();
    void stop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};
