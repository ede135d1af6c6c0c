/*
 * Reads the machine's memory from Linux: the total from sysinfo scaled by its unit size, and the
 * available amount from the MemAvailable line of /proc/meminfo.
 */
#include "platform/memory_status.h"

#include <sys/sysinfo.h>

#include <cstdio>

uint64_t total_physical_memory()
{
    struct sysinfo info {};
    if (sysinfo(&info) != 0) return 0;
    // 64-bit before multiplying: the product overflows 32 bits beyond 4 GiB.
    return static_cast<uint64_t>(info.totalram) * info.mem_unit;
}

uint64_t available_physical_memory()
{
    std::FILE* info = std::fopen("/proc/meminfo", "re");
    if (!info) return 0;
    char line[256];
    unsigned long long kib = 0;
    while (std::fgets(line, sizeof line, info))
        if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) break;
    std::fclose(info);
    return static_cast<uint64_t>(kib) * 1024;
}
