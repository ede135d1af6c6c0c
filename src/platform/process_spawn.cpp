/*
 * Starts programs with posix_spawn. spawn_process turns a TSpawnRequest into file actions
 * (descriptor copies, working folder), attributes (signal mask, default signals, group or session)
 * and a merged environment. The other functions wait for, watch or reap the children it starts:
 * through waitpid, or through a pidfd that turns readable when the child ends.
 */
#include "platform/process_spawn.h"

#include "platform/fd_io.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string_view>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// Owns the posix_spawn file actions and attributes, so every return path destroys them.
class TSpawnSetup {
public:
    TSpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
    }
    ~TSpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    TSpawnSetup(const TSpawnSetup&) = delete;
    TSpawnSetup& operator=(const TSpawnSetup&) = delete;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
};

}  // namespace

bool can_execute(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

pid_t spawn_process(const TSpawnRequest& request, int& error)
{
    if (request.argv.empty() || request.path.empty()) {
        // No argv is EINVAL and no path is ENOENT; nothing is spawned in either case.
        error = request.argv.empty() ? EINVAL : ENOENT;
        return -1;
    }
    std::vector<char*> argv;
    // The pointers refer into request.argv, which outlives the posix_spawn call.
    for (const std::string& a : request.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    TSpawnSetup setup;
    // The dup2 actions run in the child in list order.
    for (const auto& [ours, its] : request.descriptors) posix_spawn_file_actions_adddup2(&setup.actions, ours, its);
    if (!request.folder.empty()) posix_spawn_file_actions_addchdir_np(&setup.actions, request.folder.c_str());
    short flags = 0;
    if (request.clean_signals) {
        sigset_t mask, defaults;
        sigemptyset(&mask);
        sigemptyset(&defaults);
        // These are set to default, not left as inherited, since an ignored disposition survives
        // exec.
        for (int sig : {SIGPIPE, SIGCHLD, SIGXFSZ}) sigaddset(&defaults, sig);
        if (request.group == TChildGroup::kOwnSession)
            for (int sig : {SIGHUP, SIGTERM, SIGINT}) sigaddset(&defaults, sig);
        // The mask starts empty, so the child blocks only the requested signals, whatever we
        // block.
        for (int sig : request.blocked_signals) sigaddset(&mask, sig);
        posix_spawnattr_setsigmask(&setup.attr, &mask);
        posix_spawnattr_setsigdefault(&setup.attr, &defaults);
        flags |= POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    }
    if (request.group == TChildGroup::kOwnGroup) {
        // A group of 0 makes the child's own pid its group id.
        posix_spawnattr_setpgroup(&setup.attr, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    } else if (request.group == TChildGroup::kOwnSession) {
        flags |= POSIX_SPAWN_SETSID;
    }
    posix_spawnattr_setflags(&setup.attr, flags);

    std::vector<char*> env;
    // Copies our environment except entries whose name matches one in request.environment; those
    // are then appended. For example, ours "LANG=C" and the request's "LANG=de" leave only
    // "LANG=de".
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        const auto same = [&entry](const std::string& ours) {
            const size_t eq = ours.find('=');
            return entry.substr(0, entry.find('=')) == std::string_view(ours).substr(0, eq);
        };
        if (std::none_of(request.environment.begin(), request.environment.end(), same)) env.push_back(*e);
    }
    for (const std::string& e : request.environment) env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);

    pid_t pid = -1;
    // posix_spawn returns an error number instead of setting errno.
    error = posix_spawn(&pid, request.path.c_str(), &setup.actions, &setup.attr, argv.data(), env.data());
    return error == 0 ? pid : -1;
}

pid_t spawn_detached(const TSpawnRequest& request, int& error)
{
    const pid_t pid = spawn_process(request, error);
    // The detached thread blocks in waitpid until the child ends and reaps it.
    if (pid > 0) std::thread([pid] { wait_process(pid); }).detach();
    return pid;
}

int open_process_fd(pid_t pid)
{
    // Returns -1 when the kernel lacks pidfd_open or the pid is gone.
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd >= 0) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
}

bool process_ended_within(int process_fd, int timeout_ms)
{
    // With no pidfd, reports ended, so the caller must wait to learn the state.
    return process_fd < 0 || wait_readable(process_fd, timeout_ms);
}

int wait_process(pid_t pid)
{
    int status = 0;
    pid_t r;
    do {
        // Retried when a signal interrupts the wait.
        r = ::waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    // A failed wait, or an end by signal, gives -1.
    if (r != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

void reap_ended_children()
{
    int status = 0;
    // Stops at 0 (children still running) or -1 (no children left).
    while (::waitpid(-1, &status, WNOHANG) > 0) {
    }
}
