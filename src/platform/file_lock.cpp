/*
 * Lock files, locked whole with flock or byte by byte with open-file-description fcntl locks, each
 * retried after a signal.
 */
#include "platform/file_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

int open_lock_file(const std::string& path, unsigned mode)
{
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, static_cast<mode_t>(mode));
}

void close_lock_file(int fd)
{
    if (fd >= 0) ::close(fd);
}

bool lock_whole_file(int fd, TLockWait wait)
{
    // LOCK_NB makes a held lock fail at once instead of blocking.
    const int operation = wait == TLockWait::kWait ? LOCK_EX : LOCK_EX | LOCK_NB;
    int rc;
    do rc = ::flock(fd, operation);
    while (rc != 0 && errno == EINTR);
    return rc == 0;
}

void unlock_whole_file(int fd) { ::flock(fd, LOCK_UN); }

bool lock_file_byte(int fd, int64_t index)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(index);
    lock.l_len = 1;
    int rc;
    do {
        // F_OFD_SETLK never waits, so the loop repeats only after a signal.
        rc = ::fcntl(fd, F_OFD_SETLK, &lock);
    } while (rc < 0 && errno == EINTR);
    return rc == 0;
}

pid_t this_process_id() { return ::getpid(); }
