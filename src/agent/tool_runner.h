#pragma once
// Runs `mysqldump` and `mysql` from the tool folder that matches the server version,
// as children talking to the agent through pipes. The password travels in an option
// file on a pipe of its own, never on the command line or in the environment.
#include <functional>
#include <memory>
#include <string>

#include "agent/mysql_tools.h"
#include "agent/tool_messages.h"
#include "platform/process_spawn.h"

class TJobContext;

struct TCOMMAND_HANDLE {
    int output_fd = -1;  // dump tool: its standard output and standard error
    int input_fd = -1;   // mysql tool: its standard input, never blocking the agent
    int error_fd = -1;   // mysql tool: its standard error; dump tool started apart: its error file
    // Mysql tool: what it wrote to its standard error so far, and whether that ended.
    TToolMessages messages;
    bool errors_ended = false;
    pid_t pid = -1;  // also its process group
    int pidfd = -1;
    TJobContext* context = nullptr;  // ends the tool on a stop
    // The dump tool's output: how long a reader that emptied the pipe waits before
    // its next read, and whether the last read emptied it.
    long refill_wait_ns = 0;
    bool drained = false;
    // Dump tool: its server, asked by the agent when the tool stays silent.
    MYSQL_CONNECT_PARAM server;
};

// Ends and reaps a tool nobody closed: an item that leaves early, by an error or an
// exception, never leaves its tool running.
struct TToolStopper {
    void operator()(TCOMMAND_HANDLE* handle) const;
};
// The one owner of a started tool; empty when the start failed.
using TToolHandle = std::unique_ptr<TCOMMAND_HANDLE, TToolStopper>;

// How long a close waits for the tool before it is killed, and once more after.
constexpr int kToolCloseWaitMs = 300000;
// What the dump tool's output pipe holds, when the system allows it.
constexpr int kDumpPipeSize = 1 << 20;
// How much of the start of the mysql tool's error output is shown.
constexpr size_t kToolErrorShowMax = TToolMessages::kShowMax;

// The tool folder beside the agent program, with a final "/".
std::string tool_folder_path(int server_version);
// Where the tool folders lie; the program's own folder unless a test moves it.
void set_tool_base_folder(const std::string& folder);

// Empty after an error line in the job log. With `errors_apart` the dump tool's
// standard error goes to an unnamed file of its own instead of the output pipe, so
// none of its messages can pass for dump text (read_dump_tool_errors).
TToolHandle start_dump_tool(const TToolCommand& command, int server_version, TJobContext* context,
                            bool errors_apart = false);
TToolHandle start_mysql_tool(const TToolCommand& command, int server_version, TJobContext* context);

// Both empty the handle and return the tool's exit code, or -1 when it was ended by
// a signal (also by our own kill), could not be waited for, or the handle was empty.
int close_dump_tool(TToolHandle& handle, bool kill);
// Without `kill`, closes the tool's input, which ends it as the end of a file would,
// then waits as above. With it, the tool is ended before its input is closed: the
// end of the input would run the statement the tool holds, cut or not.
int close_mysql_tool(TToolHandle& handle, bool kill);

// The dump tool's output: bytes read, 0 at its end (the tool closed it), -1 on error.
// A read that follows one which emptied the pipe waits a moment first.
ssize_t read_tool_output(TCOMMAND_HANDLE* handle, void* buffer, size_t size);
// Reads until half of `capacity` is filled, the output ends or a read fails: the
// dump tool writes 4 KiB at a time, and passing every 4 KiB through the writers
// costs a system call and a pass through every layer. A failure after some bytes
// is kept in `pending_error` and reported (-1, errno set) by the next call.
int64_t read_tool_output_gathered(TCOMMAND_HANDLE* handle, char* buffer, size_t capacity, int& pending_error);
// Writes everything into the mysql tool's input while its error output is taken into
// its messages: the tool echoes a failing statement whole before it ends, and would
// wait on a full error pipe as long as the agent waits on its full input. False with
// errno set (EPIPE when the tool stopped reading, as it does at the first failing
// statement).
bool write_tool_input(TCOMMAND_HANDLE* handle, const void* data, size_t size);
// Up to `max` bytes of what a dump tool started with `errors_apart` wrote to its
// standard error so far; empty for any other handle.
std::string read_dump_tool_errors(TCOMMAND_HANDLE* handle, size_t max = kToolErrorShowMax);
// The dump's first piece, read after three blanks into `buffer`: its length with the
// blanks, or -1 once the failure or the tool's own error is logged. A tool whose
// server does not answer the agent either fails here, within the agent's connect
// timeout. A warning turns
// the blanks into "--" so that the piece stays a comment. `head_length` gets the
// length of a piece that was read, the tool's own error included.
int64_t read_dump_head(TCOMMAND_HANDLE* dump, char* buffer, size_t probe, const std::string& dbname,
                       const std::string& logged_command, TJobContext* context, int64_t* head_length = nullptr);
// Takes what waits in the mysql tool's error pipe into its messages without waiting
// for more; false with errno set when the pipe cannot be read.
bool take_tool_errors(TCOMMAND_HANDLE* handle);
// Reads the mysql tool's error output to its end, which follows the tool's end, or
// until `stopped` says so; what its messages keep of it.
std::string read_tool_errors(TCOMMAND_HANDLE* handle, const std::function<bool()>& stopped = nullptr);
