#pragma once
// Starts the agent as its own process, in a session of its own, without a shell and
// without waiting. The agent makes no catalogue: one that is missing is waited for.
#include <string>
#include <vector>

#include "platform/process_spawn.h"

// The agent's pid, or -1 with `error` the errno of the failed start.
pid_t spawn_agent_process(const std::vector<std::string>& argv, int& error);
// 0 on success, else the errno of the failed start.
int spawn_agent(const std::vector<std::string>& argv);
