#pragma once
// Writing to a file descriptor until all is written: write() may take less than it
// is given, and a signal may interrupt it.
#include <cstddef>

// The bytes written; fewer than size when a write fails or takes nothing, and errno
// then says why (ENOSPC for a write that took nothing).
size_t write_fully(int fd, const char* data, size_t size);

// False when a write fails or writes nothing; errno is then the failing write's.
inline bool write_all(int fd, const char* data, size_t size) { return write_fully(fd, data, size) == size; }

// Waits until fd has something to read (or its other end closed): true, or false
// when `timeout_ms` passed first.
bool wait_readable(int fd, int timeout_ms);
