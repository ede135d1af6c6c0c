#pragma once
// A stop that comes while a tool of the run waits on a table lock held by another
// session: how long the run takes to end after it.
#include <atomic>
#include <chrono>
#include <thread>

#include "agent/job_context.h"
#include "scheduler/clock_program_support.h"
#include "support/table_lock.h"

namespace halvora::test {

// Runs `run` while `lock` is held and asks `context` to stop once one more session
// waits on a lock in `database`; returns the seconds from the stop to the end of
// `run`. The lock is let go 30 s after the stop, so that a run that waits for it
// cannot hang the test.
template <typename Run>
double secondsFromStopToEnd(TJobContext& context, const std::string& database, TableLock& lock, Run run)
{
    using Clock = std::chrono::steady_clock;
    const int waiting = newestSessionWaitingOnLock(database);
    std::atomic<bool> over{false};
    Clock::time_point stopped_at{};
    std::thread stopper([&] {
        eventually([&] { return over.load() || newestSessionWaitingOnLock(database) > waiting; }, 30000);
        stopped_at = Clock::now();
        context.request_stop();
        eventually([&] { return over.load(); }, 30000);
        lock.release();
    });
    run();
    const Clock::time_point ended = Clock::now();
    over = true;
    stopper.join();
    return std::chrono::duration<double>(ended - stopped_at).count();
}

}  // namespace halvora::test
