// The agent window on the offscreen platform with a real job thread and catalogue.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <filesystem>

#include "agent/job_thread.h"
#include "agent/tool_runner.h"
#include "agent/window/agent_window.h"
#include "agent_test_support.h"
#include "catalog/fdm.h"
#include "catalog/settings_texts.h"
#include "support/button_keys.h"
#include "support/focus_walk.h"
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
    app.exec();  // ends by the closing timer alone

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

// Every Tab stop, the job log too, has a name for assistive tools, and none
// an object name for a screen reader to speak.
TEST_F(AgentWindow, EveryTabStopIsNamed)
{
    // The job waits for the catalogue this test holds, so Cancel is still a Tab stop
    // while the window is walked, however late the walk comes.
    ASSERT_TRUE(lock_and_open_catalog());
    Tfmain window("jobid=31337", true);
    auto* cancel = child<QPushButton>(&window, "btncancel");
    ASSERT_TRUE(cancel->isEnabled());
    TabStops stops;
    walk_tab_stops(&window, "agent window", stops);
    EXPECT_EQ(stops.count, 2);
    EXPECT_TRUE(stops.was_judged(cancel));
    EXPECT_TRUE(stops.unnamed.isEmpty()) << stops.unnamed.join("\n").toStdString();
    EXPECT_TRUE(stops.described_by_id.isEmpty()) << stops.described_by_id.join("\n").toStdString();
    EXPECT_EQ(accessible_name(child<QTextEdit>(&window, "mmlog")), "Job Log");
    EXPECT_NE(window.job_thread(), nullptr);
    close_and_unlock_catalog();
    shorten_timer(&window, "closetimer");
    app.exec();  // ends by the closing timer
}

TEST_F(AgentWindow, ProgressOfAThreeSecondTransfer)
{
    Tfmain window("jobid=1", false);
    window.job_thread()->job_bytes = 3145728;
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
    dialogs.answer(DialogButton::No);
    cancel->click();
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Do you really want to stop the job?"});
    EXPECT_NE(window.job_thread(), nullptr);
    EXPECT_TRUE(cancel->isEnabled());
    close_and_unlock_catalog();
    dialogs.answer(DialogButton::Yes);
    cancel->click();
    EXPECT_EQ(dialogs.count(), 2u);
    // The window does not wait: the thread is freed once it has closed its run.
    EXPECT_NE(window.job_thread(), nullptr);
    EXPECT_EQ(cancel->text(), "Canceled");
    EXPECT_FALSE(cancel->isEnabled());
    shorten_timer(&window, "closetimer", 10);
    app.exec();
    EXPECT_EQ(window.job_thread(), nullptr);
    // The load it was waiting for fails; the run is still closed and reported.
    QString text = child<QTextEdit>(&window, "mmlog")->toPlainText();
    EXPECT_TRUE(text.contains("Job Status : [Failed]"));
    EXPECT_TRUE(text.endsWith("Above information is also available in job report area of Halvora Manager."));
}

// Space held on "Cancel Job" asks once, and nothing of the hold answers the
// question: the job goes on.
TEST_F(AgentWindow, AHeldKeyOnCancelAsksOnceAndStopsNothing)
{
    ASSERT_TRUE(lock_and_open_catalog());
    Tfmain window("jobid=2", true);
    auto* cancel = child<QPushButton>(&window, "btncancel");
    for (const KeyStroke& key : pressing_keys())
        for (Repeats style : repeat_styles()) {
            SCOPED_TRACE(std::string(key.name) + ", " + style_name(style));
            const HeldKey held = hold_key(cancel, key, style);
            EXPECT_EQ(held.shown, QStringList{"Do you really want to stop the job?"});
            EXPECT_EQ(held.open_after, held.shown);
            EXPECT_EQ(cancel->text(), "Cancel Job");
            EXPECT_TRUE(cancel->isEnabled());
        }
    close_and_unlock_catalog();
    shorten_timer(&window, "closetimer", 10);
    app.exec();
    const QString text = child<QTextEdit>(&window, "mmlog")->toPlainText();
    EXPECT_TRUE(text.contains("Job Status : [Failed]")) << text.toStdString();
    EXPECT_FALSE(text.contains("[Canceled]"));
}

TEST_F(AgentWindow, ClosingWhileTheJobRunsStillClosesTheRun)
{
    ASSERT_TRUE(lock_and_open_catalog());
    Tfmain window("jobid=3", true);
    // The job thread is running, blocked on the catalogue; it is released and the
    // window closed at once, with lines of the job still on their way.
    close_and_unlock_catalog();
    window.close();
    EXPECT_NE(window.job_thread(), nullptr) << "the window waits for nothing";
    app.exec();  // ends when the run is closed, without the closing timer
    EXPECT_EQ(window.job_thread(), nullptr);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(child<QTextEdit>(&window, "mmlog")->toPlainText().contains("Job Status : [Failed]"));
    EXPECT_EQ(filesStartingWith(data.dataFolder() + "Reports", "jobid=3_[").size(), 1u);
}

// A 7z backup of some 4 MB: the archive library has taken in the whole dump and is
// still compressing when the user cancels or closes the window.
TEST_F(AgentWindow, CancelOrCloseDuringAnArchiveAnswersAtOnceAndLeavesNoBackup)
{
    set_tool_base_folder(binDir());
    const std::string database = digestDatabase("window_cancel", 30000);
    ASSERT_FALSE(database.empty());
    TempDir backups;
    ASSERT_TRUE(lock_and_open_catalog());
    ASSERT_TRUE(exec_sql("insert into tblserver (servername, dbhost, port, dbuser, dbpwd, sslconn) "
                         "values ('db01', ?, ?, ?, ?, 0)",
                         {services().mysqlHost, services().mysqlPort, services().mysqlUser, services().mysqlPassword}));
    const std::pair<int, int> jobs[] = {{1, 1}, {2, 3}, {3, 3}};  // id, output form
    for (const auto& [id, format] : jobs)
        ASSERT_TRUE(exec_sql(
            "insert into tbljob (id, jobname, jobtype, lastrunstate, outputfiletype, backup_format, defcharset, "
            "contenttype, namerule, iscompress, compresslevel, encryptbackup, encrytionkey, purebackup, "
            "expiredperiod, periodunit, backuppath, servername, backupoptions, databases, use_schedule, useemail, "
            "isexclude, usefilter, tablelevel) values (?, ?, 0, 0, 0, ?, '<Default>', 2, ?, 0, 6, 0, '', 0, 1, 2, ?, "
            "'db01', ?, ?, 0, 0, 0, 0, 0)",
            {id, "job" + std::to_string(id), format, kDefaultNameRule, backups.path() + "/" + std::to_string(id),
             dump_options_text(17412, 8, 200), database + "\r\n"}));
    close_and_unlock_catalog();

    // A plain backup first tells how many bytes the dump has: the window shows what
    // the job moved when its transfer ended.
    int64_t dumpBytes = 0;
    {
        Tfmain plain("jobid=1", false);
        shorten_timer(&plain, "closetimer");
        app.exec();
        dumpBytes = child<QLabel>(&plain, "lbtransfered")->text().remove(',').toLongLong();
    }
    ASSERT_EQ(jobColumn("isok", "tblbackups", 1), "1");
    ASSERT_GT(dumpBytes, 3000000);

    for (int id : {2, 3}) {
        const bool byClose = id == 3;
        SCOPED_TRACE(byClose ? "closed" : "cancelled");
        Tfmain window("jobid=" + std::to_string(id), true);
        auto* cancel = child<QPushButton>(&window, "btncancel");
        shorten_timer(&window, "closetimer", 10);
        bool stopped = false;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (window.job_thread() == nullptr || window.job_thread()->job_bytes < dumpBytes) return;
            poll.stop();
            stopped = true;
            if (byClose) {
                window.close();
            } else {
                dialogs.answer(DialogButton::Yes);
                cancel->click();
            }
            // Back in the loop at once: the job is still closing its run.
            EXPECT_NE(window.job_thread(), nullptr);
            EXPECT_EQ(cancel->text(), "Canceled");
            EXPECT_FALSE(cancel->isEnabled());
        });
        poll.start();
        app.exec();
        ASSERT_TRUE(stopped);
        EXPECT_EQ(window.job_thread(), nullptr);
        EXPECT_FALSE(window.isVisible());
        const QString text = child<QTextEdit>(&window, "mmlog")->toPlainText();
        EXPECT_TRUE(text.contains("Job Status : [Canceled]")) << text.toStdString();
        EXPECT_FALSE(text.contains("OK , bytes read")) << text.toStdString();
        EXPECT_EQ(jobColumn("isok", "tblbackups", id), "0");
        EXPECT_EQ(jobColumn("jobstate", "tbljobreport", id), "3");
        const std::string folder = backups.path() + "/" + std::to_string(id);
        EXPECT_TRUE(std::filesystem::is_empty(folder)) << "no archive, whole or cut, under any name";
    }
    mysqlExec("DROP DATABASE `" + database + "`");
}

TEST_F(AgentWindow, SkinFromTheSharedSettingsFile)
{
    const QPalette standard = QApplication::palette();
    struct Case {
        const char* what;
        const char* ini;  // null: no file; "/": a folder in its place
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
