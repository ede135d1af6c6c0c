#pragma once
// Files by descriptor: opened never through a link, and written until all is
// written, as write() may take less than it is given and a signal may interrupt it.
#include <cstddef>
#include <string>

// The bytes written; fewer than size when a write fails or takes nothing, and errno
// then says why (ENOSPC for a write that took nothing).
size_t write_fully(int fd, const char* data, size_t size);

// False when a write fails or writes nothing; errno is then the failing write's.
inline bool write_all(int fd, const char* data, size_t size) { return write_fully(fd, data, size) == size; }

// Opens a file for writing, never through a link, close-on-exec: `exclusive` fails
// on a name that is taken, otherwise a file there is cut to nothing; `mode` is a
// new file's. A descriptor, or -1 with errno set.
int open_for_writing(const std::string& path, bool exclusive, unsigned mode);
// Opens a file for reading, close-on-exec; -1 with errno set.
int open_for_reading(const std::string& path);
// False with errno set when the close reports an earlier write that failed.
bool close_file(int fd);

// Waits until fd has something to read (or its other end closed): true, or false
// when `timeout_ms` passed first.
bool wait_readable(int fd, int timeout_ms);
