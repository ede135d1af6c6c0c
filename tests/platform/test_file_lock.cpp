// The file lock: it belongs to an open file description, so two opens exclude each
// other also in one process, and it goes with the description's last descriptor.
#include <gtest/gtest.h>

#include <cerrno>
#include <unistd.h>

#include "platform/file_lock.h"
#include "support/test_support.h"

using halvora::test::TempDir;

namespace {

// One lock file opened twice, as two processes would.
class FileLock : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Two opens of the same path give two open file descriptions, which lock each other out as
        // two processes would.
        first = open_lock_file(dir.file("a.lock"), 0600);
        second = open_lock_file(dir.file("a.lock"), 0600);
        ASSERT_GE(first, 0);
        ASSERT_GE(second, 0);
    }

    TempDir dir;
    int first = -1;
    int second = -1;
};

}  // namespace

TEST_F(FileLock, WholeFileLockBelongsToItsOpenFile)
{
    EXPECT_TRUE(lock_whole_file(first, TLockWait::kNoWait));
    EXPECT_TRUE(lock_whole_file(first, TLockWait::kWait)) << "taken again through the same description";
    // Cleared so that the check below sees only what the failed lock set.
    errno = 0;
    EXPECT_FALSE(lock_whole_file(second, TLockWait::kNoWait));
    EXPECT_EQ(errno, EWOULDBLOCK);

    // dup shares first's description, so closing first alone does not release the lock.
    const int copy = dup(first);
    close_lock_file(first);
    EXPECT_FALSE(lock_whole_file(second, TLockWait::kNoWait)) << "a duplicate still holds it";
    // Unlocking through the duplicate frees the lock for the other description.
    unlock_whole_file(copy);
    EXPECT_TRUE(lock_whole_file(second, TLockWait::kNoWait));
    close_lock_file(second);
    EXPECT_TRUE(lock_whole_file(copy, TLockWait::kNoWait)) << "closing the holder let go";
    close_lock_file(copy);
    close_lock_file(-1);
}

TEST_F(FileLock, ByteLocksAreTakenOneByOne)
{
    EXPECT_TRUE(lock_file_byte(first, 0));
    errno = 0;
    EXPECT_FALSE(lock_file_byte(second, 0));
    // A refused byte lock reports either EAGAIN or EACCES, so both are accepted.
    EXPECT_TRUE(errno == EAGAIN || errno == EACCES) << errno;
    // Another byte is locked on its own, even while byte 0 is held elsewhere.
    EXPECT_TRUE(lock_file_byte(second, 1));
    close_lock_file(first);
    EXPECT_TRUE(lock_file_byte(second, 0)) << "the closed description's byte is free";
    close_lock_file(second);
}

TEST_F(FileLock, NeverOpensThroughALink)
{
    ASSERT_EQ(symlink(dir.file("target").c_str(), dir.file("link.lock").c_str()), 0);
    errno = 0;
    // A lock path that is a link is refused with ELOOP instead of being followed.
    EXPECT_EQ(open_lock_file(dir.file("link.lock"), 0600), -1);
    EXPECT_EQ(errno, ELOOP);
    EXPECT_NE(access(dir.file("target").c_str(), F_OK), 0) << "nothing created behind the link";
    EXPECT_EQ(this_process_id(), getpid());
    close_lock_file(first);
    close_lock_file(second);
}
