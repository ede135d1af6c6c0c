/*
 * Turns signals into bytes on a nonblocking pipe. install_signal_pipe points each listed signal at
 * note_signal, which writes the signal number as one byte. An event loop watching signal_pipe_fd
 * then calls take_signal to read the signals back one at a time. The pipe is made once and shared
 * by every installed signal, and the other functions name the signals used or block or ignore
 * them.
 */
#include "platform/signal_pipe.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_signal_pipe[2] = {-1, -1};

void note_signal(int sig)
{
    // errno is put back because the handler may interrupt code between a failing call and its read
    // of errno.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(sig);
    // The pipe is nonblocking, so a full pipe drops the byte instead of stalling the handler.
    [[maybe_unused]] const ssize_t n = ::write(g_signal_pipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

bool install_signal_pipe(std::span<const int> numbers, bool keep_ignored)
{
    if (g_signal_pipe[0] < 0 && ::pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    struct sigaction sa {};
    sa.sa_handler = note_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : numbers) {
        struct sigaction before {};
        if (keep_ignored && ::sigaction(sig, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        ::sigaction(sig, &sa, nullptr);
    }
    // A program started with them blocked hears one that came early only now.
    sigset_t set;
    sigemptyset(&set);
    for (int sig : numbers) sigaddset(&set, sig);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    return true;
}

int signal_pipe_fd() { return g_signal_pipe[0]; }

std::span<const int> stop_signals()
{
    static constexpr int numbers[] = {SIGTERM, SIGINT, SIGHUP};
    return numbers;
}

int reload_signal() { return SIGHUP; }

int child_ended_signal() { return SIGCHLD; }

void ignore_write_signals()
{
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}
void ignore_broken_pipe_signal() { std::signal(SIGPIPE, SIG_IGN); }

void block_signals_in_thread(std::span<const int> numbers)
{
    sigset_t set;
    sigemptyset(&set);
    for (int sig : numbers) sigaddset(&set, sig);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int take_signal()
{
    unsigned char sig = 0;
    ssize_t n;
    do n = ::read(g_signal_pipe[0], &sig, 1);
    while (n < 0 && errno == EINTR);
    // 0 also covers an empty pipe, where the nonblocking read fails with EAGAIN.
    return n == 1 ? sig : 0;
}
