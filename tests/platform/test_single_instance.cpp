// The per-user instance lock: where it lives, that it excludes a second holder
// (also in another process), and that its folder must be private.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/single_instance.h"
#include "support/test_support.h"

namespace {

using namespace halvora::test;

// Points XDG_RUNTIME_DIR at a fresh temporary folder for each test, so lock files land there, and
// unsets it afterwards.
class SingleInstanceTest : public ::testing::Test {
protected:
    SingleInstanceTest() { setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1); }
    ~SingleInstanceTest() override { unsetenv("XDG_RUNTIME_DIR"); }
    TempDir runtime;
};

TEST_F(SingleInstanceTest, OneHolderAtATime)
{
    // Held in an optional so the lock can be let go mid-test by reset.
    std::optional<TSingleInstance> first(std::in_place, "Halvora");
    EXPECT_EQ(first->state(), TSingleInstance::State::Held);
    EXPECT_EQ(first->path(), runtime.file("Halvora.lock"));
    {
        const TSingleInstance again("Halvora");  // another open file: excluded like another process
        EXPECT_EQ(again.state(), TSingleInstance::State::HeldElsewhere);
        const TSingleInstance other("Other");
        EXPECT_EQ(other.state(), TSingleInstance::State::Held);
    }
    // A child process sees it held too.
    const pid_t pid = fork();
    // The child exits 0 only if it finds the lock held elsewhere; _exit skips exit handlers and
    // stream flushing copied from the parent.
    if (pid == 0) _exit(TSingleInstance("Halvora").state() == TSingleInstance::State::HeldElsewhere ? 0 : 1);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    first.reset();
    EXPECT_EQ(TSingleInstance("Halvora").state(), TSingleInstance::State::Held);
}

TEST_F(SingleInstanceTest, TheLockFileIsNotFollowedThroughALink)
{
    // A link at the lock path makes the lock Unavailable, and its target is never created.
    symlink("/tmp/elsewhere-halvora-test.lock", runtime.file("Halvora.lock").c_str());
    const TSingleInstance instance("Halvora");
    EXPECT_EQ(instance.state(), TSingleInstance::State::Unavailable);
    EXPECT_FALSE(fileExists("/tmp/elsewhere-halvora-test.lock"));
}

TEST_F(SingleInstanceTest, WithoutARuntimeFolderAPrivateTmpFolderIsUsed)
{
    unsetenv("XDG_RUNTIME_DIR");
    // Without XDG_RUNTIME_DIR the folder is /tmp/halvora- plus the user id, and must be a real
    // folder, not a link, with no group or other bits.
    const std::string folder = "/tmp/halvora-" + std::to_string(getuid());
    EXPECT_EQ(TSingleInstance::LockPath("Halvora-test"), folder + "/Halvora-test.lock");
    struct stat st {};
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u);
}

}  // namespace
