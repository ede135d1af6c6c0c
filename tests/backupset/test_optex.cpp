/*
 * Tests COptex, a named lock kept through a lock file in a folder, which excludes other threads of
 * this process and other processes. Run with "--try" or "--hold", the program is a child that
 * probes or keeps the lock instead of running the tests. spawn starts such a child with its
 * standard output on a pipe, and a holder prints "held" only once it owns the lock.
 */
#include "backupset/optex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/program_path.h"
#include "platform/stop_event.h"
#include "support/test_support.h"

using namespace halvora::test;

extern char** environ;

namespace {

// Child roles, run as separate processes of this same program.
int childTry(const std::string& folder)
{
    // Exit code 0 means this process took the lock; it exits without Leave, so the lock goes with
    // the process.
    COptex lock("halvora_agent", 4000, folder);
    return lock.IsValid() && lock.TryEnter() ? 0 : 1;
}

// Keeps the lock until killed: it writes "held" only after Enter returns, then pauses forever, so
// the parent may rely on the lock being owned once it reads that line.
int childHold(const std::string& folder)
{
    COptex lock("halvora_agent", 4000, folder);
    lock.Enter();
    if (write(1, "held\n", 5) != 5) return 2;
    for (;;) pause();
}

// A pid of -1 marks a failed spawn; out is the parent's read end of the child's standard output.
struct Child {
    pid_t pid = -1;
    int out = -1;
};

// The arguments are copied so that data() yields the non-const char* that posix_spawn takes;
// args[0] is the program to run.
Child spawn(const std::vector<std::string>& args)
{
    std::vector<std::string> all = args;
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    int pipefd[2];
    // Both ends are close-on-exec; the dup2 below gives the child a descriptor 1 without that
    // flag, so the child keeps only its stdout copy of the write end.
    if (pipe2(pipefd, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
    Child c;
    if (posix_spawn(&c.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) c.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write end so that reads on out see end of file once the child exits.
    close(pipefd[1]);
    c.out = pipefd[0];
    return c;
}

// Reads a byte at a time up to a newline, which is dropped, or to end of file or error: "held\n"
// gives "held", and a child that dies silent gives "".
std::string readLine(int fd)
{
    std::string line;
    char ch;
    while (read(fd, &ch, 1) == 1 && ch != '\n') line += ch;
    return line;
}

// Returns the exit code, or -1 when waitpid fails or a signal such as SIGKILL ended the child.
int waitExit(pid_t pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether another process can take the lock right now.
bool otherProcessCanTake(const std::string& folder)
{
    Child c = spawn({program_file_path(), "--try", folder});
    close(c.out);
    return waitExit(c.pid) == 0;
}

// The probe runs on a new thread, so recursion by the calling thread never counts as a take; a
// successful take is left at once so the probe changes nothing.
bool otherThreadCanTake(COptex& lock)
{
    return std::async(std::launch::async,
                      [&] {
                          const bool took = lock.TryEnter();
                          if (took) lock.Leave();
                          return took;
                      })
        .get();
}

}  // namespace

// Enter, TryEnter and Enter stack three levels on this thread: after two Leave calls it still
// excludes threads and processes, and only the third frees it.
TEST(Optex, ThreeEntersNeedThreeLeaves)
{
    TempDir tmp;
    COptex lock("halvora_agent", 4000, tmp.path());
    ASSERT_TRUE(lock.IsValid());
    lock.Enter();
    EXPECT_TRUE(lock.TryEnter());
    lock.Enter();
    lock.Leave();
    lock.Leave();
    EXPECT_FALSE(otherThreadCanTake(lock));
    EXPECT_FALSE(otherProcessCanTake(tmp.path()));
    lock.Leave();
    EXPECT_TRUE(otherThreadCanTake(lock));
    EXPECT_TRUE(otherProcessCanTake(tmp.path()));
    lock.Leave();  // one too many: ignored
    EXPECT_TRUE(otherProcessCanTake(tmp.path()));
    // Never unlinked: every process must lock the same file.
    EXPECT_TRUE(fileExists(tmp.file("halvora_agent.lock")));
}

TEST(Optex, ObjectsOfOneNameShareOwnershipInAProcess)
{
    TempDir tmp;
    COptex a("halvora_agent", 4000, tmp.path());
    COptex b("halvora_agent", 0, tmp.path());
    COptex other("another", 4000, tmp.path());
    a.Enter();
    EXPECT_TRUE(b.TryEnter());  // same thread: recursion
    EXPECT_FALSE(otherThreadCanTake(b));
    EXPECT_TRUE(otherThreadCanTake(other));
    b.Leave();
    a.Leave();
    EXPECT_TRUE(otherThreadCanTake(b));
}

// Four threads run 5000 guarded rounds each; inside exceeds zero only if two guards overlap, and
// lost increments would leave the plain counter below 20000.
TEST(Optex, ThreadsExcludeEachOther)
{
    TempDir tmp;
    COptex lock("halvora_agent", 4000, tmp.path());
    std::atomic<int> inside{0};
    std::atomic<bool> overlap{false};
    long long counter = 0;
    constexpr int kRounds = 5000;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                COptexGuard guard(lock);
                if (inside.fetch_add(1) != 0) overlap = true;
                ++counter;
                inside.fetch_sub(1);
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_FALSE(overlap);
    EXPECT_EQ(counter, 4LL * kRounds);
}

// The waiter blocks while this thread holds two levels; it may enter only after the second Leave,
// and the last probe shows it let go again.
TEST(Optex, WaiterGetsItAtTheLastLeave)
{
    TempDir tmp;
    COptex lock("halvora_agent", 4000, tmp.path());
    lock.Enter();
    lock.Enter();
    std::promise<void> entered;
    auto enteredFuture = entered.get_future();
    std::thread waiter([&] {
        lock.Enter();
        entered.set_value();
        lock.Leave();
    });
    lock.Leave();
    EXPECT_FALSE(otherThreadCanTake(lock));  // still ours after the inner leave
    lock.Leave();
    enteredFuture.wait();
    waiter.join();
    EXPECT_TRUE(otherProcessCanTake(tmp.path()));
}

// The holder never calls Leave, so the lock is freed here by its death alone; killed by a signal,
// its waitExit gives -1.
TEST(Optex, HolderKilledWithSigkillReleasesIt)
{
    TempDir tmp;
    Child holder = spawn({program_file_path(), "--hold", tmp.path()});
    ASSERT_GT(holder.pid, 0);
    ASSERT_EQ(readLine(holder.out), "held");
    COptex lock("halvora_agent", 4000, tmp.path());
    EXPECT_FALSE(lock.TryEnter());
    EXPECT_FALSE(otherProcessCanTake(tmp.path()));
    // A thread here blocked in Enter gets it once the holder dies.
    auto waiter = std::async(std::launch::async, [&] {
        lock.Enter();
        return true;
    });
    kill(holder.pid, SIGKILL);
    EXPECT_EQ(waitExit(holder.pid), -1);
    close(holder.out);
    EXPECT_TRUE(waiter.get());
    EXPECT_FALSE(otherProcessCanTake(tmp.path()));
}

// A wait that a stop ends lasts its grace past the stop, and not as long as the
// holder holds, whether another process or another thread of this one holds the
// lock; a holder that lets go within the grace still hands it over.
TEST(Optex, AStopEndsTheWaitAfterItsGrace)
{
    using Clock = std::chrono::steady_clock;
    TempDir tmp;
    COptex lock("halvora_agent", 4000, tmp.path());
    // Waits for `lock` with a stop set 300 ms in; `release` (when given) lets the
    // holder go 100 ms after the stop.
    const auto waitStopped = [&](const std::string& holder, const std::function<void()>& release) {
        TStopEvent stop;
        auto waiter = std::async(std::launch::async, [&] {
            // Enter with a stop returns false when the stop ends the wait and true when it takes
            // the lock; the time is read before any Leave.
            const bool took = lock.Enter(&stop);
            const auto at = Clock::now();
            if (took) lock.Leave();
            return std::make_pair(took, at);
        });
        EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout) << holder;
        const auto stopped = Clock::now();
        stop.set();
        if (release) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            release();
        }
        // Without the stop the wait lasts as long as the holder: the limit only guards
        // against a hang.
        ASSERT_EQ(waiter.wait_for(std::chrono::seconds(60)), std::future_status::ready) << holder;
        const auto [took, ended] = waiter.get();
        // Only a holder that lets go within the grace hands the lock over; otherwise the wait ends
        // no sooner than kGrace after the stop.
        EXPECT_EQ(took, release != nullptr) << holder;
        if (!release) EXPECT_GE(ended - stopped, TStopEvent::kGrace) << holder;
    };

    Child holder = spawn({program_file_path(), "--hold", tmp.path()});
    ASSERT_GT(holder.pid, 0);
    ASSERT_EQ(readLine(holder.out), "held");
    waitStopped("another process", nullptr);
    waitStopped("another process, gone in the grace", [&] {
        kill(holder.pid, SIGKILL);
        waitExit(holder.pid);
        close(holder.out);
    });

    // A second object of the same name, held by another thread: holds reports that it entered, and
    // mayGo keeps it inside until the last case.
    COptex same("halvora_agent", 4000, tmp.path());
    std::promise<void> holds, mayGo;
    std::thread other([&] {
        same.Enter();
        holds.set_value();
        mayGo.get_future().wait();
        same.Leave();
    });
    holds.get_future().wait();
    waitStopped("another thread", nullptr);
    waitStopped("another thread, gone in the grace", [&] { mayGo.set_value(); });
    other.join();
    EXPECT_TRUE(otherProcessCanTake(tmp.path()));
}

TEST(Optex, SpawnedChildDoesNotInheritIt)
{
    TempDir tmp;
    Child child;
    {
        COptex lock("halvora_agent", 4000, tmp.path());
        lock.Enter();
        child = spawn({"/bin/sleep", "1000"});
        ASSERT_GT(child.pid, 0);
        // The child holds no descriptor of the lock file.
        for (const auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(child.pid) + "/fd")) {
            std::error_code ec;
            EXPECT_NE(std::filesystem::read_symlink(e.path(), ec), tmp.file("halvora_agent.lock"));
        }
    }  // closed without a leave: released only if nobody else holds the descriptor
    EXPECT_TRUE(otherProcessCanTake(tmp.path()));
    kill(child.pid, SIGKILL);
    waitExit(child.pid);
    close(child.out);
}

// The folder is a regular file, the name is empty, or the name holds ".." as a path part; such a
// lock is invalid, TryEnter fails, and Enter and Leave return without blocking.
TEST(Optex, UnusableLockIsInvalidAndNeverLocks)
{
    TempDir tmp;
    writeFile(tmp.file("notafolder"), "x");
    for (auto [name, folder] : std::vector<std::pair<std::string, std::string>>{
             {"halvora_agent", tmp.file("notafolder")}, {"", tmp.path()}, {"../x", tmp.path()}, {"..", tmp.path()}}) {
        COptex lock(name, 4000, folder);
        EXPECT_FALSE(lock.IsValid()) << name << " in " << folder;
        EXPECT_FALSE(lock.TryEnter());
        lock.Enter();
        lock.Leave();
    }
}

TEST(Optex, DefaultFolderIsTheDataFolder)
{
    ScopedDataFolder data;
    COptex lock("halvora_agent");
    ASSERT_TRUE(lock.IsValid());
    EXPECT_TRUE(fileExists(data.dataFolder() + "halvora_agent.lock"));
    lock.Enter();
    EXPECT_FALSE(otherProcessCanTake(data.dataFolder()));
    lock.Leave();
}

int main(int argc, char** argv)
{
    // Child roles are checked before gtest starts, so a spawned child runs only its role.
    if (argc == 3 && std::string(argv[1]) == "--try") return childTry(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "--hold") return childHold(argv[2]);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
