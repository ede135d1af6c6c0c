#pragma once
// What the agent does before and after its window: the PID-file rule and the
// folder it lives in. No part of the system writes PID files; the agent only
// honours one that names a stuck agent of the same job.
#include <string>

#include "platform/datetime.h"

class TAgentSlot;

// <data folder>/PIDs/, created when missing.
std::string pid_folder_path();
// The PID file of a job key; "/" in a key (a job name) cannot leave the folder.
std::string pid_file_path(const std::string& key);
// Ends the agent named in the key's PID file when it is another HalvoraRunner of
// the same job, owned by us; anything else named there is left alone.
void kill_stale_agent(const std::string& key);
// True when the process was an agent of that job and was sent SIGKILL.
bool terminate_process_by_id(int pid, const std::string& key);
void delete_pid_file(const std::string& key);
// <data folder>/max_halvora_agent_count.lock: the places of the agent limit.
std::string agent_limit_path();
constexpr int kMaxAgents = 100;

// How an agent came to run its job.
struct TAgentAdmission {
    bool placed = false;          // it holds a place among the running agents
    TDateTime waiting_since = 0;  // when it found every place held; 0 when it did not
    bool stopped = false;         // a stop signal came while it waited: the run is canceled
};

// Takes a place among the running agents. While every place is held the run waits
// for one to come free, as a scheduled backup must not be lost to a busy moment; a
// stop signal ends the wait and cancels the run, which still records itself; a
// further stop signal ends the record's waits.
// Neither placed nor stopped: the places cannot be used, which the trace tells.
TAgentAdmission take_agent_place(TAgentSlot& slot);
