#pragma once
// Pipes and unnamed files between the agent and the tools it starts.
#include <cstddef>
#include <optional>
#include <string>

// Both ends close-on-exec; whatever end is still held is closed with the pipe.
struct TPipe {
    int read_end = -1;
    int write_end = -1;

    TPipe() = default;
    ~TPipe() { Close(); }
    TPipe(const TPipe&) = delete;
    TPipe& operator=(const TPipe&) = delete;

    // Both ends at `lowest_fd` or above, so that a child's descriptor moves onto low
    // numbers never overwrite an end another move still needs. False with errno
    // set, and nothing left open.
    bool Open(int lowest_fd = 0, bool nonblocking = false);
    void Close();
    // Hands an end over: the pipe no longer closes it.
    int TakeReadEnd();
    int TakeWriteEnd();
};

// Moves fd to `lowest_fd` or above, close-on-exec; false with errno set, fd kept.
bool raise_fd(int& fd, int lowest_fd);
// A file without a name in the temporary folder, for reading and writing, gone
// with its last descriptor; at `lowest_fd` or above, close-on-exec. -1 with errno set.
int open_unnamed_file(int lowest_fd = 0);
// Up to `max` bytes waiting in a pipe, copied without taking them (empty when none
// wait); nothing, with errno set, when they cannot be copied.
std::optional<std::string> peek_pipe(int fd, size_t max);
