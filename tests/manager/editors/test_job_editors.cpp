// What the backup, restore and synchronisation job editors share, each editor
// a row of one table: a stored schedule that cannot be read is never saved over,
// nothing can be typed while a job loads (to be replaced by the load), the
// network-folder note after Browse, and tab rows whose captions stay whole.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>

#include "manager/editors/backup_editor.h"
#include "manager/editors/restore_editor.h"
#include "manager/editors/server_editor.h"
#include "manager/editors/sync_editor.h"
#include "manager/editors/widget_mysqldbs.h"
#include "manager/editors/widget_sync.h"
#include "support/fuse_folder.h"
#include "support/job_rows.h"
#include "support/window_fixture.h"

namespace {

using namespace halvora::test;

struct Editor {
    const char* name;
    int jobtype;
    std::function<std::unique_ptr<QDialog>(int id)> open;
};

const std::vector<Editor>& editors()
{
    static const std::vector<Editor> all = {
        {"backup", 0, [](int id) { return std::make_unique<Tfbackupedit>(id, false); }},
        {"restore", 1, [](int id) { return std::make_unique<Tfrestoreedit>(id, false); }},
        {"sync", 2, [](int id) { return std::make_unique<Tfsyncedit>(id, false); }},
    };
    return all;
}

// The editors that read their job from a timer, after they show.
std::vector<Editor> timed_editors() { return {editors()[0], editors()[2]}; }
// The editors with a backup folder and its "..." button.
std::vector<Editor> folder_editors() { return {editors()[0], editors()[2]}; }

const char* const kUnreadableSchedule = "<schedule><type>1";

class JobEditorsTest : public WindowTest {
protected:
    JobEditorsTest()
    {
        module->reopen_delay_ms = 0;
        const Services& s = services();
        dm->exec_sql(
            "insert into tblserver (servername, dbhost, port, dbuser, dbpwd, sslconn) values (?, ?, ?, ?, ?, 0)",
            {"db01", s.mysqlHost, s.mysqlPort, s.mysqlUser, s.mysqlPassword});
    }

    // A job of that type named "stored", written as a gzip file into "/stored",
    // that every editor can load: no databases, no selection.
    static int store_job(int jobtype, const std::string& schedule = "")
    {
        EXPECT_TRUE(dm->exec_sql("insert into tbljob (jobtype, jobname, servername, databases, resbackups, backuppath, "
                                 "backup_format, defcharset, use_schedule, schedule) "
                                 "values (?, 'stored', 'db01', '', '', '/stored', 2, '<Default>', 1, ?)",
                                 {jobtype, schedule}));
        return last_job_id();
    }

    // Fires the load timer of an editor that has one, and waits until the load
    // and the server reading it started are over.
    static void finish_load(QDialog& editor)
    {
        auto* timer = editor.findChild<QTimer*>("loadtimer");
        if (timer) timer->setInterval(0);
        const auto busy = [&] {
            auto* databases = editor.findChild<TWidgetMySQLDB*>("widgetmysqldb");
            auto* sync = editor.findChild<TWidgetSync*>("widgetsync");
            return (databases && databases->Busy()) || (sync && sync->Busy());
        };
        ASSERT_TRUE(wait_until([&] { return !(timer && timer->isActive()) && !busy(); }, 20000));
    }

    // On its round box: a radio button as wide as its page takes no click far right of its caption.
    static void click_radio(QRadioButton* radio)
    {
        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(8, radio->height() / 2));
    }
    // Brings the page that holds the control to the front, as a user would.
    static void show_page_of(QDialog& editor, QWidget* control)
    {
        auto* pages = child<QTabWidget>(&editor, "pc");
        for (int i = 0; i < pages->count(); ++i)
            if (pages->widget(i)->isAncestorOf(control)) pages->setCurrentIndex(i);
        QApplication::processEvents();
    }

    static std::vector<bool> pages_enabled(QDialog& editor)
    {
        auto* pages = child<QTabWidget>(&editor, "pc");
        std::vector<bool> enabled;
        for (int i = 0; i < pages->count(); ++i) enabled.push_back(pages->widget(i)->isEnabled());
        return enabled;
    }
};

TEST_F(JobEditorsTest, AScheduleThatCannotBeReadIsNeverSavedOver)
{
    for (const Editor& e : editors()) {
        SCOPED_TRACE(e.name);
        dialogs.clear();
        const int id = store_job(e.jobtype, kUnreadableSchedule);
        const auto before = job_row(id);
        auto editor = e.open(id);
        editor->show();
        finish_load(*editor);
        ASSERT_EQ(dialogs.count(), 1u) << dialogs.last_text();
        EXPECT_EQ(dialogs.last_text().rfind("The schedule of this job cannot be read : ", 0), 0u)
            << dialogs.last_text();
        EXPECT_EQ(child<QLineEdit>(editor.get(), "edtjobname")->text(), "stored") << "the rest is shown";
        auto* ok = child<QPushButton>(editor.get(), "btnok");
        EXPECT_FALSE(ok->isEnabled());
        QTest::mouseClick(ok, Qt::LeftButton);
        QTest::keyClick(editor.get(), Qt::Key_Return);
        EXPECT_NE(editor->result(), QDialog::Accepted);
        EXPECT_EQ(job_row(id), before);
        EXPECT_EQ(dialogs.count(), 1u);
    }
}

TEST_F(JobEditorsTest, NothingCanBeTypedWhileTheJobLoads)
{
    for (const Editor& e : timed_editors()) {
        SCOPED_TRACE(e.name);
        dialogs.clear();
        auto editor = e.open(store_job(e.jobtype));
        editor->show();
        auto* name = child<QLineEdit>(editor.get(), "edtjobname");
        auto* zip = child<QRadioButton>(editor.get(), "rbzip");
        const auto pages = child<QTabWidget>(editor.get(), "pc");
        EXPECT_EQ(pages_enabled(*editor), std::vector<bool>(pages->count(), false));
        EXPECT_TRUE(pages->tabBar()->isEnabled()) << "the tabs can be looked at meanwhile";
        EXPECT_TRUE(child<QPushButton>(editor.get(), "btncancel")->isEnabled());
        EXPECT_FALSE(child<QPushButton>(editor.get(), "btnok")->isEnabled());

        // A new name typed and the zip format chosen, on their pages, as a user does.
        const auto work = [&](const QString& typed) {
            show_page_of(*editor, name);
            name->setFocus();
            name->selectAll();
            QTest::keyClicks(name, typed);
            show_page_of(*editor, zip);
            click_radio(zip);
        };
        // What a user does before the job is there does not land in the fields.
        work("typed too early");
        EXPECT_EQ(name->text(), "Loading ... ...");
        EXPECT_FALSE(zip->isChecked());

        finish_load(*editor);
        EXPECT_EQ(pages_enabled(*editor), std::vector<bool>(pages->count(), true));
        EXPECT_EQ(name->text(), "stored");
        EXPECT_TRUE(child<QRadioButton>(editor.get(), "rbbackupformat3")->isChecked());
        EXPECT_TRUE(child<QPushButton>(editor.get(), "btnok")->isEnabled());
        EXPECT_TRUE(dialogs.texts().empty()) << dialogs.last_text();
        EXPECT_TRUE(pages->currentWidget()->isAncestorOf(QApplication::focusWidget()))
            << "the focus is back on the page";

        // Once it is, the same input stays.
        work("renamed");
        EXPECT_EQ(name->text(), "renamed");
        EXPECT_TRUE(zip->isChecked());
    }

    // The restore and server editors read their rows before they show: there
    // is no time in which input could be lost.
    Tfrestoreedit restore(store_job(1), false);
    EXPECT_EQ(child<QLineEdit>(&restore, "edtjobname")->text(), "stored");
    EXPECT_TRUE(child<QPushButton>(&restore, "btnok")->isEnabled());
    auto q = dm->open_query("select id from tblserver where servername='db01'");
    ASSERT_TRUE(q);
    Tfserveredit server(q->Field(0).AsInteger());
    EXPECT_EQ(child<QLineEdit>(&server, "edtname")->text(), "db01");
    EXPECT_TRUE(child<QPushButton>(&server, "btnok")->isEnabled());
}

TEST_F(JobEditorsTest, BrowsingToAFolderOnAnotherMachineBringsTheNote)
{
    TempDir dir;
    const std::string local = dir.file("local");
    std::filesystem::create_directories(local);
    FuseFolder remote(dir.file("remote"));
    if (!remote.mounted()) GTEST_SKIP() << "no FUSE file system can be mounted here: " << remote.error();
    const std::string note =
        "Please note : \r\n\r\n"
        "(1). You have selected a path on mapped drive, when you run the job manually, it works fine.\r\n\r\n"
        "(2). It will fail when it runs as scheduled task because Windows dose not allow a service access a mapped "
        "drive. \r\n\r\n"
        "Solution:\r\n\r\n"
        "    Please use full path instead, such as \\\\server\\shared_folder.";
    for (const Editor& e : folder_editors()) {
        for (const std::string& folder : {local, dir.file("remote")}) {
            SCOPED_TRACE(std::string(e.name) + " " + folder);
            dialogs.clear();
            auto editor = e.open(0);
            dialogs.choose(QString::fromStdString(folder));
            QTest::mouseClick(child<QPushButton>(editor.get(), "btnbrowse"), Qt::LeftButton);
            EXPECT_EQ(child<QComboBox>(editor.get(), "edtbackuppath")->currentText().toStdString(), folder);
            std::vector<std::string> expected = {"Please select a backup path"};
            if (folder != local) expected.push_back(note);
            EXPECT_EQ(dialogs.texts(), expected);
        }
    }
}

// No caption is shortened, at the editor's first size, at the smallest it can be
// made, nor wide; an editor as wide as its row of tabs shows every tab, a narrower
// one (on a small screen) scrolls the row. The tests run once more at 200 %.
TEST_F(JobEditorsTest, TabCaptionsStayWhole)
{
    for (const Editor& e : editors()) {
        SCOPED_TRACE(e.name);
        auto editor = e.open(0);
        editor->show();
        auto* pages = child<QTabWidget>(editor.get(), "pc");
        QTabBar* bar = pages->tabBar();
        const int wide = 1280;
        for (const QSize size : {editor->size(), editor->minimumSize(), QSize(wide, editor->height())}) {
            editor->resize(size);
            QApplication::processEvents();
            EXPECT_LE(bar->geometry().right(), pages->width() - 1);
            EXPECT_TRUE(bar->rect().contains(bar->tabRect(bar->currentIndex()))) << "the tab in front is in view";
            for (int i = 0; i < bar->count(); ++i) {
                const QString caption = bar->tabText(i).replace("&&", "&");
                SCOPED_TRACE(caption.toStdString() + " at " + std::to_string(editor->width()));
                const QRect tab = bar->tabRect(i);
                EXPECT_GT(tab.width(), bar->fontMetrics().horizontalAdvance(caption)) << "not shortened";
                if (editor->width() < wide) continue;
                EXPECT_GE(tab.left(), 0);
                EXPECT_LE(tab.right(), bar->width() - 1) << "in view";
            }
        }
    }
}

}  // namespace
