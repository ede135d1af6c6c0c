// Starting another program: what the child gets (arguments, folder, descriptors,
// process group or session, signal state) and what waiting for it tells.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "platform/process_spawn.h"
#include "support/test_support.h"

using halvora::test::TempDir;

namespace {

// Runs `script` under /bin/sh with its standard output on a pipe: the exit code
// and what it wrote.
std::pair<int, std::string> run_shell(const std::string& script, TSpawnRequest request = {})
{
    int out[2];
    // Close-on-exec, so the pipe reaches the child only as the descriptor the request maps to 1.
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    request.path = "/bin/sh";
    // With sh -c, the word after the script becomes $0 and the rest become $1 and $2, so "two
    // words" stays one argument.
    request.argv = {"sh", "-c", script, "sh", "one", "two words"};
    request.descriptors.emplace_back(out[1], 1);
    int error = 0;
    const pid_t pid = spawn_process(request, error);
    // The parent's write end must be closed, or read would never see end of file and the loop
    // below would wait forever.
    close(out[1]);
    EXPECT_GT(pid, 0) << error;
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    // -2 marks a failed start, apart from the -1 that wait_process gives for a child ended by a
    // signal.
    return {pid > 0 ? wait_process(pid) : -2, text};
}

}  // namespace

TEST(ProcessSpawn, ArgumentsFolderAndExitCode)
{
    TempDir dir;
    TSpawnRequest in_folder;
    in_folder.folder = dir.path();
    // pwd -P resolves links, so the output is compared with the realpath of the folder.
    const auto [code, text] = run_shell("printf '%s|%s|%s' \"$1\" \"$2\" \"$(pwd -P)\"; exit 7", in_folder);
    EXPECT_EQ(code, 7);
    char real[4096];
    ASSERT_NE(realpath(dir.path().c_str(), real), nullptr);
    EXPECT_EQ(text, std::string("one|two words|") + real);
    EXPECT_EQ(run_shell("kill -9 $$").first, -1) << "a child ended by a signal has no exit code";
}

TEST(ProcessSpawn, OnlyNamedDescriptorsReachTheChild)
{
    int extra[2];
    ASSERT_EQ(pipe2(extra, O_CLOEXEC), 0);
    ASSERT_EQ(write(extra[1], "option", 6), 6);
    close(extra[1]);
    // Well above the number it gets in the child.
    const int high = fcntl(extra[0], F_DUPFD_CLOEXEC, 20);
    close(extra[0]);
    extra[0] = high;
    TSpawnRequest request;
    request.descriptors.emplace_back(extra[0], 3);
    // fd 3 is the one named; the pipe end it came from is not inherited.
    const std::string ours = std::to_string(extra[0]);
    const auto [code, text] = run_shell("cat <&3; [ -e /proc/$$/fd/" + ours + " ] && echo ' also " + ours + "'; exit 0",
                                        request);
    close(extra[0]);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(text, "option");
}

TEST(ProcessSpawn, GroupSessionAndSignalState)
{
    // Fields 1, 5 and 6 of /proc/<pid>/stat are the process, group and session ids. A printed 1
    // means the shell leads its group or session.
    const std::string ids = "awk '{print ($1==$5) \" \" ($1==$6)}' /proc/$$/stat";
    TSpawnRequest group;
    group.group = TChildGroup::kOwnGroup;
    TSpawnRequest session;
    session.group = TChildGroup::kOwnSession;
    // By default the child shares the test's group and session, leading neither.
    EXPECT_EQ(run_shell(ids).second, "0 0\n");
    EXPECT_EQ(run_shell(ids, group).second, "1 0\n");
    EXPECT_EQ(run_shell(ids, session).second, "1 1\n");

    // What we ignore or block stays so unless the request cleans the signal state.
    const std::string state = "grep -E '^(SigBlk|SigIgn)' /proc/self/status | tr -d '\\t'";
    struct sigaction ignore {
    }, saved_pipe{}, saved_hup{};
    // The test ignores SIGPIPE and SIGHUP and blocks SIGUSR1 in this thread, spawns, then restores
    // all three.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &saved_pipe);
    sigaction(SIGHUP, &ignore, &saved_hup);
    sigset_t blocked, saved_mask;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &blocked, &saved_mask);
    // grep reads its own status. It inherits the shell's blocked set and ignored signals across
    // exec, so it shows what the shell got.
    const std::string inherited = run_shell(state).second;
    TSpawnRequest tool;
    tool.group = TChildGroup::kOwnGroup;
    // A cleaned tool in its own group gets an empty mask and default SIGPIPE but keeps SIGHUP
    // ignored. A cleaned session gets both back to default.
    tool.clean_signals = true;
    session.clean_signals = true;
    const std::string tool_state = run_shell(state, tool).second;
    const std::string session_state = run_shell(state, session).second;
    pthread_sigmask(SIG_SETMASK, &saved_mask, nullptr);
    sigaction(SIGPIPE, &saved_pipe, nullptr);
    sigaction(SIGHUP, &saved_hup, nullptr);

    // Signal n is bit n-1 of the status masks: SIGHUP (1) is 0x1 and SIGPIPE (13) is 0x1000.
    const auto bit = [](int sig) { return 1ull << (sig - 1); };
    // Reads the 16 hex digits after the field name. A missing field gives all ones, so the checks
    // for zero fail instead of passing.
    const auto mask = [](const std::string& text, const std::string& name) {
        const size_t at = text.find(name + ":");
        return at == std::string::npos ? ~0ull : std::stoull(text.substr(at + name.size() + 1, 16), nullptr, 16);
    };
    EXPECT_NE(mask(inherited, "SigBlk") & bit(SIGUSR1), 0u);
    EXPECT_NE(mask(inherited, "SigIgn") & bit(SIGPIPE), 0u);
    EXPECT_NE(mask(inherited, "SigIgn") & bit(SIGHUP), 0u);
    EXPECT_EQ(mask(tool_state, "SigBlk"), 0u);
    EXPECT_EQ(mask(tool_state, "SigIgn") & bit(SIGPIPE), 0u);
    EXPECT_NE(mask(tool_state, "SigIgn") & bit(SIGHUP), 0u) << "a tool's group keeps what we ignore of the terminal";
    EXPECT_EQ(mask(session_state, "SigBlk"), 0u);
    EXPECT_EQ(mask(session_state, "SigIgn") & (bit(SIGPIPE) | bit(SIGHUP)), 0u);
}

TSpawnRequest started(const std::string& path, std::vector<std::string> argv)
{
    TSpawnRequest request;
    request.path = path;
    request.argv = std::move(argv);
    return request;
}

TEST(ProcessSpawn, FailedStartsAndWaits)
{
    int error = 0;
    // A missing program and an empty path both fail with ENOENT, and an empty argument list fails
    // with EINVAL.
    EXPECT_EQ(spawn_process(started("/nonexistent/program", {"program"}), error), -1);
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(spawn_process(started("", {"program"}), error), -1);
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(spawn_process(started("/bin/sh", {}), error), -1);
    EXPECT_EQ(error, EINVAL);
    EXPECT_TRUE(can_execute("/bin/sh"));
    EXPECT_FALSE(can_execute("/nonexistent/program"));

    const pid_t pid = spawn_process(started("/bin/sleep", {"sleep", "30"}), error);
    ASSERT_GT(pid, 0);
    // A descriptor for the child process, used to wait for its end within a time limit.
    const int fd = open_process_fd(pid);
    EXPECT_FALSE(process_ended_within(fd, 50));
    kill(pid, SIGKILL);
    EXPECT_TRUE(process_ended_within(fd, 10000));
    // Killed by a signal, the child has no exit code, so wait_process gives -1.
    EXPECT_EQ(wait_process(pid), -1);
    EXPECT_EQ(wait_process(pid), -1) << "reaped already";
    close(fd);
}

TEST(ProcessSpawn, ADetachedChildIsReapedWhenItEnds)
{
    int error = 0;
    EXPECT_EQ(spawn_detached(started("/nonexistent/program", {"program"}), error), -1);
    EXPECT_EQ(error, ENOENT);
    const pid_t pid = spawn_detached(started("/bin/true", {"true"}), error);
    ASSERT_GT(pid, 0) << error;
    // No one waits for it, yet it leaves no zombie behind: a zombie still takes signals.
    bool gone = false;
    // Polls up to 1000 times, 10 ms apart, about 10 s in all, for kill with signal 0 to fail with
    // ESRCH.
    for (int i = 0; i < 1000 && !gone; ++i) {
        gone = kill(pid, 0) != 0 && errno == ESRCH;
        if (!gone) usleep(10000);
    }
    EXPECT_TRUE(gone);
}
