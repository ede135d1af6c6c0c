#pragma once
// What every window test shares: one offscreen QApplication per process, finding
// controls by object name (a missing one fails the test), a temporary data folder
// with an open catalogue module per test, shortened timers, and scripted
// message boxes and file dialogs.
//
//   class MyDialogTest : public halvora::test::WindowTest {};
//   TEST_F(MyDialogTest, SavesTheRow) {
//       TMyDialog dialog;
//       QTest::keyClicks(child<QLineEdit>(&dialog, "edtjobname"), "nightly");
//       dialogs.answer(DialogButton::Yes);             // for the one question it asks
//       QTest::mouseClick(child<QPushButton>(&dialog, "btnok"), Qt::LeftButton);
//       EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Save the job?"});
//       auto q = dm->open_query("select * from tbljob");  // the module of this test
//   }
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "manager/base/tdm.h"
#include "platform/qt/dialog_seam.h"
#include "support/test_support.h"

class QAction;
class QColor;
class QObject;
class QTextEdit;
class QTimer;

namespace halvora::test {

// The process's one application, on the offscreen platform unless
// QT_QPA_PLATFORM says otherwise: the programs' own TGuardedApplication, with
// the object-name describer installed.
QApplication& window_app();

// Thrown (after the test was marked failed) when a control is missing.
class MissingChild : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail_missing(const QObject* parent, const QString& name, const char* type);

// The descendant of `parent` with that object name and type. A missing one
// fails the test and throws MissingChild, which ends the test body.
template <typename T = QWidget>
T* child(const QObject* parent, const QString& name)
{
    T* found = parent->findChild<T*>(name);
    if (!found) fail_missing(parent, name, T::staticMetaObject.className());
    return found;
}

// The action (menu item, toolbar entry) below `root` whose text, without "&"
// and surrounding blanks, is `text`; fails like child().
QAction* action(const QObject* root, const QString& text);

// Sets the interval of the QTimer named `name` below `root`; fails like child().
void shorten_timer(QObject* root, const QString& name, int interval_ms = 1);

// The text colour of one line (block) of a rich edit, as a coloured log shows it.
QColor line_color(const QTextEdit* edit, int line);

// Processes events until the condition holds; false after the limit.
bool wait_until(const std::function<bool()>& condition, int limit_ms = 10000);

// Answers the dialog seam from a script while it lives. Every request is
// recorded. A box with only an OK button is no prompt: it takes no answer. Any
// other box or a file dialog takes the next queued answer, and without one it
// fails the test (and is cancelled). Answers left unused at the end fail the
// test as well.
class ScriptedDialogs {
public:
    ScriptedDialogs();
    ~ScriptedDialogs();
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    // The next message box closes with this button (which it must offer).
    ScriptedDialogs& answer(DialogButton button);
    // The next file or folder dialog picks this (an empty path cancels it).
    ScriptedDialogs& choose(const QString& path);
    ScriptedDialogs& choose(const QStringList& paths);

    const std::vector<DialogRequest>& requests() const { return requests_; }
    // The texts of every request so far, in order (captions for file dialogs).
    std::vector<std::string> texts() const;
    std::string last_text() const;
    size_t count() const { return requests_.size(); }
    size_t pending_answers() const { return answers_.size(); }
    void clear() { requests_.clear(); }

private:
    struct Scripted {
        bool for_file_dialog = false;
        DialogAnswer answer;
    };
    DialogAnswer respond(const DialogRequest& request);

    std::vector<DialogRequest> requests_;
    std::deque<Scripted> answers_;
    DialogHandler previous_;
};

// Real message boxes while it lives: the dialog seam's handler is empty, as in
// the programs, so each box runs its own modal loop. A timer inside that loop
// records what the box shows and clicks the next queued button; a box with
// nothing queued fails the test and is closed with its escape button.
class RealMessageBoxes {
public:
    struct Shown {
        QString text;           // as the box shows it
        Qt::TextFormat format;  // the format of the label that shows it
        QMessageBox::StandardButtons buttons;
        bool whole;              // the box on the screen, its text not cut off at its edge
        QString copied;          // what Ctrl+C copies of the whole text selected
        QString copied_by_keys;  // what Ctrl+C copies as the box opens, nothing selected
    };

    RealMessageBoxes();
    ~RealMessageBoxes();
    RealMessageBoxes(const RealMessageBoxes&) = delete;
    RealMessageBoxes& operator=(const RealMessageBoxes&) = delete;

    RealMessageBoxes& answer(QMessageBox::StandardButton button);
    const std::vector<Shown>& shown() const { return shown_; }
    std::vector<std::string> texts() const;
    size_t pending_answers() const { return answers_.size(); }

private:
    void poll();

    std::deque<QMessageBox::StandardButton> answers_;
    std::vector<Shown> shown_;
    std::unique_ptr<QTimer> timer_;
    DialogHandler previous_;
};

// The base of window tests: a temporary data folder (ALLUSERSPROFILE), an open
// catalogue module in it (the global `dm`), scripted dialogs, and catalogue
// errors shown through the dialog seam as the manager shows them.
class WindowTest : public ::testing::Test {
protected:
    WindowTest();
    ~WindowTest() override;

    QApplication& app;
    ScopedDataFolder data;
    ScriptedDialogs dialogs;
    std::unique_ptr<Tdm> module;
};

}  // namespace halvora::test
