/*
 * Supplies the real clock: local wall time and a steady_clock count that never jumps.
 */
#include "scheduler/service_host.h"

#include <chrono>

TDateTime SystemServiceClock::Now() { return ::Now(); }

int64_t SystemServiceClock::MonotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
