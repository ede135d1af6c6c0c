// The held-key cases of the window tests once more on a desktop with an
// assistive tool attached: a real X server sends the keys as its auto-repeat
// does, Qt's accessibility bridge is on, and a listener of focus events on the
// accessibility bus is enough to make the bridge keep every key event for the
// tools and deliver a copy of it later, without its time stamp.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "support/desktop_session.h"

namespace {

using namespace halvora::test;

class HeldKeysOnADesktop : public DesktopTest {
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(desktop.listen("focus:")) << "the registry took no listener";
    }

    // Runs the tests of the program that match `filter` there, with the
    // desktop's accessibility on; on X they hold the keys through the server.
    void run_window_tests(const std::string& program, const std::string& filter)
    {
        const SessionRun run = run_on_desktop(
            desktop, {std::string(HALVORA_TEST_BIN_DIR) + "/" + program, "--gtest_filter=" + filter},
            {"QT_QPA_PLATFORM=xcb", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1", "ASAN_OPTIONS=detect_leaks=0"}, 280);
        EXPECT_EQ(run.code, 0) << run.output;
    }
};

TEST_F(HeldKeysOnADesktop, TheManagersCommandsActOnceAndNothingOfTheHoldActsInTheirWindows)
{
    run_window_tests("test_held_keys_in_manager", "*");
}

TEST_F(HeldKeysOnADesktop, CancelJobHeldAsksOnceAndStopsNothing)
{
    run_window_tests("test_agent_window", "*AHeldKeyOnCancel*");
}

TEST_F(HeldKeysOnADesktop, TheConverterAndOurOwnBoxesAndEditorsTakeNothingOfTheHold)
{
    run_window_tests("test_converter_window", "*AHeldKey*");
    run_window_tests("test_button_return_keys", "HeldKeys.*");
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
