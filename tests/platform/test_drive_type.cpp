// Local folders, and paths that cannot be examined, are not network folders; a
// FUSE mount (as sshfs makes) is one.
#include <gtest/gtest.h>

#include "platform/drive_type.h"
#include "support/fuse_folder.h"
#include "support/test_support.h"

TEST(DriveType, LocalAndMissingFoldersAreNotRemote)
{
    halvora::test::TempDir dir;
    for (const std::string& path : {dir.path(), std::string("/"), std::string("/proc"), std::string("/dev/shm"),
                                    dir.path() + "/missing", std::string()})
        EXPECT_FALSE(is_remote_folder(path)) << path;
}

TEST(DriveType, AFuseFolderIsRemote)
{
    halvora::test::TempDir dir;
    halvora::test::FuseFolder remote(dir.file("remote"));
    if (!remote.mounted()) GTEST_SKIP() << "no FUSE file system can be mounted here: " << remote.error();
    EXPECT_TRUE(is_remote_folder(dir.file("remote")));
    EXPECT_FALSE(is_remote_folder(dir.path()));
}
