/*
 * Keeps per-job PID files below the shared data folder and admits each agent run against a fixed
 * limit of places. kill_stale_agent reads a job's PID file and passes the number to
 * terminate_process_by_id, which kills only a process running this same program whose first
 * argument selects the same job key. take_agent_place retries the slot until a place is free, the
 * places cannot be used, or a stop signal arrives, and reports which of these happened.
 */
#include "agent/agent_startup.h"

#include <cctype>
#include <cerrno>
#include <optional>
#include <vector>

#include "backupset/stream.h"
#include "backupset/trace_log.h"
#include "platform/agent_command.h"
#include "platform/agent_slots.h"
#include "platform/data_folder.h"
#include "platform/file_lock.h"
#include "platform/file_names.h"
#include "platform/own_process.h"
#include "platform/program_path.h"
#include "platform/signal_pipe.h"
#include "platform/stop_event.h"

namespace {

// Places are not announced when they come free: a waiting run looks again this often.
constexpr int kPlaceRetryMs = 500;

}  // namespace

std::string pid_folder_path()
{
    // The folder is created on every call, so callers can write into the returned path at once.
    std::string folder = get_shared_data_path(kDataSubPath) + "PIDs/";
    create_dir_tree(folder);
    return folder;
}

std::string pid_file_path(const std::string& key)
{
    // Only '/' is replaced: "a/b" becomes "a_b.pid", the same file as the key "a_b".
    std::string name = key;
    for (char& c : name)
        if (c == '/') c = '_';
    return pid_folder_path() + name + ".pid";
}

std::string agent_limit_path() { return get_shared_data_path(kDataSubPath) + "max_halvora_agent_count.lock"; }

bool terminate_process_by_id(int pid, const std::string& key)
{
    // Refuses 0, negative numbers, init's 1 and this process itself.
    if (pid <= 1 || pid == this_process_id()) return false;
    // Both the program's file name and the job key from args[1] must match ours; any other process
    // of that number is left running.
    return kill_own_process_if(pid, [&key](const std::string& program, const std::vector<std::string>& args) {
        return file_part(program) == file_part(program_file_path()) && args.size() >= 2 &&
               TJobSelector(args[1]).key() == key;
    });
}

void kill_stale_agent(const std::string& key)
{
    const std::optional<std::string> text = read_own_small_file(pid_file_path(key), 4096);
    if (!text) return;
    std::string first = *text;
    // Only the first line of the file is read as the process number.
    first = first.substr(0, first.find_first_of("\r\n"));
    TRACE_LOG("[%s] already started , it may has errors, kill it to run new job.", key.c_str());
    // At most 9 digits, so the value fits an int; "12345" gives 12345, while "abc", an empty line
    // or a longer number give 0, which terminate_process_by_id refuses.
    bool digits = !first.empty() && first.size() < 10;
    for (char c : first) digits = digits && std::isdigit(static_cast<unsigned char>(c));
    terminate_process_by_id(digits ? static_cast<int>(std::stol(first)) : 0, key);
}

TAgentAdmission take_agent_place(TAgentSlot& slot)
{
    TAgentAdmission admission;
    const std::string path = agent_limit_path();
    while (!slot.acquire(path, kMaxAgents)) {
        // EAGAIN from acquire means every one of the kMaxAgents places is held; any other error
        // ends the attempt without a place.
        if (errno != EAGAIN) {
            // No count of running agents can be read from places that cannot be used.
            TRACE_LOG("Reach max process counter , new run abort , the places in %s cannot be used , error=%s",
                      path.c_str(), system_error_text(errno).c_str());
            return admission;
        }
        // The wait start is taken, and logged, only at the first refusal.
        if (admission.waiting_since == 0) {
            admission.waiting_since = Now();
            TRACE_LOG("Reach max process counter , new run waits for a free place , max=%d", kMaxAgents);
        }
        // Sleeps up to kPlaceRetryMs on the signal pipe; a readable pipe means a stop arrived,
        // otherwise the loop tries again.
        if (wait_fd(signal_pipe_fd(), kFdReadable, kPlaceRetryMs, nullptr).ready != 0) {
            TRACE_LOG("Stopped while waiting for a free place , the run is canceled.");
            take_signal();  // heard: a later one ends the record's waits
            admission.stopped = true;
            return admission;
        }
    }
    if (admission.waiting_since != 0) TRACE_LOG("Got a free place , the run goes on.");
    admission.placed = true;
    return admission;
}

void delete_pid_file(const std::string& key) { remove_name(pid_file_path(key)); }
