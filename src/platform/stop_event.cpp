/*
 * Pairs a stop flag with an eventfd. set records the first time it was called, flips the flag and
 * bumps the counter once. wait_fd polls the caller's descriptor beside that eventfd, so either one
 * can end the wait. grace_over measures from the recorded time.
 */
#include "platform/stop_event.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

TStopEvent::TStopEvent() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

TStopEvent::~TStopEvent()
{
    if (fd_ >= 0) ::close(fd_);
}

void TStopEvent::set()
{
    const int64_t now = std::chrono::steady_clock::now().time_since_epoch() / std::chrono::nanoseconds(1);
    int64_t unset = 0;
    // Only the first call stores its time, so grace_over counts from the earliest stop.
    set_at_ns_.compare_exchange_strong(unset, now);
    // exchange lets only one caller write to the eventfd, even when several call set at once.
    if (set_.exchange(true) || fd_ < 0) return;
    // Never read back: the counter stays above zero and the descriptor readable.
    const uint64_t one = 1;
    ssize_t n;
    do n = ::write(fd_, &one, sizeof one);
    while (n < 0 && errno == EINTR);
}

bool TStopEvent::grace_over() const
{
    if (!is_set()) return false;
    const auto since = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(set_at_ns_.load()));
    return std::chrono::steady_clock::now() - since >= kGrace;
}

TFdWait wait_fd(int fd, unsigned events, int timeout_ms, const TStopEvent* stop)
{
    using Clock = std::chrono::steady_clock;
    TFdWait result;
    if (stop != nullptr && stop->is_set()) {
        result.stopped = true;
        return result;
    }
    pollfd p[2] = {};
    p[0].fd = fd;
    if (events & kFdReadable) p[0].events |= POLLIN;
    if (events & kFdWritable) p[0].events |= POLLOUT;
    if (events & kFdUrgent) p[0].events |= POLLPRI;
    // With no stop, or a stop without an eventfd, the -1 makes poll skip this entry.
    p[1].fd = stop != nullptr ? stop->fd() : -1;
    p[1].events = POLLIN;
    // Without a descriptor of its own the stop is looked at every tenth of a second.
    const bool stop_polled = stop != nullptr && stop->fd() < 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
    for (;;) {
        int wait = -1;
        if (timeout_ms >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            wait = left > 0 ? static_cast<int>(left) : 0;
        }
        // For example, a 250 ms timeout with a polled stop waits 100, then 100, then 50 ms, and
        // checks the stop after each wait.
        if (stop_polled && (wait < 0 || wait > 100)) wait = 100;
        const int rc = ::poll(p, 2, wait);
        if (stop != nullptr && stop->is_set()) {
            result.stopped = true;
            return result;
        }
        if (rc < 0 && errno == EINTR) continue;
        if (rc < 0) {
            // Let the caller's next call on the descriptor report it.
            result.ready = events;
            return result;
        }
        if (rc > 0 && p[0].revents != 0) {
            if (p[0].revents & (POLLIN | POLLERR | POLLHUP | POLLNVAL)) result.ready |= kFdReadable;
            if (p[0].revents & (POLLOUT | POLLERR | POLLHUP | POLLNVAL)) result.ready |= kFdWritable;
            if (p[0].revents & POLLPRI) result.ready |= kFdUrgent;
            // A failed socket wakes the call whatever it waits for, to see the failure.
            result.ready &= events;
            // For example, when waiting only for kFdUrgent, a POLLHUP maps to readable and
            // writable. The mask then leaves 0, so urgent is reported instead.
            if (result.ready == 0) result.ready = events;
            return result;
        }
        // Here poll returned 0. With the 100 ms cap for a polled stop, the deadline may not have
        // been reached yet, and then the loop goes round again.
        if (timeout_ms >= 0 && Clock::now() >= deadline) {
            result.timed_out = true;
            return result;
        }
    }
}
