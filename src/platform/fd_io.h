#pragma once
// Files by descriptor: opened never through a link, and written until all is
// written, as write() may take less than it is given and a signal may interrupt it.
#include <cstddef>
#include <cstdint>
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

// Makes writes and reads through this descriptor return at once (EAGAIN) instead of
// waiting; the other end of a pipe keeps its own way. False with errno set.
bool set_nonblocking(int fd);

// Waits until fd has something to read (or its other end closed): true, or false
// when `timeout_ms` passed first.
bool wait_readable(int fd, int timeout_ms);

// How open_file opens: kCreate empties a file that is there, kCreateExclusive fails
// on one (EEXIST), kAppend creates a missing file and writes each write at its end.
// The creating forms open for reading and writing. kReadNoLink fails (ELOOP) on a
// symbolic link.
enum class TFileOpen { kRead, kReadNoLink, kWrite, kReadWrite, kCreate, kCreateExclusive, kAppend };
// A close-on-exec descriptor; a new file gets `mode` less the umask. -1 with errno set.
int open_file(const std::string& path, TFileOpen how, unsigned mode = 0666);
// False with errno set (also when the close reports an earlier write that failed);
// the descriptor is gone either way.
bool close_fd(int fd);
// Closes fd when it is open and marks it closed.
void close_and_clear(int& fd);
// Reads until `size` bytes or the end of the file; the bytes read, or -1 with errno
// set when a read fails.
int64_t read_fully(int fd, char* data, size_t size);
// One read, retried when a signal interrupts it: the bytes read (0 at the end of the
// file), or -1 with errno set.
int64_t read_some(int fd, char* data, size_t size);
// One read at `offset`, leaving the file's position alone; as read_some otherwise.
int64_t read_at(int fd, char* data, size_t size, int64_t offset);
// Writes all of data at `offset`, leaving the file's position alone: false with errno
// set when a write fails or takes nothing (ENOSPC).
bool write_all_at(int fd, const char* data, size_t size, int64_t offset);
// Asks for a pipe of `size` bytes; the pipe's size afterwards (the old one when the
// system refuses), or -1 when fd is no pipe.
int set_pipe_size(int fd, int size);
enum class TSeekFrom { kStart, kCurrent, kEnd };
// The new position, or -1 with errno set.
int64_t seek_fd(int fd, int64_t offset, TSeekFrom from);
// False with errno set.
bool truncate_fd(int fd, int64_t size);
// The size of the open file, or -1 with errno set.
int64_t fd_size(int fd);
