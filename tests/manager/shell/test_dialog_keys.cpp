// Return and Enter in the manager's small dialogs, with real key events to the
// focused control: on a push button they press that button and no other; in a
// line edit, a list or a tree they press the dialog's default button.
#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>

#include "manager/base/import_backup.h"
#include "manager/shell/about_box.h"
#include "manager/shell/change_backup_info.h"
#include "manager/shell/convert_dialog.h"
#include "manager/shell/delete_backup.h"
#include "manager/shell/jobreport_settings.h"
#include "manager/shell/mail_recipient_dialog.h"
#include "manager/shell/mail_server_list.h"
#include "manager/shell/mail_setting_dialog.h"
#include "manager/shell/rename_backup.h"
#include "platform/qt/desktop_browser.h"
#include "support/button_keys.h"
#include "support/window_fixture.h"

namespace {

using namespace halvora::test;

// name labels the trace. open builds a new dialog from the ini path; only the convert and report
// settings dialogs use that path. default_button is the object name of the button Return in a
// field must press, and it is empty where no button should be pressed.
struct DialogCase {
    const char* name;
    std::function<std::unique_ptr<QDialog>(const std::string& ini)> open;
    QString default_button;  // what Return in a field presses ("No" where it deletes)
};

// Built once, on the first call, and shared by both tests. Each open call still makes a new
// dialog.
const std::vector<DialogCase>& dialog_cases()
{
    static const std::vector<DialogCase> cases = {
        {"mail server", [](const std::string&) { return std::make_unique<Tfmailsetting>(); }, "btnok"},
        {"mail servers", [](const std::string&) { return std::make_unique<Tfmailman>(); }, ""},
        {"recipient", [](const std::string&) { return std::make_unique<Tfget_email_address>(); }, "btnok"},
        {"convert", [](const std::string& ini) { return std::make_unique<Tfconvert_backup>(0, ini); }, "OK"},
        {"about", [](const std::string&) { return std::make_unique<Tfabout>(); }, "btnok"},
        {"backup info", [](const std::string&) { return std::make_unique<Tfchangebackupinfo>(TBackupInfo{}); },
         "btnok"},
        {"rename", [](const std::string&) { return std::make_unique<Tfrename_backup>("old.sql"); }, "btnok"},
        {"delete",
         [](const std::string&) { return std::make_unique<Tfdelete_backup>(std::vector<std::string>{"old.sql"}); },
         "Button2"},
        {"report settings", [](const std::string& ini) { return std::make_unique<Tfjobreportsettings>(ini); }, "btnok"},
    };
    // A reference to the function-local static, which lives until the program ends.
    return cases;
}

// Every box and file dialog is cancelled, and every web address kept, so that
// any button can be pressed without a script of its own.
class DialogKeysTest : public WindowTest {
protected:
    // Installs both handlers for the life of the fixture and keeps the previous ones to put back.
    DialogKeysTest()
    {
        // A message box gets the first of Cancel, No and Ok that it offers, in that order, so a
        // question is declined whenever it can be. Any other request gets a default DialogAnswer.
        previous_ = set_dialog_handler([](const DialogRequest& request) {
            DialogAnswer answer;
            for (DialogButton b : {DialogButton::Cancel, DialogButton::No, DialogButton::Ok})
                if (request.is_message_box() && request.buttons.testFlag(b)) {
                    answer.button = b;
                    break;
                }
            return answer;
        });
        // Web addresses are swallowed, so the about box's links open nothing.
        previous_browser_ = set_browser_handler([](const QUrl&) {});
    }
    // Restores in the reverse order of installing.
    ~DialogKeysTest() override
    {
        set_browser_handler(std::move(previous_browser_));
        set_dialog_handler(std::move(previous_));
    }

    TempDir dir;
    DialogHandler previous_;
    BrowserHandler previous_browser_;
};

TEST_F(DialogKeysTest, AFocusedButtonTakesReturnAndEnterForItself)
{
    const std::string ini = dir.file("Halvora.ini");
    for (const DialogCase& c : dialog_cases()) {
        SCOPED_TRACE(c.name);
        // The names come from a throwaway dialog, which is destroyed at the end of this statement.
        // Each button then gets a fresh dialog for each key, because pressing may close it.
        const QStringList buttons = push_button_names(c.open(ini).get());
        for (const QString& id : buttons) {
            for (const KeyStroke& key : return_keys()) {
                SCOPED_TRACE(id.toStdString() + " " + key.name);
                auto dialog = c.open(ini);
                dialog->show();
                QPushButton* button = nullptr;
                // If several buttons share an id, the last one found is used.
                for (QPushButton* b : dialog->findChildren<QPushButton*>())
                    if (button_id(b) == id) button = b;
                ASSERT_NE(button, nullptr);
                // Disabled buttons take no key, so they are skipped.
                if (!button->isEnabled()) continue;
                PressedButtons pressed(dialog.get());
                ClosedDialogs closed;
                ASSERT_TRUE(press_key_on(button, key));
                // Exactly the focused button, and in particular not the default button as well.
                EXPECT_EQ(pressed.take(), QStringList{id});
            }
        }
    }
}

TEST_F(DialogKeysTest, ReturnInAFieldPressesTheDefaultButton)
{
    const std::string ini = dir.file("Halvora.ini");
    int fields_seen = 0;
    for (const DialogCase& c : dialog_cases()) {
        SCOPED_TRACE(c.name);
        for (const KeyStroke& key : return_keys()) {
            // The probe is shown before counting, as each real dialog is shown, so the count and
            // the index i refer to the same list of fields.
            auto probe = c.open(ini);
            probe->show();
            const size_t count = return_fields(probe.get()).size();
            // The probe is destroyed before the per-field dialogs are made.
            probe.reset();
            for (size_t i = 0; i < count; ++i) {
                // A fresh dialog for each field: the default may close it.
                auto dialog = c.open(ini);
                dialog->show();
                QWidget* field = return_fields(dialog.get()).at(i);
                SCOPED_TRACE(field->objectName().toStdString() + " (" + field->metaObject()->className() + ") " +
                             key.name);
                PressedButtons pressed(dialog.get());
                ClosedDialogs closed;
                ASSERT_TRUE(press_key_on(field, key));
                // An empty default_button means Return in a field must press nothing.
                EXPECT_EQ(pressed.take(), c.default_button.isEmpty() ? QStringList{} : QStringList{c.default_button});
                ++fields_seen;
            }
        }
    }
    // Guards against passing with no fields found at all.
    EXPECT_GE(fields_seen, 10);
}

}  // namespace
