#pragma once
// The process-wide count of bytes the current job moved: each engine sets it to 0
// before its first item, its writers and readers add to it, the window reads it.
#include <atomic>
#include <cstdint>

extern std::atomic<int64_t> g_job_bytes;
