// The agent window on the offscreen platform with a real job thread and catalogue.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <filesystem>

#include "agent/job_bytes.h"
#include "agent/job_thread.h"
#include "agent/window/agent_window.h"
#include "catalog/fdm.h"
#include "support/test_support.h"
#include "support/window_fixture.h"

using namespace halvora::test;

namespace {

// The window fixture with the agent's own catalogue module beside the manager's:
// both link into one program.
class AgentWindow : public WindowTest {
protected:
    AgentWindow() { fdm = &agent_module; }
    ~AgentWindow() override { fdm = nullptr; }

    Tfdm agent_module;
};

}  // namespace

TEST_F(AgentWindow, HiddenAgentRunsTheJobAndClosesItself)
{
    Tfmain window("jobid=31337", false);
    auto* mmlog = child<QTextEdit>(&window, "mmlog");
    auto* cancel = child<QPushButton>(&window, "btncancel");
    EXPECT_EQ(window.objectName(), "fmain");
    EXPECT_EQ(child<QLabel>(&window, "lbavspeed")->text(), "0  kbytes/s");
    shorten_timer(&window, "closetimer");
    app.exec();   // ends by the closing timer alone

    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.job_thread(), nullptr);
    EXPECT_FALSE(cancel->isEnabled());
    QString text = mmlog->toPlainText();
    EXPECT_TRUE(text.startsWith("[")) << text.toStdString();
    EXPECT_TRUE(text.contains("Failed to load job settings, param : jobid=31337 ,error=Job has been deleted."));
    EXPECT_TRUE(text.endsWith("Above information is also available in job report area of Halvora Manager."));
    EXPECT_EQ(child<QLabel>(&window, "lbtransfered")->text(), "0");
    EXPECT_EQ(line_color(mmlog, 0), QColor(0, 128, 0));
    EXPECT_EQ(line_color(mmlog, 1), QColor(255, 0, 0));
    EXPECT_EQ(line_color(mmlog, mmlog->document()->blockCount() - 1), QColor(0, 0, 255));
}

TEST_F(AgentWindow, ProgressOfAThreeSecondTransfer)
{
    Tfmain window("jobid=1", false);
    g_job_bytes = 3145728;
    window.infortimerTimer();
    EXPECT_EQ(child<QLabel>(&window, "lbtransfered")->text(), "3,145,728");
    EXPECT_EQ(child<QLabel>(&window, "lbavspeed")->text(), "1024 k bytes/s");
    EXPECT_EQ(window.status_panel_text(1), "Time elapse [0 :0 :3]");
    EXPECT_EQ(elapsed_text(3725), "Time elapse [1 :2 :5]");
    EXPECT_EQ(elapsed_text(3600 + 45 * 60), "Time elapse [1 :45:0]");
    window.OnJobIdentified(7, QByteArray("nightly"));
    EXPECT_EQ(window.status_panel_text(0), "Job Name : nightly  , Job ID : 7");
    EXPECT_EQ(window.windowTitle(), "MySQL Job Agent ---- nightly");
    shorten_timer(&window, "closetimer");
    app.exec();
}

TEST_F(AgentWindow, CancelAnsweredNoThenYes)
{
    // The job thread waits for the catalogue lock this test holds, so Cancel comes
    // while the job is still running.
    ASSERT_TRUE(lock_and_open_catalog());
    Tfmain window("jobid=2", true);
    auto* cancel = child<QPushButton>(&window, "btncancel");
    dialogs.answer(QMessageBox::No);
    cancel->click();
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Do you really want to stop the job?"});
    EXPECT_NE(window.job_thread(), nullptr);
    EXPECT_TRUE(cancel->isEnabled());
    close_and_unlock_catalog();
    dialogs.answer(QMessageBox::Yes);
    cancel->click();
    EXPECT_EQ(dialogs.count(), 2u);
    EXPECT_EQ(window.job_thread(), nullptr);
    EXPECT_EQ(cancel->text(), "Canceled");
    EXPECT_FALSE(cancel->isEnabled());
    shorten_timer(&window, "closetimer", 10);
    app.exec();
    // The load it was waiting for fails; the run is still closed and reported.
    EXPECT_TRUE(child<QTextEdit>(&window, "mmlog")->toPlainText().contains("Job Status : [Failed]"));
}

TEST_F(AgentWindow, ClosingWhileTheJobRunsStillClosesTheRun)
{
    ASSERT_TRUE(lock_and_open_catalog());
    Tfmain window("jobid=3", true);
    // The job thread is running, blocked on the catalogue; it is released and the
    // window closed at once, with lines of the job still on their way.
    close_and_unlock_catalog();
    window.close();
    EXPECT_EQ(window.job_thread(), nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(child<QTextEdit>(&window, "mmlog")->toPlainText().contains("Job Status : [Failed]"));
    EXPECT_TRUE(fileExists(data.dataFolder() + "Reports/_[1899_12_30_00_00_00].log"));
}

TEST_F(AgentWindow, SkinFromTheSharedSettingsFile)
{
    const QPalette standard = QApplication::palette();
    struct Case {
        const char* what;
        const char* ini;   // null: no file; "/": a folder in its place
        bool active;
        const char* skin;
    };
    const Case cases[] = {
        {"no file", nullptr, true, "Topaz (internal)"},
        {"a folder in its place", "/", true, "Topaz (internal)"},
        {"empty section", "[Skin]\n", true, "Topaz (internal)"},
        {"disabled", "[Skin]\ndisable=1\nskin=Winter2003 (internal)\n", false, "Topaz (internal)"},
        {"chosen skin", "[Skin]\nskin=Winter2003 (internal)\n", true, "Winter2003 (internal)"},
        {"not disabled, hue left to the manager", "[skin]\nDisable=0\nhue=200\nskin=Notes Wood (internal)\n", true,
         "Notes Wood (internal)"},
        {"unknown skin", "[Skin]\nskin=Nope (internal)\n", true, "Topaz (internal)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedDataFolder data;
        const std::string ini_path = data.dataFolder() + "Halvora.ini";
        std::filesystem::create_directories(data.dataFolder());
        if (c.ini != nullptr && std::string(c.ini) == "/")
            std::filesystem::create_directory(ini_path);
        else if (c.ini != nullptr)
            writeFile(ini_path, c.ini);
        {
            Tfmain window("jobid=1", false);
            QCoreApplication::processEvents();
            EXPECT_EQ(window.skin_manager().Active(), c.active);
            EXPECT_EQ(window.skin_manager().HueOffset(), 0);
            auto* label = child<QLabel>(&window, "Label1");
            if (c.active) {
                EXPECT_EQ(window.skin_manager().SkinName(), c.skin);
                const QPalette skin = TSkinManager::SkinPalette(c.skin, 0);
                EXPECT_EQ(QApplication::palette().color(QPalette::Window), skin.color(QPalette::Window));
                EXPECT_EQ(label->palette().color(QPalette::WindowText), skin.color(QPalette::WindowText));
            } else {
                EXPECT_EQ(QApplication::palette(), standard);
                EXPECT_EQ(label->palette(), standard);
            }
        }
        // Nothing is written back, and the platform's palette returns with the window.
        if (c.ini == nullptr) {
            EXPECT_FALSE(fileExists(ini_path));
        } else if (std::string(c.ini) != "/") {
            EXPECT_EQ(readFile(ini_path), c.ini);
        }
        EXPECT_EQ(QApplication::palette(), standard);
    }
}
