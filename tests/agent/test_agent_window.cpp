// The agent window on the offscreen platform with a real job thread and catalogue.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <filesystem>

#include "agent/window/agent_window.h"
#include "agent/job_bytes.h"
#include "agent/job_log.h"
#include "platform/qt/job_log_view.h"
#include "agent/job_thread.h"
#include "backupset/trace_log.h"
#include "catalog/fdm.h"
#include "support/test_support.h"

using namespace halvora::test;

namespace {

int argc_ = 1;
char name_[] = "test_agent_window";
char* argv_[] = {name_, nullptr};

QColor block_color(QTextEdit* memo, int block)
{
    QTextBlock b = memo->document()->findBlockByNumber(block);
    return b.begin().fragment().charFormat().foreground().color();
}

}  // namespace

TEST(AgentWindow, HiddenAgentRunsTheJobAndClosesItself)
{
    ScopedDataFolder data;
    QApplication app(argc_, argv_);
    Tfdm module;
    fdm = &module;
    Tfmain window("jobid=31337", false);
    auto* mmlog = window.findChild<QTextEdit*>("mmlog");
    auto* cancel = window.findChild<QPushButton*>("btncancel");
    ASSERT_NE(mmlog, nullptr);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(window.objectName(), "fmain");
    EXPECT_EQ(window.findChild<QLabel*>("lbavspeed")->text(), "0  kbytes/s");
    app.exec();   // ends by the closing timer alone

    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.job_thread(), nullptr);
    EXPECT_FALSE(cancel->isEnabled());
    QString text = mmlog->toPlainText();
    EXPECT_TRUE(text.startsWith("[")) << text.toStdString();
    EXPECT_TRUE(text.contains("Failed to load job settings, param : jobid=31337 ,error=Job has been deleted."));
    EXPECT_TRUE(text.endsWith("Above information is also available in job report area of Halvora Manager."));
    EXPECT_EQ(window.findChild<QLabel*>("lbtransfered")->text(), "0");
    EXPECT_EQ(block_color(mmlog, 0), QColor(0, 128, 0));
    EXPECT_EQ(block_color(mmlog, 1), QColor(255, 0, 0));
    EXPECT_EQ(block_color(mmlog, mmlog->document()->blockCount() - 1), QColor(0, 0, 255));
}

TEST(AgentWindow, ProgressOfAThreeSecondTransfer)
{
    ScopedDataFolder data;
    QApplication app(argc_, argv_);
    Tfdm module;
    fdm = &module;
    Tfmain window("jobid=1", false);
    g_job_bytes = 3145728;
    window.infortimerTimer();
    EXPECT_EQ(window.findChild<QLabel*>("lbtransfered")->text(), "3,145,728");
    EXPECT_EQ(window.findChild<QLabel*>("lbavspeed")->text(), "1024 k bytes/s");
    EXPECT_EQ(window.status_panel_text(1), "Time elapse [0 :0 :3]");
    EXPECT_EQ(elapsed_text(3725), "Time elapse [1 :2 :5]");
    EXPECT_EQ(elapsed_text(3600 + 45 * 60), "Time elapse [1 :45:0]");
    window.OnJobIdentified(7, QByteArray("nightly"));
    EXPECT_EQ(window.status_panel_text(0), "Job Name : nightly  , Job ID : 7");
    EXPECT_EQ(window.windowTitle(), "MySQL Job Agent ---- nightly");
    app.exec();
}

TEST(AgentWindow, CancelAnsweredNoThenYes)
{
    ScopedDataFolder data;
    QApplication app(argc_, argv_);
    Tfdm module;
    fdm = &module;
    // The job thread waits for the catalogue lock this test holds, so Cancel comes
    // while the job is still running.
    ASSERT_TRUE(lock_and_open_catalog());
    Tfmain window("jobid=2", true);
    auto* cancel = window.findChild<QPushButton*>("btncancel");
    int asked = 0;
    bool answer = false;
    window.confirm_cancel = [&] { ++asked; return answer; };
    cancel->click();
    EXPECT_EQ(asked, 1);
    EXPECT_NE(window.job_thread(), nullptr);
    EXPECT_TRUE(cancel->isEnabled());
    close_and_unlock_catalog();
    answer = true;
    cancel->click();
    EXPECT_EQ(window.job_thread(), nullptr);
    EXPECT_EQ(cancel->text(), "Canceled");
    EXPECT_FALSE(cancel->isEnabled());
    QTimer::singleShot(0, &app, [&] { window.findChild<QTimer*>("closetimer")->setInterval(10); });
    app.exec();
    // The load it was waiting for fails; the run is still closed and reported.
    EXPECT_TRUE(window.findChild<QTextEdit*>("mmlog")->toPlainText().contains("Job Status : [Failed]"));
}

TEST(AgentWindow, ClosingWhileTheJobRunsStillClosesTheRun)
{
    ScopedDataFolder data;
    QApplication app(argc_, argv_);
    Tfdm module;
    fdm = &module;
    ASSERT_TRUE(lock_and_open_catalog());
    Tfmain window("jobid=3", true);
    // The job thread is running, blocked on the catalogue; it is released and the
    // window closed at once, with lines of the job still on their way.
    close_and_unlock_catalog();
    window.close();
    EXPECT_EQ(window.job_thread(), nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.findChild<QTextEdit*>("mmlog")->toPlainText().contains("Job Status : [Failed]"));
    EXPECT_TRUE(fileExists(data.dataFolder() + "Reports/_[1899_12_30_00_00_00].log"));
}

TEST(AgentWindow, SkinFromTheSharedSettingsFile)
{
    QApplication app(argc_, argv_);
    Tfdm module;
    fdm = &module;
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
            auto* label = window.findChild<QLabel*>("Label1");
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
    fdm = nullptr;
}
