// The inotify watch of the schedule folder on a real Qt event loop.
#include "scheduler/dir_watch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <filesystem>
#include <thread>

#include "support/test_support.h"

namespace {

using namespace halvora::test;
namespace fs = std::filesystem;

// Runs the event loop until the condition holds; the limit only guards against a hang.
template <typename F>
bool eventually(F condition)
{
    // Polls up to 500 times, 10 ms apart, so a condition that never holds gives up after about
    // five seconds; processing events before each check lets the watch's callback run on this
    // thread.
    for (int i = 0; i < 500; ++i) {
        QCoreApplication::processEvents();
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class DirWatchTest : public ::testing::Test {
protected:
    // One QCoreApplication serves the whole suite, since processEvents needs an application
    // object; the static argc and argv outlive it as Qt requires.
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "test_dir_watch";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }

    void start()
    {
        std::string error;
        // The callback counts a failure or a change by its flag and keeps the last reason; on a
        // false return Start leaves its cause in error, which the assertion prints.
        ASSERT_TRUE(watch.Start(
            dir.path(),
            [this](bool failure, const std::string& why) {
                (failure ? failures : changes)++;
                reason = why;
            },
            error))
            << error;
    }

    TempDir dir;
    InotifyDirectoryWatch watch;
    int changes = 0, failures = 0;
    std::string reason;
};

TEST_F(DirWatchTest, SeesTheNoticeAndChangesInOldAndNewSubfolders)
{
    fs::create_directory(dir.file("old"));
    start();
    writeFile(dir.file("schedule.ntf"), "Schedule changed on: 2024-01-01 10:00:00\n");
    ASSERT_TRUE(eventually([&] { return changes > 0; }));

    // Reset so each wait below sees only the event its own write caused.
    changes = 0;
    writeFile(dir.file("old/x"), "1");
    ASSERT_TRUE(eventually([&] { return changes > 0; }));

    // Creating a subfolder after Start counts as a change, and a file written inside it counts
    // again.
    fs::create_directory(dir.file("new"));
    ASSERT_TRUE(eventually([&] { return changes > 0; }));
    changes = 0;
    writeFile(dir.file("new/y"), "1");
    ASSERT_TRUE(eventually([&] { return changes > 0; }));
    EXPECT_EQ(failures, 0);
}

TEST_F(DirWatchTest, ReportsAFailureWhenTheFolderGoesAndCannotStartWithoutIt)
{
    fs::create_directory(dir.file("Schedule"));
    std::string error;
    ASSERT_TRUE(watch.Start(
        dir.file("Schedule"), [this](bool failure, const std::string&) { (failure ? failures : changes)++; }, error));
    // Removing the watched folder itself comes through the callback with failure set.
    fs::remove(dir.file("Schedule"));
    ASSERT_TRUE(eventually([&] { return failures > 0; }));

    watch.Stop();
    // Once stopped, starting on a missing folder fails with the errno as decimal text.
    EXPECT_FALSE(watch.Start(
        dir.file("Schedule"), [](bool, const std::string&) {}, error));
    EXPECT_EQ(error, std::to_string(ENOENT));
    writeFile(dir.file("file"), "x");  // a file where the folder belongs
    EXPECT_FALSE(watch.Start(
        dir.file("file"), [](bool, const std::string&) {}, error));
}

}  // namespace
