#pragma once
// Writing to a file descriptor until all is written: write() may take less than it
// is given, and a signal may interrupt it.
#include <cstddef>

// False when a write fails or writes nothing; errno is then the failing write's.
bool write_all(int fd, const char* data, size_t size);
