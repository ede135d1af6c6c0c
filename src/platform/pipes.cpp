/*
 * Creates pipes and unnamed temporary files whose descriptors are moved to or above a given number
 * and marked close-on-exec. It also writes into a child's non-blocking input while draining the
 * child's output, polling both so that neither side waits on the other forever.
 */
#include "platform/pipes.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "platform/fd_io.h"

bool TPipe::Open(int lowest_fd, bool nonblocking)
{
    // Closes any ends still held, so reopening leaks nothing.
    Close();
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | (nonblocking ? O_NONBLOCK : 0)) != 0) return false;
    read_end = fds[0];
    write_end = fds[1];
    if (raise_fd(read_end, lowest_fd) && raise_fd(write_end, lowest_fd)) return true;
    // Close may change errno, so the error from raise_fd is kept and restored.
    const int saved = errno;
    Close();
    errno = saved;
    return false;
}

void TPipe::Close()
{
    close_and_clear(read_end);
    close_and_clear(write_end);
}

int TPipe::TakeReadEnd()
{
    const int fd = read_end;
    read_end = -1;
    return fd;
}

int TPipe::TakeWriteEnd()
{
    const int fd = write_end;
    write_end = -1;
    return fd;
}

bool raise_fd(int& fd, int lowest_fd)
{
    if (fd >= lowest_fd) return true;
    // F_DUPFD_CLOEXEC picks the lowest free number at or above lowest_fd; the old low number is
    // closed only after the copy succeeds.
    const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, lowest_fd);
    if (high < 0) return false;
    ::close(fd);
    fd = high;
    return true;
}

int open_unnamed_file(int lowest_fd)
{
    // O_TMPFILE creates a file in P_tmpdir that has no name.
    int fd = ::open(P_tmpdir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 || raise_fd(fd, lowest_fd)) return fd;
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
}

bool write_all_taking_output(int input, const char* data, size_t size, int output, bool& output_ended,
                             const std::function<void(const char*, size_t)>& take)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(input, data + done, size - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // A write that accepts no bytes is reported as ENOSPC.
        if (n == 0) errno = ENOSPC;
        if (n == 0 || errno != EAGAIN) return false;
        // poll ignores a negative descriptor, so an ended output is no longer watched.
        pollfd p[2] = {{input, POLLOUT, 0}, {output_ended ? -1 : output, POLLIN, 0}};
        if (::poll(p, 2, -1) < 0 && errno != EINTR) return false;
        // No output pending: input became writable, or poll was interrupted, so the write is
        // retried.
        if (p[1].revents == 0) continue;
        char buffer[16384];
        const int64_t got = read_some(output, buffer, sizeof buffer);
        // read_some returning 0 or less (end or error) stops output from being watched.
        if (got > 0)
            take(buffer, static_cast<size_t>(got));
        else
            output_ended = true;
    }
    return true;
}
