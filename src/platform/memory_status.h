#pragma once
// The machine's memory as the system reports it.
#include <cstdint>

// Total physical memory in bytes; 0 when the system does not say.
uint64_t total_physical_memory();
