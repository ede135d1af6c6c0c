// The controls a screen reader reads poorly unless we help: command links, list
// boxes, and fields that only show after a choice. Read over the accessibility
// bus (AT-SPI on D-Bus) from the manager's windows in another process, on a
// desktop of the test's own. Run with --show-named-controls and a file name,
// this program shows those windows: the backup, restore and sync editors, the
// backup editor with the filter and a Monthly schedule chosen, the mail server
// list and the Import Backup page; once the file exists it makes a new choice
// in each list box by the keys. The real manager shows its ribbon's links.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sys/stat.h>

#include "manager/base/manager_texts.h"
#include "manager/base/schedule_form.h"
#include "manager/editors/backup_editor.h"
#include "manager/editors/restore_editor.h"
#include "manager/editors/sync_editor.h"
#include "manager/shell/import_page.h"
#include "manager/shell/mail_server_list.h"
#include "ribbon_links.h"
#include "support/atspi_tree.h"
#include "support/desktop_session.h"
#include "support/test_support.h"
#include "support/window_fixture.h"

namespace {

using namespace halvora::test;

// Each list box below the window that shows a choice moves to the next item,
// or the one before from the last, as Down and Up do.
void choose_anew(QWidget* window)
{
    for (QComboBox* combo : window->findChildren<QComboBox*>()) {
        if (combo->isEditable() || combo->currentIndex() < 0) continue;
        QTest::keyClick(combo, combo->currentIndex() + 1 < combo->count() ? Qt::Key_Down : Qt::Key_Up);
    }
}

int show_named_controls(const QString& change)
{
    QApplication& app = window_app();
    const ScopedDataFolder data;
    const Tdm module;
    Tfbackupedit editor(0, false);
    editor.findChild<QRadioButton*>("rbfilter")->setChecked(true);
    editor.findChild<QComboBox*>("cmbtype")->setCurrentIndex(kItemMonthly);
    editor.show();
    Tfrestoreedit restore(0, false);
    restore.show();
    Tfsyncedit sync(0, false);
    sync.show();
    Tfmailman mail;
    mail.show();
    QWidget host;
    host.setObjectName("importhost");
    new Tfimportbackup(&host);
    host.resize(900, 600);
    host.show();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!QFile::exists(change)) return;
        QFile::remove(change);
        for (QWidget* window :
             {static_cast<QWidget*>(&editor), static_cast<QWidget*>(&restore), static_cast<QWidget*>(&sync)})
            choose_anew(window);
    });
    watch.start(50);
    return app.exec();
}

class NamedControlsOnTheBus : public AtspiDesktopTest {
protected:
    void SetUp() override
    {
        AtspiDesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        windows.pid = desktop.spawn({"/proc/self/exe", "--show-named-controls", change}, bus_environment(true));
        ASSERT_GT(windows.pid, 0);
    }

    // The objects of a window by their object names, once all of `names` are there.
    std::map<QString, AtspiRef> controls(const AtspiRef& app, const QString& window, const QStringList& names)
    {
        std::map<QString, AtspiRef> found;
        const bool all = wait_for([&] {
            const std::map<QString, AtspiRef> windows = atspi->described(app, 1);
            const auto top = windows.find(window);
            if (top == windows.end()) return false;
            found = atspi->described(top->second);
            return std::all_of(names.begin(), names.end(), [&](const QString& n) { return found.count(n) > 0; });
        });
        EXPECT_TRUE(all) << window.toStdString() << " lacks some of " << names.join(", ").toStdString();
        return found;
    }

    // "role: name" of a control, as a screen reader announces it.
    std::string announced(const std::map<QString, AtspiRef>& controls, const QString& name)
    {
        const auto at = controls.find(name);
        if (at == controls.end()) return "(missing)";
        return (atspi->role_name(at->second) + ": " + atspi->property(at->second, "Name").toString()).toStdString();
    }

    // "labels: value" of a list box, as a screen reader speaks it: what the box
    // is for, then the item it shows.
    std::string spoken(const std::map<QString, AtspiRef>& controls, const QString& name)
    {
        const auto at = controls.find(name);
        if (at == controls.end()) return "(missing)";
        return (atspi->labels(at->second).join(" / ") + ": " + atspi->property(at->second, "Name").toString())
            .toStdString();
    }

    TempDir dir;
    const std::string change = dir.path() + "/change";
    SessionProcess windows;  // ended before the desktop
};

TEST_F(NamedControlsOnTheBus, LinksAreOfferedToPressAndFieldsAreNamedByTheirLabels)
{
    const std::optional<AtspiRef> app = atspi->application(mtext::kAppTitle);
    ASSERT_TRUE(app);
    const struct {
        const char* window;
        std::vector<std::pair<const char*, std::string>> controls;  // name, "role: name"
    } windows[] = {
        {"fbackupedit",
         {{"mmfilter", std::string("text: ") + QString(mtext::kFilterHeader).trimmed().toStdString()},
          {"lstmonthdays", std::string("list: ") + mtext::kScheduleSelectDays},
          {"cmbtype", std::string("combo box: ") + mtext::kScheduleTypes[kItemMonthly]},
          {"cmbcharset", std::string("combo box: ") + mtext::kCharsetLabel}}},
        {"fmailman",
         {{"lblnew", std::string("link: ") + mtext::kMailListNew},
          {"lbledit", std::string("link: ") + mtext::kMailListEdit},
          {"lbldelete", "link: " + QString(mtext::kMailListDelete).trimmed().toStdString()},
          {"lblrefresh", std::string("link: ") + mtext::kMailListRefresh},
          {"lblclose", std::string("link: ") + mtext::kMailListClose}}},
        {"importhost",
         {{"lnkadd", std::string("link: ") + mtext::kImportAdd},
          {"lnkremove", std::string("link: ") + mtext::kImportRemove},
          {"lnktoggle", std::string("link: ") + mtext::kImportToggle},
          {"lnkcorrect", std::string("link: ") + mtext::kImportCorrect}}},
    };
    for (const auto& window : windows) {
        SCOPED_TRACE(window.window);
        QStringList names;
        for (const auto& [name, expected] : window.controls) names.append(name);
        const std::map<QString, AtspiRef> found = controls(*app, window.window, names);
        for (const auto& [name, expected] : window.controls) EXPECT_EQ(announced(found, name), expected) << name;
    }
}

// Each list box to choose from is read with what it is for and the item it
// shows, and read again after a choice by the keys.
TEST_F(NamedControlsOnTheBus, ListBoxesAreReadByTheirLabelsAndTheItemTheyShow)
{
    const std::optional<AtspiRef> app = atspi->application(mtext::kAppTitle);
    ASSERT_TRUE(app);
    const auto box = [](const QString& labels, const char* before, const char* after) {
        const QString item_before = QString(before).trimmed(), item_after = QString(after).trimmed();
        return std::pair{(labels + ": " + item_before).toStdString(), (labels + ": " + item_after).toStdString()};
    };
    const QString expiry = QString(mtext::kExpirationGroup) + " / " + mtext::kDeleteOldBackups;
    const struct {
        const char* window;
        std::vector<std::pair<const char*, std::pair<std::string, std::string>>> boxes;  // name, before, after
    } windows[] = {
        {"fbackupedit",
         {{"cmbtype",
           box(mtext::kScheduleType, mtext::kScheduleTypes[kItemMonthly], mtext::kScheduleTypes[kItemStartupDelay])},
          {"cmbbackuptype", box(mtext::kBackupTypeLabel, mtext::kBackupTypes[2], mtext::kBackupTypes[1])},
          {"cmbselection", box(mtext::kDbSelectionLabel, mtext::kDbSelectionItems[0], mtext::kDbSelectionItems[1])},
          {"cmbexpireunit", box(expiry, mtext::kExpireUnits[2], mtext::kExpireUnits[3])}}},
        {"frestoreedit",
         {{"cmbcharset", box(mtext::kCharsetLabel, mtext::kRestoreCharsets[0], mtext::kRestoreCharsets[1])}}},
        {"fsyncedit",
         {{"cmbbackuptype", box(mtext::kSyncContentLabel, mtext::kBackupTypes[2], mtext::kBackupTypes[1])},
          {"cmbselection", box(mtext::kSyncSourceLabel, mtext::kSyncSelectionItems[0], mtext::kSyncSelectionItems[1])},
          {"cmbexpireunit", box(mtext::kDeleteOldBackups, mtext::kExpireUnits[2], mtext::kExpireUnits[3])}}},
    };
    std::map<std::string, std::map<QString, AtspiRef>> found;
    for (const auto& window : windows) {
        SCOPED_TRACE(window.window);
        QStringList names;
        for (const auto& [name, expected] : window.boxes) names.append(name);
        found[window.window] = controls(*app, window.window, names);
        for (const auto& [name, expected] : window.boxes)
            EXPECT_EQ(spoken(found[window.window], name), expected.first) << name;
    }
    writeFile(change, "\n");
    for (const auto& window : windows) {
        SCOPED_TRACE(window.window);
        for (const auto& [name, expected] : window.boxes) {
            wait_for([&] { return spoken(found[window.window], name) == expected.second; });
            EXPECT_EQ(spoken(found[window.window], name), expected.second) << name;
        }
    }
}

// The real manager: its window is the program's frame, and each link of the
// ribbon's "Links" sheet, pressed by an assistive tool, opens its address in
// the desktop's browser (here one that notes what it was asked to open).
class ManagerOnTheBus : public AtspiDesktopTest {
protected:
    ScopedDataFolder data;
    TempDir dir;
};

TEST_F(ManagerOnTheBus, TheWindowIsAFrameAndTheRibbonsLinksPress)
{
    const std::string opened = dir.path() + "/opened";
    const std::string browser = dir.path() + "/bin";
    std::filesystem::create_directory(browser);
    writeFile(browser + "/xdg-open", "#!/bin/sh\necho \"$1\" >> '" + opened + "'\n");
    chmod((browser + "/xdg-open").c_str(), 0755);
    const std::string runtime = dir.path() + "/runtime";
    std::filesystem::create_directory(runtime);
    chmod(runtime.c_str(), 0700);
    std::vector<std::string> env = bus_environment(true);
    env.push_back("PATH=" + browser + ":" + qEnvironmentVariable("PATH").toStdString());
    env.push_back("XDG_RUNTIME_DIR=" + runtime);
    SessionProcess manager;
    manager.pid = desktop.spawn({binDir() + "/Halvora"}, env);
    ASSERT_GT(manager.pid, 0);
    const std::optional<AtspiRef> app = atspi->application(mtext::kAppTitle);
    ASSERT_TRUE(app);
    std::optional<AtspiRef> window;
    ASSERT_TRUE(wait_for([&] { return (window = atspi->find(*app, "fmain", 1)).has_value(); }));
    EXPECT_EQ(atspi->role_name(*window).toStdString(), "frame");

    std::string expected;
    for (const RibbonLink& link : kRibbonLinks) {
        SCOPED_TRACE(link.name);
        std::optional<AtspiRef> found;
        ASSERT_TRUE(wait_for([&] { return (found = atspi->find(*window, link.name)).has_value(); }));
        EXPECT_EQ(atspi->role_name(*found).toStdString(), "link");
        EXPECT_EQ(atspi->property(*found, "Name").toString().toStdString(), std::string(link.caption) + link.url);
        EXPECT_TRUE(atspi->do_action(*found, 0));
        expected += std::string(link.url) + "\n";
        const auto read = [&] { return fileExists(opened) ? readFile(opened) : std::string(); };
        wait_for([&] { return read() == expected; });
        EXPECT_EQ(read(), expected);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 2 && std::strcmp(argv[1], "--show-named-controls") == 0) return show_named_controls(argv[2]);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
