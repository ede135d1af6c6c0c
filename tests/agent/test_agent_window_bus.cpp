// The agent program's window as an outside test driver reads it over the
// accessibility bus, on a desktop of the test's own: its controls carry their
// object names as descriptions only when the driver asks for them, and the
// window is offered as the program's frame.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>
#include <optional>

#include "support/atspi_tree.h"
#include "support/desktop_session.h"
#include "support/test_support.h"

namespace {

using namespace halvora::test;

class AgentWindowOnTheBus : public AtspiDesktopTest {
protected:
    ScopedDataFolder data;  // no catalogue: the job fails to load, and the window stays 30 s
};

TEST_F(AgentWindowOnTheBus, ControlsCarryTheirObjectNamesOnlyWhenADriverAsksForThem)
{
    for (const bool asked : {false, true}) {
        SCOPED_TRACE(asked ? "HALVORA_ACCESSIBLE_IDS=1" : "not asked");
        SessionProcess agent;  // ended before the next one shows under the same name
        agent.pid = desktop.spawn({binDir() + "/HalvoraRunner", asked ? "jobid=2" : "jobid=1", "show"},
                                  bus_environment(asked));
        ASSERT_GT(agent.pid, 0);
        const std::optional<AtspiRef> app = atspi->application("Halvora Agent");
        ASSERT_TRUE(app);
        // Found by what a screen reader speaks: the captions and the log's name.
        const struct {
            const char* name;
            const char* id;
        } controls[] = {{"Cancel Job", "btncancel"}, {"Job Log", "mmlog"}, {"MySQL Job Agent", "fmain"}};
        for (const auto& c : controls) {
            SCOPED_TRACE(c.id);
            std::optional<AtspiRef> found;
            ASSERT_TRUE(wait_for([&] { return (found = atspi->find_by("Name", *app, c.name)).has_value(); }));
            EXPECT_EQ(atspi->property(*found, "Description").toString().toStdString(), asked ? c.id : "");
        }
        // The window is the program's frame, not a pane inside something else.
        const std::optional<AtspiRef> window = atspi->find_by("Name", *app, "MySQL Job Agent", 1);
        ASSERT_TRUE(window);
        EXPECT_EQ(atspi->role_name(*window).toStdString(), "frame");
        EXPECT_EQ(atspi->find_by("Description", *app, "btncancel").has_value(), asked);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
