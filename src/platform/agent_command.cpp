/*
 * Builds the agent's argument vector and trace line for a job id, and reads the first argument
 * back into a TJobSelector whose key() for "jobid=42" is "42".
 */
#include "platform/agent_command.h"

#include <cstdio>

std::string agent_job_argument(int32_t jobid) { return "jobid=" + std::to_string(jobid); }

std::vector<std::string> agent_command(const std::string& program_folder, int32_t jobid, bool show)
{
    std::vector<std::string> command = {program_folder + kAgentProgramName, agent_job_argument(jobid)};
    if (show) command.push_back("show");
    return command;
}

std::string agent_command_line(const std::vector<std::string>& command)
{
    std::string line = command.empty() ? std::string() : command[0];
    // Arguments after the first are wrapped in double quotes as they are, with no escaping.
    for (size_t i = 1; i < command.size(); ++i) line += " \"" + command[i] + "\"";
    return line;
}

TJobSelector::TJobSelector(const std::string& text) : text_(text)
{
    int id = 0;
    // The text must start with "jobid=": "xjobid=5" stays a name, while "jobid=0" sets id 0, so
    // key() gives "0".
    if (text_.find("jobid=") != std::string::npos && std::sscanf(text_.c_str(), "jobid=%d", &id) == 1) id_ = id;
}

std::string TJobSelector::key() const { return id_ ? std::to_string(*id_) : text_; }

std::optional<TAgentArguments> read_agent_arguments(int argc, const char* const* argv)
{
    if (argc < 2) return std::nullopt;
    return TAgentArguments{TJobSelector(argv[1]), argc > 2};
}
