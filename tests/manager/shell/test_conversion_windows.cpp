// The manager's conversion dialog and progress window offscreen: the dialog's checks
// and its remembered folder, and the progress window fed by a real conversion on
// its thread: bars, coloured log, Cancel turning into Close, the close question and
// the closed notice to its owner.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include <filesystem>

#include "../../conversion/conversion_test_support.h"
#include "../../converter/paced_source.h"
#include "conversion/qt/convert_thread.h"
#include "manager/shell/convert_dialog.h"
#include "manager/shell/convert_progress_window.h"
#include "platform/ini_file.h"
#include "platform/qt/password_lines.h"
#include "support/button_keys.h"
#include "support/window_fixture.h"

using namespace halvora::test;
namespace fs = std::filesystem;

namespace {

class ConversionDialog : public WindowTest {
protected:
    TempDir folder;
    // Declared after folder, so folder already exists when this path is built from it; members are
    // initialised in declaration order. Keeping the ini file inside the temporary folder means
    // whatever the dialog remembers stays within one test.
    const std::string ini = folder.file("Halvora.ini");
};

// Mode 0 gives the raw sql script wording. Modes 1 and 7 both give the .gz wording, so in these
// cases mode 0 is the only one treated as a plain script.
TEST_F(ConversionDialog, CaptionsAndListByMode)
{
    struct Case {
        int mode;
        const char* caption;
        const char* label;
    } cases[] = {
        {0, "Convert to raw sql script", "Following backup(s) will be converted to raw sql script file :"},
        {1, "Convert to .gz file", "Following backup(s) will be converted to .gz file :"},
        {7, "Convert to .gz file", "Following backup(s) will be converted to .gz file :"},
    };
    for (const auto& c : cases) {
        // A fresh dialog for each case, all on the same ini path; nothing here writes to it, since
        // no dialog is shown or closed.
        Tfconvert_backup dialog(c.mode, ini);
        // The list keeps the order it was given: item 1 is the second path.
        dialog.SetFiles({"/b/one.bak", "/b/two.sql.gz"});
        EXPECT_EQ(dialog.windowTitle(), c.caption);
        EXPECT_EQ(child<QLabel>(&dialog, "lb")->text(), c.label);
        auto* list = child<QListWidget>(&dialog, "lstbackups");
        ASSERT_EQ(list->count(), 2);
        EXPECT_EQ(list->item(1)->text(), "/b/two.sql.gz");
        // The output field takes no typing, so a folder can only come from the Button3 folder
        // request.
        EXPECT_TRUE(child<QLineEdit>(&dialog, "edtoutput")->isReadOnly());
        EXPECT_EQ(child<QLabel>(&dialog, "Label2")->text(),
                  "Please enter passwords if backup  is  encrypted , one password per line .");
    }
}

TEST_F(ConversionDialog, OkNeedsAnExistingFolderAndEveryCloseRemembersIt)
{
    const std::string gone = folder.file("gone");
    {
        Tfconvert_backup dialog(0, ini);
        dialog.show();
        // First OK with no folder at all: the first message is shown and the dialog stays open.
        QTest::mouseClick(child<QPushButton>(&dialog, "OK"), Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible());
        // Queues the answer for the next folder request, which Button3 makes. The folder is
        // created before the click and removed after it, so OK has to check that the folder exists
        // when it is pressed, not when it was chosen. The middle one of the three texts comes from
        // that folder request.
        dialogs.choose(QString::fromStdString(gone));  // chosen, then deleted before OK
        fs::create_directory(gone);
        QTest::mouseClick(child<QPushButton>(&dialog, "Button3"), Qt::LeftButton);
        fs::remove(gone);
        QTest::mouseClick(child<QPushButton>(&dialog, "OK"), Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialogs.texts(),
                  (std::vector<std::string>{"Please specify output directory.", "Please select the output directory",
                                            "Target directory dose not exist."}));
        // Cancel hides the dialog with a Rejected result even though a folder is filled in.
        QTest::mouseClick(child<QPushButton>(&dialog, "Cancel"), Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    // Read once the dialog's scope has ended, so its Cancel and its destruction have both
    // happened.
    EXPECT_EQ(TIniFile(ini).ReadString("recently", "convert_output", ""), gone) << "kept though cancelled";

    // A new dialog, in the other mode, opens with the folder the cancelled one remembered.
    Tfconvert_backup dialog(1, ini);
    EXPECT_EQ(child<QLineEdit>(&dialog, "edtoutput")->text().toStdString(), gone);
    dialog.show();
    dialogs.choose(QString::fromStdString(folder.path()));
    QTest::mouseClick(child<QPushButton>(&dialog, "Button3"), Qt::LeftButton);
    // The passwords are entered one per line in the mmpwd field; Passwords() returns them in that
    // order.
    child<TPasswordLines>(&dialog, "mmpwd")->SetLines({"first", "second"});
    QTest::mouseClick(child<QPushButton>(&dialog, "OK"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.OutputFolder(), folder.path());
    EXPECT_EQ(dialog.Passwords(), (std::vector<std::string>{"first", "second"}));
    // An accepted OK replaces the remembered folder with the new choice.
    EXPECT_EQ(TIniFile(ini).ReadString("recently", "convert_output", ""), folder.path());
}

// Each test gets one progress window, shown as soon as it is built, and a count of the
// convertClosed notices it sends.
class ConversionProgress : public WindowTest {
protected:
    TempDir in, out;
    // Declared after the two temporary folders, so it is destroyed before them.
    Tfconvet_msgwidnow window;
    int closed = 0;

    ConversionProgress()
    {
        // The lambda captures this. The connection lives only as long as window, which is a member
        // of this fixture, so it cannot outlive the counter.
        QObject::connect(&window, &Tfconvet_msgwidnow::convertClosed, [this] { ++closed; });
        window.show();
    }
    // Looked up by object name on every call.
    QProgressBar* bar(const char* name) { return child<QProgressBar>(&window, name); }
    QPushButton* cancel() { return child<QPushButton>(&window, "btncancel"); }
};

TEST_F(ConversionProgress, BarsStepPerFileAndNeverShowTheBusyIndicator)
{
    EXPECT_EQ(window.windowTitle(), "Converting Backup ...");
    // These are the maxima before any count is reported.
    EXPECT_EQ(bar("pbtotal")->maximum(), 100000);
    EXPECT_EQ(bar("pbcurrent")->maximum(), 1000000);
    // A count of 3 makes the total bar's maximum 3 (checked further down), so each finished file
    // is one step.
    window.OnConvertProgress(1, kConvertFileCount, 3, {});
    std::vector<int> steps;
    for (int i = 0; i < 3; ++i) {
        // QProgressBar shows its busy indicator when minimum and maximum are both 0. A file size
        // of 0 must therefore still leave the current bar with a positive maximum.
        window.OnConvertProgress(1, kConvertFileSize, 0, {});  // a file under 1 KiB
        EXPECT_GT(bar("pbcurrent")->maximum(), 0);
        window.OnConvertProgress(1, kConvertFileDone, 0, {});
        steps.push_back(bar("pbtotal")->value());
    }
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(bar("pbtotal")->maximum(), 3);
    // The same rule holds for the total bar when the file count is 0.
    window.OnConvertProgress(1, kConvertFileCount, 0, {});
    EXPECT_GT(bar("pbtotal")->maximum(), 0);
    // Done fills the total bar whatever the steps reached.
    window.OnConvertDone(1);
    EXPECT_EQ(bar("pbtotal")->value(), bar("pbtotal")->maximum());
}

TEST_F(ConversionProgress, ARealConversionFillsTheWindowAndCancelBecomesClose)
{
    const std::string dump = sample_dump(200000);
    for (const char* name : {"a.sql", "b.sql"}) writeFile(in.file(name), dump);
    // The middle item does not exist, so it fails to open. The total bar still counts three items,
    // and the label ends on b.sql, the last item processed.
    TConvertThread thread(1, out.path(), kConvertToGzip, {},
                          {{in.file("a.sql"), TBackupFormat::Plain},
                           {in.file("missing.bak"), TBackupFormat::Set},
                           {in.file("b.sql"), TBackupFormat::Plain}});
    // Attached before start, so no signal from the thread is sent before the window is listening.
    window.Attach(&thread);
    thread.start();
    // Polls until the window reports done; if it times out, the test stops here.
    ASSERT_TRUE(wait_until([&] { return window.Done(); }));
    EXPECT_EQ(cancel()->text(), "Close");
    EXPECT_EQ(child<QLabel>(&window, "lb")->text().toStdString(), in.file("b.sql"));
    for (const char* name : {"pbtotal", "pbcurrent"}) EXPECT_EQ(bar(name)->value(), bar(name)->maximum()) << name;
    EXPECT_EQ(bar("pbtotal")->maximum(), 3);

    // Lines without their level digit; errors in "#ff0000", the rest in "#408080".
    auto* memo = child<QTextEdit>(&window, "mmmsg");
    int errors = 0;
    // Walks every block of the log. Each block's colour is read from its first fragment.
    for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next()) {
        EXPECT_TRUE(b.text().startsWith("[")) << b.text().toStdString();
        const bool error = b.text().contains("Failed to open backup : missing.bak");
        errors += error;
        EXPECT_EQ(b.begin().fragment().charFormat().foreground().color(), QColor(error ? "#ff0000" : "#408080"))
            << b.text().toStdString();
    }
    EXPECT_EQ(errors, 1);
    // The OK line reports a byte count equal to the length of the dump that was written to each
    // source file.
    EXPECT_TRUE(memo->toPlainText().contains("] : OK , bytes written : " + QString::number(dump.size())));

    QTest::mouseClick(cancel(), Qt::LeftButton);  // Close: no question
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(dialogs.count(), 0u);
    // The notice is checked only after a short event-loop wait, so it may arrive after the click
    // returns. It is counted exactly once.
    QTest::qWait(10);
    EXPECT_EQ(closed, 1);
}

// The window opens with the focus in its log. While the conversion runs Return
// there does nothing; once it is done Return or Enter closes the window, as Close
// does, without a question.
TEST_F(ConversionProgress, ReturnInTheLogClosesTheWindowOnceItIsDone)
{
    // One pass for each Return or Enter stroke. Each pass uses its own window, because the
    // previous pass closes its window.
    for (const KeyStroke& key : return_keys()) {
        SCOPED_TRACE(key.name);
        Tfconvet_msgwidnow progress;
        int told = 0;
        QObject::connect(&progress, &Tfconvet_msgwidnow::convertClosed, [&told] { ++told; });
        progress.show();
        // Activated and waited for, so the focus check below reads real focus in an active window.
        progress.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&progress));
        auto* memo = child<QTextEdit>(&progress, "mmmsg");
        ASSERT_EQ(QApplication::focusWidget(), memo);
        QTest::keyClick(memo, key.key, key.modifiers);
        EXPECT_TRUE(progress.isVisible()) << "a running conversion goes on";
        EXPECT_EQ(dialogs.count(), 0u);
        // Marks the window done without any conversion thread, which is all Return needs in order
        // to close it.
        progress.OnConvertDone(1);
        QTest::keyClick(memo, key.key, key.modifiers);
        EXPECT_FALSE(progress.isVisible());
        EXPECT_EQ(dialogs.count(), 0u);
        // Waits briefly for the close notice before counting it.
        QTest::qWait(10);
        EXPECT_EQ(told, 1);
    }
}

TEST_F(ConversionProgress, ClosingWhileItRunsAsksAndNoKeepsItRunning)
{
    // About two seconds through the paced pipe: longer than the questions take.
    PacedSource source(in.file("slow.sql"), sample_dump(12000000));
    TConvertThread thread(1, out.path(), kConvertToGzip, {}, {{source.path(), TBackupFormat::Plain}});
    window.Attach(&thread);
    thread.start();
    // Waits until some bytes are done, so the close attempts below find a conversion that is
    // really running.
    ASSERT_TRUE(wait_until([&thread] { return thread.Engine().bytes_done() > 0; }));

    dialogs.answer(DialogButton::No);
    // With the queued No, close() returns false, and the window and thread both stay.
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(thread.isRunning());
    EXPECT_EQ(dialogs.texts(),
              std::vector<std::string>{"The program is converting backup , do you really want to cancel this job?"});

    // Cancel asks its own question and then the close question, each in a real
    // modal box answered inside its loop; No to either keeps the conversion going.
    // The window then closes and tells its owner, which stops the conversion.
    QObject::connect(&window, &Tfconvet_msgwidnow::convertClosed, [&thread] { thread.StopAndWait(); });
    // The two questions: the first comes from the Cancel button, the second from the close itself.
    const std::string cancel_question = "Do you really want to cancel this job?";
    const std::string close_question = "The program is converting backup , do you really want to cancel this job?";
    {
        // Answers are queued in the order the real boxes will ask them. The first round uses one
        // answer (No to the cancel question, so the close question is never asked). The second
        // uses two (Yes, then No to the close question). The third uses Yes twice. Together these
        // give the five texts below.
        RealMessageBoxes boxes;
        boxes.answer(QMessageBox::No);
        QTest::mouseClick(cancel(), Qt::LeftButton);
        EXPECT_TRUE(window.isVisible());
        boxes.answer(QMessageBox::Yes).answer(QMessageBox::No);
        QTest::mouseClick(cancel(), Qt::LeftButton);
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(thread.isRunning());
        EXPECT_EQ(closed, 0);
        boxes.answer(QMessageBox::Yes).answer(QMessageBox::Yes);
        QTest::mouseClick(cancel(), Qt::LeftButton);
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(boxes.texts(), (std::vector<std::string>{cancel_question, cancel_question, close_question,
                                                           cancel_question, close_question}));
    }
    // StopAndWait runs from the convertClosed connection made above; this waits for both the
    // notice and the end of the thread.
    ASSERT_TRUE(wait_until([&] { return closed == 1 && thread.isFinished(); }));
    QTest::qWait(10);
    // A second wait confirms the notice was not sent again.
    EXPECT_EQ(closed, 1);
}

}  // namespace
