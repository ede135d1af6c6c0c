#include "platform/pipes.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "platform/fd_io.h"

bool TPipe::Open(int lowest_fd, bool nonblocking)
{
    Close();
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | (nonblocking ? O_NONBLOCK : 0)) != 0) return false;
    read_end = fds[0];
    write_end = fds[1];
    if (raise_fd(read_end, lowest_fd) && raise_fd(write_end, lowest_fd)) return true;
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
    const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, lowest_fd);
    if (high < 0) return false;
    ::close(fd);
    fd = high;
    return true;
}

int open_unnamed_file(int lowest_fd)
{
    int fd = ::open(P_tmpdir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 || raise_fd(fd, lowest_fd)) return fd;
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
}

std::optional<std::string> peek_pipe(int fd, size_t max)
{
    // Reading would take the bytes; tee copies what waits into a pipe of our own.
    TPipe copy;
    if (!copy.Open(0, true)) return std::nullopt;
    const ssize_t n = ::tee(fd, copy.write_end, max, SPLICE_F_NONBLOCK);
    if (n < 0 && errno != EAGAIN) return std::nullopt;
    std::string text;
    if (n > 0) {
        text.resize(static_cast<size_t>(n));
        const int64_t got = read_some(copy.read_end, text.data(), text.size());
        text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    }
    return text;
}
