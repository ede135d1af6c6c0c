#pragma once
// How and when a started agent program ended.
#include <sys/wait.h>

#include <chrono>

#include "scheduler/clock_program_support.h"

namespace halvora::test {

struct AgentEnd {
    bool ended = false;
    int exitCode = -1;
    std::chrono::steady_clock::time_point at{};
};

// Waits up to `limit_ms` for the agent to end; the guard forgets it once it has.
inline AgentEnd waitAgentEnd(ChildGuard& agent, int limit_ms)
{
    AgentEnd end;
    int status = 0;
    end.ended = eventually([&] { return waitpid(agent.pid, &status, WNOHANG) == agent.pid; }, limit_ms);
    end.at = std::chrono::steady_clock::now();
    if (!end.ended) return end;
    agent.pid = 0;
    end.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return end;
}

}  // namespace halvora::test
