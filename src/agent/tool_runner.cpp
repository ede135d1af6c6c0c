#include "agent/tool_runner.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "agent/job_context.h"
#include "agent/job_log.h"
#include "agent/server_connection.h"
#include "mysqlclient/client_timeouts.h"
#include "platform/fd_io.h"
#include "platform/file_status.h"
#include "platform/pipes.h"
#include "platform/process_group.h"
#include "platform/process_spawn.h"
#include "platform/program_path.h"
#include "platform/text_utils.h"

namespace {

// The child finds its option file here; every pipe end is moved above it first so
// that no dup2 of the spawn overwrites a descriptor a later one still needs.
constexpr int kOptionFileFd = 3;
constexpr int kLowestParentFd = 10;
const char* const kSystemDefaults = "/etc/mysql/my.cnf";

// The option file goes into its pipe before the start; it is far smaller than a
// pipe's buffer, so the write never waits for the child.
bool fill_option_pipe(TPipe& options, const TToolCommand& command)
{
    if (!options.Open(kLowestParentFd)) return false;
    std::string include = file_exists(kSystemDefaults) ? kSystemDefaults : "";
    std::string text = tool_option_file_text(command.password, include, command.tls);
    if (text.size() >= 60000) {
        errno = E2BIG;
        return false;
    }
    if (!write_all(options.write_end, text.data(), text.size())) return false;
    close_and_clear(options.write_end);
    return true;
}

// -1 for stdin_fd/stdout_fd keeps the agent's own. `own_switches` follow the
// option file, before the command's own.
pid_t spawn_tool(const std::string& folder, const TToolCommand& command, int stdin_fd, int stdout_fd, int stderr_fd,
                 int option_fd, const std::vector<std::string>& own_switches, int& error)
{
    std::vector<std::string> args;
    args.push_back(command.args.empty() ? std::string() : command.args[0]);
    if (option_fd >= 0) args.push_back("--defaults-file=/dev/fd/" + std::to_string(kOptionFileFd));
    args.insert(args.end(), own_switches.begin(), own_switches.end());
    for (size_t i = 1; i < command.args.size(); ++i)
        if (!command.args[i].empty()) args.push_back(command.args[i]);

    TSpawnRequest request;
    request.path = args[0].empty() ? std::string() : folder + args[0];
    request.argv = std::move(args);
    request.folder = folder;
    if (stdin_fd >= 0) request.descriptors.emplace_back(stdin_fd, 0);
    if (stdout_fd >= 0) request.descriptors.emplace_back(stdout_fd, 1);
    if (stderr_fd >= 0) request.descriptors.emplace_back(stderr_fd, 2);
    if (option_fd >= 0) request.descriptors.emplace_back(option_fd, kOptionFileFd);
    // A group of its own: a stop ends the tool whole, and a terminal's Ctrl-C or
    // hang-up reaches only the agent, which closes the run.
    request.group = TChildGroup::kOwnGroup;
    request.clean_signals = true;
    return spawn_process(request, error);
}

TToolHandle handle_for(pid_t pid, TJobContext* context)
{
    TToolHandle handle(new TCOMMAND_HANDLE);
    handle->pid = pid;
    handle->pidfd = open_process_fd(pid);
    handle->context = context;
    if (context != nullptr) context->add_tool(pid);
    return handle;
}

// The child is not reaped before its group was last signalled, so its pid cannot
// have been reused.
int finish_tool(TCOMMAND_HANDLE* handle, bool kill)
{
    int code = -1;
    if (handle->pid > 0) {
        if (kill) end_process_group(handle->pid);
        bool ended = process_ended_within(handle->pidfd, kToolCloseWaitMs);
        if (!ended) {
            end_process_group(handle->pid);
            ended = process_ended_within(handle->pidfd, kToolCloseWaitMs);
        }
        if (handle->context != nullptr) handle->context->remove_tool(handle->pid);
        if (ended) code = wait_process(handle->pid);
    }
    close_and_clear(handle->pidfd);
    close_and_clear(handle->output_fd);
    close_and_clear(handle->input_fd);
    close_and_clear(handle->error_fd);
    delete handle;
    return code;
}

// A dump tool that says nothing for a moment may wait on a lock, or on a server
// that took its connection and never says a word, which the tool would wait on for
// ever. The agent then asks the server itself, within its own connect timeout, and
// gives the tool up only when it gets no answer either.
bool dump_server_answers(TCOMMAND_HANDLE* dump, TJobContext* context)
{
    if (dump == nullptr || dump->output_fd < 0 || dump->server.host.empty() ||
        wait_readable(dump->output_fd, kDumpQuietMs))
        return true;
    MYSQL_CONNECT_PARAM param = job_connect_param(dump->server, context);
    close_mysql(connect_mysql(param));
    if (!param.no_answer || wait_readable(dump->output_fd, 0)) return true;
    write_error_line(context, "Failed to connect to mysql server , error=%s", param.error.c_str());
    return false;
}

std::string& tool_base_folder()
{
    static std::string folder = program_folder();
    return folder;
}

}  // namespace

void TToolStopper::operator()(TCOMMAND_HANDLE* handle) const
{
    if (handle != nullptr) finish_tool(handle, true);
}

void set_tool_base_folder(const std::string& folder)
{
    tool_base_folder() = folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

std::string tool_folder_path(int server_version) { return tool_base_folder() + tool_folder_name(server_version) + "/"; }

TToolHandle start_dump_tool(const TToolCommand& command, int server_version, TJobContext* context, bool errors_apart)
{
    TPipe output, options;
    // A file, not a pipe: nobody reads it while the dump runs, and a full pipe
    // would stop the tool.
    int error_file = -1;
    if (!output.Open(kLowestParentFd) || (command.needs_option_file() && !fill_option_pipe(options, command)) ||
        (errors_apart && (error_file = open_unnamed_file(kLowestParentFd)) < 0)) {
        int code = errno;
        write_error_line(context, "Failed to create backup pipe, Error : (%d) %s", code, std::strerror(code));
        return nullptr;
    }
    // The tool writes 4 KiB at a time; a pipe that holds more spares both sides a
    // wake-up per write. Without it the default pipe still works.
    const int pipe_size = set_pipe_size(output.read_end, kDumpPipeSize);
    int error = 0;
    pid_t pid = spawn_tool(tool_folder_path(server_version), command, -1, output.write_end,
                           errors_apart ? error_file : output.write_end, options.read_end, {}, error);
    if (pid < 0) {
        close_and_clear(error_file);
        write_error_line(context, "Failed to create backup process.");
        return nullptr;
    }
    TToolHandle handle = handle_for(pid, context);
    handle->output_fd = output.TakeReadEnd();
    handle->error_fd = error_file;
    handle->server = command.server;
    // Less than a tool writing 1 GB/s needs to fill the pipe.
    handle->refill_wait_ns = pipe_size > 0 ? pipe_size : 0;
    return handle;
}

std::string read_dump_tool_errors(TCOMMAND_HANDLE* handle, size_t max)
{
    std::string text;
    if (handle == nullptr || handle->error_fd < 0 || handle->output_fd < 0) return text;
    text.resize(max);
    const int64_t n = read_at(handle->error_fd, text.data(), max, 0);
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return text;
}

int64_t read_dump_head(TCOMMAND_HANDLE* dump, char* buffer, size_t probe, const std::string& dbname,
                       const std::string& logged_command, TJobContext* context, int64_t* head_length)
{
    std::memset(buffer, ' ', 3);
    if (!dump_server_answers(dump, context)) return -1;
    ssize_t n = read_tool_output(dump, buffer + 3, probe);
    // A stop ended the tool before its first piece: nothing failed.
    if (n <= 0 && context->stop_requested()) return -1;
    if (n < 0) {
        std::string text;
        uint32_t code = 0;
        last_error_text(text, code);
        write_error_line(context, "Failed to read backup data while backing up %s , error=%s", dbname.c_str(),
                         text.c_str());
        return -1;
    }
    if (n == 0) {
        // A tool whose messages are kept apart from its output and that wrote nothing
        // but an error (a refused login) shows it here.
        std::string errors = read_dump_tool_errors(dump);
        if (!errors.empty()) {
            write_error_line(context, "Failed to execute backup command : %s ", logged_command.c_str());
            write_error_line(context, "Message : ");
            write_error_line(context, "%s", errors.c_str());
        } else {
            std::string text;
            uint32_t code = 0;
            last_error_text(text, code);
            write_error_line(context, "Failed to read backup data , readlen=0 , error=%s", text.c_str());
        }
        return -1;
    }
    if (head_length != nullptr) *head_length = n + 3;
    std::string head(buffer + 3, static_cast<size_t>(n));
    if (is_dump_tool_error(head)) {
        write_error_line(context, "Failed to execute backup command : %s ", logged_command.c_str());
        write_error_line(context, "Message : ");
        write_error_line(context, "%s", std::string(buffer, static_cast<size_t>(n + 3)).c_str());
        while (!context->stop_requested()) {
            ssize_t more = read_tool_output(dump, buffer, probe);
            if (more <= 0) break;
            write_error_line(context, "%s", std::string(buffer, static_cast<size_t>(more)).c_str());
        }
        return -1;
    }
    if (is_dump_tool_warning(head)) buffer[0] = buffer[1] = '-';
    return n + 3;
}

TToolHandle start_mysql_tool(const TToolCommand& command, int server_version, TJobContext* context)
{
    TPipe input, errors, options;
    if (!input.Open(kLowestParentFd) || !set_nonblocking(input.write_end) || !errors.Open(kLowestParentFd) ||
        (command.needs_option_file() && !fill_option_pipe(options, command))) {
        int code = errno;
        write_error_line(context, "Error : (%d) %s", code, std::strerror(code));
        return nullptr;
    }
    int error = 0;
    // A server that never answers ends the tool by itself, and its message reaches
    // the error pipe like any other.
    const std::vector<std::string> own = {"--connect-timeout=" + std::to_string(kAgentConnectTimeout)};
    pid_t pid = spawn_tool(tool_folder_path(server_version), command, input.read_end, -1, errors.write_end,
                           options.read_end, own, error);
    if (pid < 0) {
        write_error_line(context, "Failed to create restore process.");
        return nullptr;
    }
    TToolHandle handle = handle_for(pid, context);
    handle->input_fd = input.TakeWriteEnd();
    handle->error_fd = errors.TakeReadEnd();
    return handle;
}

int close_dump_tool(TToolHandle& tool, bool kill)
{
    TCOMMAND_HANDLE* handle = tool.release();
    if (handle == nullptr) return -1;
    // A reader that stopped early must not leave the tool blocked on a full pipe.
    close_and_clear(handle->output_fd);
    return finish_tool(handle, kill);
}

int close_mysql_tool(TToolHandle& tool, bool kill)
{
    TCOMMAND_HANDLE* handle = tool.release();
    if (handle == nullptr) return -1;
    // The end of its input ends the tool as the end of a file does: a last statement
    // without its ";" still runs, where an "exit" after it would join it and fail it.
    // A tool to be killed is ended first, and its input closed with the handle.
    if (!kill) close_and_clear(handle->input_fd);
    return finish_tool(handle, kill);
}

ssize_t read_tool_output(TCOMMAND_HANDLE* handle, void* buffer, size_t size)
{
    if (handle == nullptr || handle->output_fd < 0) return -1;
    // A reader that sleeps on the empty pipe is woken by each 4 KiB write of the
    // tool, and those wake-ups slow the tool more than the writing itself. After a
    // read that emptied the pipe, the tool gets a moment to fill it instead.
    if (handle->drained && handle->refill_wait_ns > 0)
        std::this_thread::sleep_for(std::chrono::nanoseconds(handle->refill_wait_ns));
    const ssize_t n = read_some(handle->output_fd, static_cast<char*>(buffer), size);
    handle->drained = n > 0 && static_cast<size_t>(n) < size;
    return n;
}

int64_t read_tool_output_gathered(TCOMMAND_HANDLE* handle, char* buffer, size_t capacity, int& pending_error)
{
    if (pending_error != 0) {
        errno = pending_error;
        return -1;
    }
    size_t filled = 0;
    while (filled < capacity / 2) {
        ssize_t n = read_tool_output(handle, buffer + filled, capacity - filled);
        if (n < 0) {
            pending_error = errno;
            if (filled > 0) break;  // what came before the failure goes on first
            errno = pending_error;
            return -1;
        }
        if (n == 0) break;
        filled += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(filled);
}

bool write_tool_input(TCOMMAND_HANDLE* handle, const void* data, size_t size)
{
    if (handle == nullptr || handle->input_fd < 0) {
        errno = EBADF;
        return false;
    }
    return write_all_taking_output(handle->input_fd, static_cast<const char*>(data), size, handle->error_fd,
                                   handle->errors_ended,
                                   [handle](const char* text, size_t n) { handle->messages.Add(text, n); });
}

bool take_tool_errors(TCOMMAND_HANDLE* handle)
{
    if (handle == nullptr || handle->error_fd < 0) {
        errno = EBADF;
        return false;
    }
    while (!handle->errors_ended && wait_readable(handle->error_fd, 0)) {
        char buffer[4096];
        const int64_t n = read_some(handle->error_fd, buffer, sizeof buffer);
        if (n < 0) return false;
        if (n == 0)
            handle->errors_ended = true;
        else
            handle->messages.Add(buffer, static_cast<size_t>(n));
    }
    return true;
}

std::string read_tool_errors(TCOMMAND_HANDLE* handle, const std::function<bool()>& stopped)
{
    if (handle == nullptr) return "";
    // A failed wait reports true: the read then ends the loop.
    while (handle->error_fd >= 0 && !handle->errors_ended && !(stopped && stopped())) {
        if (wait_readable(handle->error_fd, 250) && !take_tool_errors(handle)) break;
    }
    return handle->messages.Text();
}
