#pragma once
// The machine's memory as the system reports it.
#include <cstdint>

// Total physical memory in bytes; 0 when the system does not say.
uint64_t total_physical_memory();
// Memory that new work can have without swapping, in bytes (the system's own
// estimate, caches it can drop included); 0 when the system does not say.
uint64_t available_physical_memory();
