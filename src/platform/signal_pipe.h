#pragma once
// Signals noted by number in a pipe, for an event loop to act on: the handler only
// writes one byte, which is safe inside a signal handler on any thread.
#include <span>

// Installs the handler for the signals `numbers` (restarting interrupted calls);
// false when the pipe cannot be made, and nothing is installed then. With
// `keep_ignored`, a signal the program was started with ignored stays ignored, as
// nohup and a shell's background job ask. The signals are then unblocked in the
// calling thread: one that came while a starter kept them blocked is heard now.
bool install_signal_pipe(std::span<const int> numbers, bool keep_ignored = false);
// The pipe's reading end, for a read notifier; -1 before a successful install.
int signal_pipe_fd();
// The next signal noted, or 0 when none is waiting.
int take_signal();

// What asks a program to stop: a service stop, a shutdown, a closed terminal
// (SIGTERM, SIGINT, SIGHUP).
std::span<const int> stop_signals();
// A write to a closed pipe or socket then fails with EPIPE instead of ending the
// program.
void ignore_broken_pipe_signal();
// Blocks `numbers` in the calling thread and in the threads it starts later.
void block_signals_in_thread(std::span<const int> numbers);
// SIGHUP, which asks a service to read its settings again.
int reload_signal();
// SIGCHLD: a child process ended.
int child_ended_signal();
// A reader that went away and a file-size limit show as EPIPE and EFBIG on the
// write, instead of ending the process with no word (SIGPIPE, SIGXFSZ ignored).
void ignore_write_signals();
