#pragma once
// The agent's command line: how the manager and the scheduler service start it for a
// job, and how the agent reads what it was started with. The argument is the job
// selector "jobid=<id>"; a bare job name is accepted as well.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The agent's name beside the manager and the service.
inline constexpr const char* kAgentProgramName = "HalvoraRunner";

// "jobid=<id>".
std::string agent_job_argument(int32_t jobid);

// The agent in `program_folder` (ending "/") with the job's selector; `show` adds
// the second argument with which the manager's Run Now shows the window.
std::vector<std::string> agent_command(const std::string& program_folder, int32_t jobid, bool show = false);

// The service's trace form of a command without "show": the agent's path, a blank
// and the selector in double quotes.
std::string agent_command_line(const std::vector<std::string>& command);

// The agent's first argument, read once. The rule, shared with the check of a stale
// agent: when the text holds "jobid=" and reads from its start as "jobid=%d", the
// job is chosen by that id; otherwise by the whole text as its name.
class TJobSelector {
public:
    // Not explicit: a selector is its text.
    TJobSelector(const std::string& text);
    TJobSelector(const char* text) : TJobSelector(std::string(text)) {}

    const std::string& text() const { return text_; }
    const std::optional<int32_t>& id() const { return id_; }
    // The job key: the id in decimal (jobid=0042 gives 42), else the whole text.
    std::string key() const;

private:
    std::string text_;
    std::optional<int32_t> id_;
};

// What the agent was started with: the first argument selects the job, any further
// argument shows the window. None without an argument.
struct TAgentArguments {
    TJobSelector job;
    bool show = false;
};
std::optional<TAgentArguments> read_agent_arguments(int argc, const char* const* argv);
