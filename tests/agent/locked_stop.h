#pragma once
// A stop that comes while a tool of the run waits on a table lock held by another
// session: whether the run ends before the lock goes, as only the stop can make it.
#include <atomic>
#include <chrono>
#include <thread>

#include "agent/job_context.h"
#include "scheduler/clock_program_support.h"
#include "support/table_lock.h"

namespace halvora::test {

// Runs `run` while `lock` is held and asks `context` to stop once one more session
// waits on a lock in `database`; true when `run` ended while the lock was still
// held. The lock is let go 30 s after the stop, so that a run that waits for it
// cannot hang the test.
template <typename Run>
bool endsBeforeTheLockGoes(TJobContext& context, const std::string& database, TableLock& lock, Run run)
{
    const int waiting = newestSessionWaitingOnLock(database);
    std::atomic<bool> over{false};
    std::atomic<bool> released{false};
    std::thread stopper([&] {
        eventually([&] { return over.load() || newestSessionWaitingOnLock(database) > waiting; }, 30000);
        context.request_stop();
        eventually([&] { return over.load(); }, 30000);
        released = true;
        lock.release();
    });
    run();
    const bool held = !released.load();
    over = true;
    stopper.join();
    return held;
}

}  // namespace halvora::test
