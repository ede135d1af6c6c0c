#pragma once
// Another process of our own user, looked at through /proc: what the agent needs to
// end a stuck agent of the same job, and nothing that is not ours.
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Sends SIGKILL to `pid` when it runs as our user and `is_target` accepts its
// program (the path, without " (deleted)") and arguments. The check follows taking a
// pidfd, which keeps naming this process even if the id were reused, so the signal
// reaches what was checked. True when the signal was sent.
bool kill_own_process_if(
    int pid,
    const std::function<bool(const std::string& program, const std::vector<std::string>& arguments)>& is_target);

// The first `max_size` bytes of a regular file of our own user, never through a
// link; nothing when it is missing, another's, larger than `max_size`, or empty.
std::optional<std::string> read_own_small_file(const std::string& path, size_t max_size);
