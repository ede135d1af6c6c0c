#pragma once
// Pipes and unnamed files between the agent and the tools it starts.
#include <cstddef>
#include <functional>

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
// Writes all of `data` into `input`, a non-blocking end of a pipe into a child
// (set_nonblocking), and meanwhile hands whatever the child writes into the pipe
// `output` to `take` as it comes: a child that stops reading until its output is
// taken never waits on us while we wait on it. `output_ended` turns true once the
// child closed `output` or it could not be read; it is watched no more then, nor
// when it is -1. False with errno set (EPIPE once the child no longer reads).
bool write_all_taking_output(int input, const char* data, size_t size, int output, bool& output_ended,
                             const std::function<void(const char*, size_t)>& take);
