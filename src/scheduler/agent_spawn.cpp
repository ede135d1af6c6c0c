#include "scheduler/agent_spawn.h"

#include <cerrno>

#include "catalog/catalog_location.h"
#include "platform/process_spawn.h"
#include "platform/signal_pipe.h"

pid_t spawn_agent_process(const std::vector<std::string>& argv, int& error)
{
    if (argv.empty()) {
        error = EINVAL;
        return -1;
    }
    TSpawnRequest request;
    request.path = argv[0];
    request.argv = argv;
    // A session of its own: a signal meant for the service (a reload, a terminal's
    // hang-up or Ctrl-C, systemctl kill) would cancel the agent's job. It starts with
    // a clean signal state, not the service's handlers and mask, except that a stop
    // waits until the agent can close its run with a report.
    request.group = TChildGroup::kOwnSession;
    request.clean_signals = true;
    request.blocked_signals.assign(stop_signals().begin(), stop_signals().end());
    request.environment.push_back(std::string(kExistingCatalogVariable) + "=1");
    return spawn_process(request, error);
}

int spawn_agent(const std::vector<std::string>& argv)
{
    int error = 0;
    spawn_agent_process(argv, error);
    return error;
}
