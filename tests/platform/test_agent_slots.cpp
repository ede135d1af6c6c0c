// The agent limit: places held by real processes, freed by the kernel when one dies.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/agent_slots.h"
#include "support/test_support.h"

using halvora::test::TempDir;

namespace {

// A child that takes a place, reports the outcome and then waits to be killed.
pid_t start_holder(const std::string& path, int count, int report_fd)
{
    // The child never returns. It reports one byte through the shared pipe and then pauses,
    // keeping its place until the test kills it; _exit skips the test runner's exit handlers if
    // the write fails.
    pid_t pid = fork();
    if (pid == 0) {
        TAgentSlot slot;
        char ok = slot.acquire(path, count) ? '1' : '0';
        if (write(report_fd, &ok, 1) != 1) _exit(3);
        for (;;) pause();
    }
    return pid;
}

}  // namespace

TEST(AgentSlots, HundredHoldersRefuseTheNextUntilOneDies)
{
    TempDir dir;
    const std::string path = dir.file("agents.lock");
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::vector<pid_t> holders;
    // All 100 children share one pipe and a limit of 100, so each of them should be admitted.
    for (int i = 0; i < 100; ++i) holders.push_back(start_holder(path, 100, fds[1]));
    int admitted = 0;
    for (int i = 0; i < 100; ++i) {
        char c = 0;
        // Blocking until 100 bytes arrive means every child has tried before the extra slot asks,
        // so the refusal below does not race with the holders.
        ASSERT_EQ(read(fds[0], &c, 1), 1);
        admitted += c == '1';
    }
    EXPECT_EQ(admitted, 100);

    TAgentSlot extra;
    EXPECT_FALSE(extra.acquire(path, 100)) << "the 101st is refused";
    EXPECT_FALSE(extra.held());

    kill(holders[57], SIGKILL);
    // waitpid returns only once the killed child is gone, so its place is free before acquire is
    // tried again.
    waitpid(holders[57], nullptr, 0);
    EXPECT_TRUE(extra.acquire(path, 100)) << "a killed holder's place is free again";

    for (size_t i = 0; i < holders.size(); ++i) {
        if (i == 57) continue;
        kill(holders[i], SIGKILL);
        waitpid(holders[i], nullptr, 0);
    }
    close(fds[0]);
    close(fds[1]);
}

TEST(AgentSlots, PlacesAreExclusiveWithinOneProcessAndReleased)
{
    TempDir dir;
    const std::string path = dir.file("agents.lock");
    TAgentSlot a, b, c;
    EXPECT_TRUE(a.acquire(path, 2));
    EXPECT_TRUE(b.acquire(path, 2));
    // Slots in the same process must take different indexes out of the count.
    EXPECT_NE(a.index(), b.index());
    EXPECT_FALSE(c.acquire(path, 2));
    a.release();
    EXPECT_TRUE(c.acquire(path, 2));
    EXPECT_FALSE(TAgentSlot().acquire(dir.path(), 2)) << "a folder where the file should be";
}
