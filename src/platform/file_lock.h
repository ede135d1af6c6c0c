#pragma once
// The one file lock of the programs. A whole-file lock (flock) and a byte lock
// (an open-file-description lock) both belong to an open file description, not to
// a process or thread: every descriptor opened apart excludes the others, also
// within one process, and the kernel drops the lock when the last descriptor of
// the description closes, however its holder ends.
#include <cstdint>
#include <string>
#include <sys/types.h>

enum class TLockWait {
    kWait,    // until the holder lets go
    kNoWait,  // fails with EWOULDBLOCK while it is held
};

// Opens `path` for reading and writing, created with `mode` when missing, never
// through a link and close-on-exec, so no started program inherits the lock: its
// descriptor, or -1 with errno set.
int open_lock_file(const std::string& path, unsigned mode);
// Closes a descriptor of a lock file (-1 is left alone); its lock goes with the last one.
void close_lock_file(int fd);

// The exclusive whole-file lock, taken again when a signal interrupts the wait:
// false with errno set.
bool lock_whole_file(int fd, TLockWait wait);
void unlock_whole_file(int fd);

// Byte `index` of the file, exclusively and without waiting: false with errno set
// (EAGAIN or EACCES while another description holds it).
bool lock_file_byte(int fd, int64_t index);

// This process; a lock file opened before a fork belongs to the parent's process.
pid_t this_process_id();
