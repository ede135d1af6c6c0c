/*
 * Runs a fixed set of threads that take tasks from one queue guarded by a mutex and a condition
 * variable. Post appends a task and wakes one thread; run waits for work or the stop flag. stop
 * sets the flag, drops queued tasks and joins every thread; the destructor calls it, and so does a
 * failed construction.
 */
#include "platform/worker_pool.h"

#include <sched.h>

TWorkerPool::TWorkerPool(unsigned size)
{
    try {
        threads_.reserve(size);
        for (unsigned i = 0; i < size; ++i) threads_.emplace_back([this] { run(); });
    } catch (...) {
        stop();
        throw;
    }
}

TWorkerPool::~TWorkerPool() { stop(); }

void TWorkerPool::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        tasks_.clear();
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
}

void TWorkerPool::Post(std::function<void()> task)
{
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void TWorkerPool::run()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            // The flag is checked before the queue, so workers end even with tasks still queued.
            if (stopping_) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

unsigned usable_core_count()
{
    unsigned cores = 0;
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) cores = static_cast<unsigned>(CPU_COUNT(&set));
    if (cores == 0) cores = std::thread::hardware_concurrency();
    return cores > 0 ? cores : 1;
}

unsigned TWorkerPool::DefaultSize()
{
    const unsigned cores = usable_core_count();
    return cores > 1 ? cores - 1 : 1;
}
