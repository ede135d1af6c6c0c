// The controls a screen reader reads poorly unless we help: command links, list
// boxes, and fields that only show after a choice. Read over the accessibility
// bus (AT-SPI on D-Bus) from the manager's windows in another process, on a
// desktop of the test's own. Run with --show-named-controls, this program shows
// those windows: the backup editor with the filter and a Monthly schedule
// chosen, the mail server list and the Import Backup page.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QRadioButton>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

#include "manager/base/manager_texts.h"
#include "manager/base/schedule_form.h"
#include "manager/editors/backup_editor.h"
#include "manager/shell/import_page.h"
#include "manager/shell/mail_server_list.h"
#include "support/atspi_tree.h"
#include "support/desktop_session.h"
#include "support/test_support.h"
#include "support/window_fixture.h"

namespace {

using namespace halvora::test;

int show_named_controls()
{
    QApplication& app = window_app();
    const ScopedDataFolder data;
    const Tdm module;
    Tfbackupedit editor(0, false);
    editor.findChild<QRadioButton*>("rbfilter")->setChecked(true);
    editor.findChild<QComboBox*>("cmbtype")->setCurrentIndex(kItemMonthly);
    editor.show();
    Tfmailman mail;
    mail.show();
    QWidget host;
    host.setObjectName("importhost");
    new Tfimportbackup(&host);
    host.resize(900, 600);
    host.show();
    return app.exec();
}

class NamedControlsOnTheBus : public AtspiDesktopTest {
protected:
    void SetUp() override
    {
        AtspiDesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        windows.pid = desktop.spawn({"/proc/self/exe", "--show-named-controls"}, bus_environment(true));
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
        return (atspi->role_name(at->second) + ": " + atspi->property(at->second, "Name").toString().trimmed())
            .toStdString();
    }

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
          {"cmbtype", std::string("combo box: ") + mtext::kScheduleType},
          {"cmbcharset", std::string("combo box: ") + mtext::kCharsetLabel},
          {"cmbexpireunit", std::string("combo box: ") + mtext::kDeleteOldBackups}}},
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

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--show-named-controls") == 0) return show_named_controls();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
