#pragma once
// Starts the agent as its own process, in a session of its own, without a shell and
// without waiting.
#include <string>
#include <vector>

// 0 on success, else the errno of the failed start.
int spawn_agent(const std::vector<std::string>& argv);
