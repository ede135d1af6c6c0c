#pragma once
// The one way the programs start another program: posix_spawn, without a shell,
// with the descriptors, folder, process group and signal state the caller asks for.
// Every descriptor of ours is close-on-exec, so a child gets only the ones named here.
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

enum class TChildGroup {
    kInherited,   // our process group and session
    kOwnGroup,    // a group of its own, that it leads
    kOwnSession,  // a session of its own: no signal for our group or terminal reaches it
};

struct TSpawnRequest {
    std::string path;               // the program started
    std::vector<std::string> argv;  // argv[0] included
    std::string folder;             // its working folder; empty: ours
    // (ours, its): each of our descriptors is duplicated onto the child's number, in
    // this order, so no one may name a number an earlier pair still needs.
    std::vector<std::pair<int, int>> descriptors;
    TChildGroup group = TChildGroup::kInherited;
    // A signal mask of blocked_signals only, and SIGPIPE, SIGCHLD and SIGXFSZ (with kOwnSession also
    // SIGHUP, SIGTERM and SIGINT) at their default action, not at what we ignore.
    bool clean_signals = false;
    // With clean_signals: signals the child starts with blocked, for it to unblock
    // once it can handle them, so none that comes early ends it unprepared.
    std::vector<int> blocked_signals;
    // "NAME=value" entries set for the child beside (or over) our environment.
    std::vector<std::string> environment;
};

// Whether we may start the program at `path`.
bool can_execute(const std::string& path);
// The child's pid, or -1 with `error` the errno of the failed start.
pid_t spawn_process(const TSpawnRequest& request, int& error);
// As spawn_process, for a program no one waits for: a thread of ours reaps it when
// it ends, so it leaves no zombie behind.
pid_t spawn_detached(const TSpawnRequest& request, int& error);

// A descriptor that turns readable when the child ends (close-on-exec), or -1 when
// the system has none.
int open_process_fd(pid_t pid);
// True when the child ended within the time, or when `process_fd` is -1 and only a
// wait can tell; the child is not reaped.
bool process_ended_within(int process_fd, int timeout_ms);
// Waits for the child and reaps it: its exit code, or -1 when a signal ended it or
// it could not be waited for.
int wait_process(pid_t pid);
// Reaps every child that ended, without waiting for the others.
void reap_ended_children();
