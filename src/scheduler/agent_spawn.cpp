#include "scheduler/agent_spawn.h"

#include <cerrno>

#include "platform/process_spawn.h"

int spawn_agent(const std::vector<std::string>& argv)
{
    if (argv.empty()) return EINVAL;
    TSpawnRequest request;
    request.path = argv[0];
    request.argv = argv;
    // A session of its own: a signal meant for the service (a reload, a terminal's
    // hang-up or Ctrl-C, systemctl kill) would cancel the agent's job. It starts with
    // a clean signal state, not the service's handlers and mask.
    request.group = TChildGroup::kOwnSession;
    request.clean_signals = true;
    int error = 0;
    spawn_process(request, error);
    return error;
}
