/*
 * Checks the file-name helpers on a temporary folder that holds a folder, a file, a link to each
 * and a dangling link. The name checks look at the entry itself, so a link is neither folder nor
 * file. The exists checks and is_same_file follow links. folder_names lists every entry except the
 * dot entries, or gives no value for a missing folder, and remove_folder_name refuses a folder
 * that is not empty.
 */
#include "platform/file_names.h"
#include "platform/file_status.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "support/test_support.h"

using namespace halvora::test;

namespace {

struct KindCase {
    const char* name;
    bool is_folder_name;
    bool is_file_name;
    bool folder_exists;
    bool file_exists;
};

}  // namespace

// A name is looked at as itself; a path is what its links lead to.
TEST(FileNames, KindsOfNamesAndPaths)
{
    TempDir dir;
    std::filesystem::create_directory(dir.file("folder"));
    std::ofstream(dir.file("file")) << "x";
    std::filesystem::create_symlink(dir.file("folder"), dir.file("folder-link"));
    std::filesystem::create_symlink(dir.file("file"), dir.file("file-link"));
    // The link points at a name that is never created.
    std::filesystem::create_symlink(dir.file("gone"), dir.file("dangling"));
    const KindCase cases[] = {
        {"folder", true, false, true, false},       {"file", false, true, false, true},
        {"folder-link", false, false, true, false}, {"file-link", false, false, false, true},
        {"dangling", false, false, false, false},   {"missing", false, false, false, false},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        EXPECT_EQ(is_folder_name(path), c.is_folder_name);
        EXPECT_EQ(is_file_name(path), c.is_file_name);
        EXPECT_EQ(folder_exists(path), c.folder_exists);
        EXPECT_EQ(file_exists(path), c.file_exists);
    }
    EXPECT_TRUE(is_same_file(dir.file("file"), dir.file("file-link")));
    EXPECT_FALSE(is_same_file(dir.file("file"), dir.file("folder")));
    // A path that leads nowhere is not the same file even as itself.
    EXPECT_FALSE(is_same_file(dir.file("missing"), dir.file("missing")));
}

TEST(FileNames, FolderNamesListsAllButDots)
{
    TempDir dir;
    // A missing folder gives no value at all, unlike an empty folder, which gives an empty list.
    EXPECT_FALSE(folder_names(dir.file("missing")).has_value());
    ASSERT_TRUE(folder_names(dir.path()).has_value());
    EXPECT_TRUE(folder_names(dir.path())->empty());
    std::filesystem::create_directory(dir.file("sub"));
    std::ofstream(dir.file(".hidden")) << "x";
    std::filesystem::create_symlink(dir.file("gone"), dir.file("dangling"));
    std::vector<std::string> names = *folder_names(dir.path());
    // Sorted because the listing order is not fixed; dot files and dangling links are listed too.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".hidden", "dangling", "sub"}));

    // The temporary folder still holds entries, so it is not removed.
    EXPECT_FALSE(remove_folder_name(dir.path()));
    EXPECT_TRUE(remove_folder_name(dir.file("sub")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("sub")));
}
