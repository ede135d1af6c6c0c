#include "platform/memory_status.h"

#include <sys/sysinfo.h>

uint64_t total_physical_memory()
{
    struct sysinfo info {};
    if (sysinfo(&info) != 0) return 0;
    // 64-bit before multiplying: the product overflows 32 bits beyond 4 GiB.
    return static_cast<uint64_t>(info.totalram) * info.mem_unit;
}
