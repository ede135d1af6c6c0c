/*
 * Checks that the program's own path is absolute, ends in this test binary's name, equals its
 * folder plus that name, and is executable.
 */
#include "platform/program_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

TEST(ProgramPath, NamesThisProgramAndItsFolder)
{
    const std::string path = program_file_path();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    EXPECT_TRUE(path.ends_with("/test_program_path")) << path;
    EXPECT_EQ(program_folder() + "test_program_path", path);
    EXPECT_EQ(access(path.c_str(), X_OK), 0);
}
