// Local folders, and paths that cannot be examined, are not network folders.
#include <gtest/gtest.h>

#include "platform/drive_type.h"
#include "support/test_support.h"

TEST(DriveType, LocalAndMissingFoldersAreNotRemote)
{
    halvora::test::TempDir dir;
    for (const std::string& path : {dir.path(), std::string("/"), std::string("/proc"), std::string("/dev/shm"),
                                   dir.path() + "/missing", std::string()})
        EXPECT_FALSE(is_remote_folder(path)) << path;
}
