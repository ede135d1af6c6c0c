/*
 * Thin wrappers over POSIX descriptor calls that retry after EINTR and loop over partial reads and
 * writes, so callers see whole transfers or a failure with errno set.
 */
#include "platform/fd_io.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

size_t write_fully(int fd, const char* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        // A write that returns 0 sets no errno, so ENOSPC is put there for the caller to report.
        if (n == 0) errno = ENOSPC;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

int open_for_writing(const std::string& path, bool exclusive, unsigned mode)
{
    // O_EXCL and O_TRUNC are alternatives here: with O_EXCL a taken name fails with EEXIST,
    // otherwise a file there is emptied; O_NOFOLLOW makes a final symbolic link fail.
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC);
    return ::open(path.c_str(), flags, static_cast<mode_t>(mode));
}

bool set_nonblocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool wait_readable(int fd, int timeout_ms)
{
    pollfd p{fd, POLLIN, 0};
    int rc;
    // Each retry after a signal waits the full timeout_ms again.
    do rc = ::poll(&p, 1, timeout_ms);
    while (rc < 0 && errno == EINTR);
    // An error is for the read that follows to report.
    return rc != 0;
}

int open_file(const std::string& path, TFileOpen how, unsigned mode)
{
    int flags = O_CLOEXEC;
    switch (how) {
    case TFileOpen::kRead: flags |= O_RDONLY; break;
    case TFileOpen::kReadNoLink: flags |= O_RDONLY | O_NOFOLLOW; break;
    case TFileOpen::kWrite: flags |= O_WRONLY; break;
    case TFileOpen::kReadWrite: flags |= O_RDWR; break;
    case TFileOpen::kCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case TFileOpen::kCreateExclusive: flags |= O_RDWR | O_CREAT | O_EXCL; break;
    case TFileOpen::kAppend: flags |= O_RDWR | O_CREAT | O_APPEND; break;
    }
    return ::open(path.c_str(), flags, static_cast<mode_t>(mode));
}

bool close_fd(int fd) { return ::close(fd) == 0; }

void close_and_clear(int& fd)
{
    // Any close error is ignored; fd becomes -1, so a second call does nothing.
    if (fd >= 0) ::close(fd);
    fd = -1;
}

int64_t read_fully(int fd, char* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        // End of file stops the loop early, so a count below size means the file ended, not that a
        // read failed.
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}

int64_t read_some(int fd, char* data, size_t size)
{
    ssize_t n;
    do n = ::read(fd, data, size);
    while (n < 0 && errno == EINTR);
    return n;
}

int64_t read_at(int fd, char* data, size_t size, int64_t offset)
{
    ssize_t n;
    do n = ::pread(fd, data, size, static_cast<off_t>(offset));
    while (n < 0 && errno == EINTR);
    return n;
}

bool write_all_at(int fd, const char* data, size_t size, int64_t offset)
{
    for (size_t done = 0; done < size;) {
        // The offset advances with done, so a short pwrite continues exactly where it stopped.
        const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = ENOSPC;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

int set_pipe_size(int fd, int size)
{
    // F_SETPIPE_SZ returns the size actually set, which the kernel may round up from the request;
    // when it refuses, the current size is asked for instead.
    const int now = ::fcntl(fd, F_SETPIPE_SZ, size);
    return now >= 0 ? now : ::fcntl(fd, F_GETPIPE_SZ);
}

int64_t seek_fd(int fd, int64_t offset, TSeekFrom from)
{
    const int whence = from == TSeekFrom::kStart ? SEEK_SET : from == TSeekFrom::kCurrent ? SEEK_CUR : SEEK_END;
    return ::lseek(fd, offset, whence);
}

bool truncate_fd(int fd, int64_t size) { return ::ftruncate(fd, size) == 0; }

int64_t fd_size(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 ? st.st_size : -1;
}
