#pragma once
// What the tests of the real HalvoraClock program share: waiting for what the
// program brings about, schedule texts, and ending the program whatever happens.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/datetime.h"
#include "support/test_support.h"

namespace halvora::test {

// Waits for a condition the program brings about; the limit only guards against a hang.
template <typename F>
bool eventually(F condition, int limit_ms = 60000)
{
    for (int waited = 0; waited < limit_ms; waited += 100) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return condition();
}

// As eventually; `unmet` is when the condition was last asked for and still false
// (left alone when it held at once): what it waits for came later.
template <typename F>
bool eventually(F condition, std::chrono::steady_clock::time_point& unmet, int limit_ms = 60000)
{
    return eventually(
        [&] {
            const auto asked = std::chrono::steady_clock::now();
            if (condition()) return true;
            unmet = asked;
            return false;
        },
        limit_ms);
}

inline bool contains(const std::string& path, const std::string& text)
{
    return fileExists(path) && readFile(path).find(text) != std::string::npos;
}

inline size_t occurrences(const std::string& path, const std::string& text)
{
    const std::string all = fileExists(path) ? readFile(path) : std::string();
    size_t n = 0;
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + text.size())) ++n;
    return n;
}

// The schedule text the schedule panel writes, for a type (0 once, 1 daily) starting at `when`.
inline std::string schedule(const std::string& type, TDateTime when)
{
    return "<schedule><type>" + type + "</type><date>" + FormatDateTime("yyyy-mm-dd", when) + "</date><time>" +
           FormatDateTime("hh:nn:ss", when) + "</time><until>23:59:59</until></schedule>";
}

// Ends the program however the test ends, so a failed check never leaves it running.
struct ChildGuard {
    pid_t pid = 0;
    ~ChildGuard()
    {
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

}  // namespace halvora::test
