// The dialog seam with the scripted handler of the window fixture, and the
// object-name describer on real offscreen widgets.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/qt/dialog_seam.h"
#include "platform/qt/guarded_application.h"
#include "platform/qt/object_name_describer.h"
#include "support/window_fixture.h"

namespace {

using namespace halvora::test;

// Answers are queued in call order, and each prompt that needs one takes the next: buttons for
// questions and boxes, paths for choosers. An empty path stands for a cancelled chooser.
TEST(DialogSeam, ScriptedAnswersAreRecordedAndPopped)
{
    window_app();
    ScriptedDialogs dialogs;
    // Four answers for four prompts: No, then a path, then Yes, then an empty choice that cancels
    // the folder browser.
    dialogs.answer(DialogButton::No).choose("/tmp/a.sql").answer(DialogButton::Yes).choose(QString());
    show_message("plain");  // needs no answer
    EXPECT_EQ(ask_question(nullptr, "Delete it?"), DialogButton::No);
    EXPECT_EQ(choose_open_file(nullptr, "Open", "/tmp", "SQL (*.sql)"), "/tmp/a.sql");
    EXPECT_EQ(message_box(DialogKind::Information, nullptr, "Connect now?", DialogButton::Yes | DialogButton::No),
              DialogButton::Yes);
    std::string folder = "unchanged";
    EXPECT_FALSE(browse_for_folder(nullptr, "Choose", folder));  // cancelled
    EXPECT_EQ(folder, "unchanged");
    // Every prompt is recorded with its text, including show_message, which takes no answer. So
    // the record has five entries to the queue's four answers.
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"plain", "Delete it?", "Open", "Connect now?", "Choose"}));
    EXPECT_EQ(dialogs.requests()[0].kind, DialogKind::Message);
    EXPECT_EQ(dialogs.requests()[2].filter, "SQL (*.sql)");
    EXPECT_EQ(dialogs.requests()[3].kind, DialogKind::Information);
    EXPECT_EQ(dialogs.requests()[4].kind, DialogKind::ExistingFolder);
    // All four queued answers were used; one left over would fail the test when the script ends,
    // as the next test shows.
    EXPECT_EQ(dialogs.pending_answers(), 0u);

    // An answer added after the earlier ones were used is taken by the next prompt. A non-empty
    // path makes the browse succeed and is written into folder.
    dialogs.choose("/srv/backups");
    EXPECT_TRUE(browse_for_folder(nullptr, "Choose", folder));
    EXPECT_EQ(folder, "/srv/backups");
}

// A script mismatch is a non-fatal failure of the running test, matched here by its message. The
// prompt still gets an answer, so the code under test can go on: Cancel for a question, an empty
// name for a chooser.
TEST(DialogSeam, AnUnscriptedPromptFailsTheTestAndIsCancelled)
{
    window_app();
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogs dialogs;
            EXPECT_EQ(ask_question(nullptr, "Overwrite?", DialogButton::Yes | DialogButton::No | DialogButton::Cancel),
                      DialogButton::Cancel);
        },
        "unscripted prompt: Overwrite?");
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogs dialogs;
            EXPECT_EQ(choose_save_file(nullptr, "Save as"), "");
        },
        "unscripted prompt: Save as");
    // A queued button that the prompt does not offer is still returned, Yes here, but it is
    // reported as a failure.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogs dialogs;
            dialogs.answer(DialogButton::Yes);
            EXPECT_EQ(ask_question(nullptr, "Retry?", DialogButton::Retry | DialogButton::Cancel), DialogButton::Yes);
        },
        "scripted button is not offered by: Retry?");
    // An answer still queued when the script is destroyed is reported as never asked for.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogs dialogs;
            dialogs.answer(DialogButton::Yes);
        },
        "never asked for");
}

// A script takes over the dialog handler for its lifetime and hands back the one before it when
// destroyed.
TEST(DialogSeam, TheHandlerIsRestoredAfterTheScript)
{
    window_app();
    int outer_calls = 0;
    // An outer handler that counts its calls and answers Ok, to show which handler gets each
    // prompt.
    const DialogHandler before = set_dialog_handler([&](const DialogRequest&) {
        ++outer_calls;
        return DialogAnswer{DialogButton::Ok, {}};
    });
    {
        ScriptedDialogs dialogs;
        show_error(nullptr, "inner");
        // The inner error went to the script, not to the outer handler.
        EXPECT_EQ(dialogs.count(), 1u);
    }
    show_error(nullptr, "outer");
    // With the script gone, the outer handler is back and counts only the outer prompt.
    EXPECT_EQ(outer_calls, 1);
    set_dialog_handler(before);
}

TEST(DialogSeam, RealBoxesShowOutsideTextAsPlainText)
{
    window_app();
    // A server's reply or a file name may hold markup; a box must show it as it is.
    const QString outside =
        "Failed to connect : <a href=\"http://127.0.0.1:9/\">here</a> <img src=\"x.png\"> <b>&amp;</b>";
    // Real message boxes are built and shown, and each is closed by the next queued standard
    // button. What each one showed is kept: its text, text format, buttons and more.
    RealMessageBoxes boxes;
    // Ok for the four message boxes, then No for the question at the end.
    boxes.answer(QMessageBox::Ok).answer(QMessageBox::Ok).answer(QMessageBox::Ok).answer(QMessageBox::Ok);
    boxes.answer(QMessageBox::No);
    show_message(outside);
    show_information(nullptr, outside);
    show_warning(nullptr, outside);
    show_error(nullptr, outside);
    EXPECT_EQ(ask_question(nullptr, outside), DialogButton::No);
    // There is one box per call, five in all, and each must show the markup as literal text.
    ASSERT_EQ(boxes.shown().size(), 5u);
    for (const RealMessageBoxes::Shown& box : boxes.shown()) {
        EXPECT_EQ(box.text, outside);
        EXPECT_EQ(box.format, Qt::PlainText);
    }
    // ask_question with no buttons given offers Yes and No.
    EXPECT_EQ(boxes.shown().back().buttons, QMessageBox::Yes | QMessageBox::No);
}

// The seam's buttons are the box's: each offered as asked, each click answered
// by its own, the default one first in line for Return.
TEST(DialogSeam, RealBoxesAnswerWithTheButtonClicked)
{
    window_app();
    const struct {
        DialogButton ours;
        QMessageBox::StandardButton qt;
    } buttons[] = {
        {DialogButton::Ok, QMessageBox::Ok},       {DialogButton::Yes, QMessageBox::Yes},
        {DialogButton::No, QMessageBox::No},       {DialogButton::Cancel, QMessageBox::Cancel},
        {DialogButton::Retry, QMessageBox::Retry}, {DialogButton::Abort, QMessageBox::Abort},
    };
    for (const auto& b : buttons) {
        RealMessageBoxes boxes;
        boxes.answer(b.qt);
        // The offered set joins Yes, Retry and the button under test, so for Yes and Retry it is
        // just those two. Each pass checks that the box offers exactly the matching standard
        // buttons and that the click comes back as the seam's button.
        const DialogButtons offered = DialogButton::Yes | DialogButton::Retry | b.ours;
        EXPECT_EQ(message_box(DialogKind::Question, nullptr, "Which?", offered), b.ours);
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].buttons, QMessageBox::Yes | QMessageBox::Retry | b.qt);
    }
    // Escape gives the box's escape answer, in the seam's terms.
    QTimer::singleShot(0, [] {
        // The timer fires once the question's modal loop runs and presses Escape on the box that
        // is then active.
        if (QWidget* box = QApplication::activeModalWidget()) QTest::keyClick(box, Qt::Key_Escape);
    });
    // Escape gives No even with Yes as the default button.
    EXPECT_EQ(ask_question(nullptr, "Go on?", DialogButton::Yes | DialogButton::No, DialogButton::Yes),
              DialogButton::No);
}

TEST(DialogSeam, RealBoxesWrapLongValuesInsteadOfCuttingThemOff)
{
    window_app();
    const QString accented = QString("e\u0301").repeated(120);  // a letter and its accent are one character
    // The two names are one character over the 255 limit their messages state. The last text holds
    // a line break of its own, which must be kept.
    const QString texts[] = {
        "Database name is too long, at most 255 characters : " + QString(256, 'd'),
        "Table name is too long, at most 255 characters : " + QString(256, 'd'),
        "Failed to open backup : " + accented + ".sql , error=Damaged data in backup",
        "Failed to convert backup , error=" + QString(64, 'x') + "\n" + QString(400, 'y'),
    };
    RealMessageBoxes boxes;
    for (size_t i = 0; i < std::size(texts); ++i) boxes.answer(QMessageBox::Ok);
    for (const QString& text : texts) show_message(text);
    ASSERT_EQ(boxes.shown().size(), std::size(texts));
    // Each box is checked three ways: shown whole, held unchanged and copied unchanged.
    for (size_t i = 0; i < std::size(texts); ++i) {
        const RealMessageBoxes::Shown& box = boxes.shown()[i];
        SCOPED_TRACE(texts[i].left(60).toStdString());
        EXPECT_TRUE(box.whole) << "not cut off at the box's edge";
        EXPECT_EQ(box.text, texts[i]) << "the text as given, no break put into it";
        EXPECT_EQ(box.copied, texts[i]) << "selected and copied, it is the text as given";
    }
}

// A keyboard user copies a box's text with Ctrl+C, the focus on its button as the
// box opens: the text as given, from a plain box, a question and a box whose
// long value wraps.
TEST(DialogSeam, CtrlCCopiesTheTextOfABox)
{
    window_app();
    const QString plain = "Failed to connect to mysql server , error=Access denied for user 'root'";
    const QString wrapping = "Failed to open backup : /b/" + QString(80, 'd') + ".sql";
    RealMessageBoxes boxes;
    // The answers match the calls below in order: Ok for the message, No for the question, Ok for
    // the error.
    boxes.answer(QMessageBox::Ok).answer(QMessageBox::No).answer(QMessageBox::Ok);
    show_message(plain);
    ask_question(nullptr, "Do you really want to delete this server : office?");
    show_error(nullptr, wrapping);
    ASSERT_EQ(boxes.shown().size(), 3u);
    const QString expected[] = {plain, "Do you really want to delete this server : office?", wrapping};
    // copied_by_keys is what Ctrl+C gave with the box just opened; each must equal the text passed
    // in.
    for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(boxes.shown()[i].copied_by_keys, expected[i]);
}

// The names are copied only for test drivers that ask for them: a screen reader
// speaks the description after the name.
TEST(ObjectNameDescriber, ShownWidgetsCarryTheirNamesOnlyWhenDriversAskForThem)
{
    QApplication& app = window_app();
    // Both settings are tried in one test. The describer is installed again after each change of
    // the variable, and the widgets are built afresh on each pass.
    for (const bool asked : {false, true}) {
        SCOPED_TRACE(asked ? "HALVORA_ACCESSIBLE_IDS=1" : "not asked");
        if (asked)
            qputenv("HALVORA_ACCESSIBLE_IDS", "1");
        else
            qunsetenv("HALVORA_ACCESSIBLE_IDS");
        install_object_name_describer(app);
        const QString expected_ok = asked ? "btnok" : "";
        QWidget window;
        window.setObjectName("fmain");
        auto* layout = new QVBoxLayout(&window);
        auto* ok = new QPushButton("OK", &window);
        ok->setObjectName("btnok");
        auto* label = new QLabel("Name", &window);
        label->setObjectName("lbname");
        label->setAccessibleDescription("already described");
        auto* unnamed = new QLabel("x", &window);
        layout->addWidget(ok);
        layout->addWidget(label);
        layout->addWidget(unnamed);
        // Descriptions are set as the widgets are shown, so every check comes after show().
        window.show();
        EXPECT_EQ(window.accessibleDescription(), asked ? "fmain" : "");
        EXPECT_EQ(ok->accessibleDescription(), expected_ok);
        EXPECT_EQ(ok->accessibleName(), "");  // the spoken label stays the button's text
        // A description already set is kept instead of the object name.
        EXPECT_EQ(label->accessibleDescription(), "already described");
        // A widget without an object name gets no description.
        EXPECT_EQ(unnamed->accessibleDescription(), "");

        // A control added later is described when it is shown.
        auto* later = new QPushButton("Later", &window);
        later->setObjectName("btnlater");
        later->show();
        EXPECT_EQ(later->accessibleDescription(), asked ? "btnlater" : "");
    }
    // Leaves the variable unset for the tests that follow.
    qunsetenv("HALVORA_ACCESSIBLE_IDS");
}

// Throws from its event handler, as a faulty slot would.
class Throwing : public QObject {
public:
    // User events throw a standard exception and User+1 events throw an int; anything else goes to
    // QObject.
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User) throw std::runtime_error("Disk full while saving the job.");
        if (e->type() == QEvent::User + 1) throw 42;
        return QObject::event(e);
    }
};

// Exceptions thrown from event handlers are caught by the guarded application, and each becomes
// one error prompt, which the script records.
TEST(GuardedApplication, AnEscapedExceptionIsShownAndTheProgramGoesOn)
{
    QApplication& app = window_app();
    ASSERT_NE(dynamic_cast<TGuardedApplication*>(&app), nullptr);
    ScriptedDialogs dialogs;
    Throwing target;
    QEvent first(QEvent::User), second(static_cast<QEvent::Type>(QEvent::User + 1));
    // One event is delivered at once and the other through the posted-event queue, so both ways of
    // delivery are covered.
    QApplication::sendEvent(&target, &first);
    QCoreApplication::postEvent(&target, new QEvent(static_cast<QEvent::Type>(QEvent::User + 1)));
    QCoreApplication::sendPostedEvents(&target);
    // A standard exception shows its own message; an int, which has none, shows a fixed text.
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"Disk full while saving the job.", "Unknown exception."}));
    EXPECT_EQ(dialogs.requests()[0].kind, DialogKind::Error);
}

// child<> looks up a widget by type and object name below a parent. A missing one both throws
// MissingChild and fails the test with a message naming the type, the name and the parent's object
// name.
TEST(WindowFixture, AMissingChildFailsTheTest)
{
    window_app();
    QWidget window;
    window.setObjectName("fmain");
    bool thrown = false;
    EXPECT_NONFATAL_FAILURE(
        {
            try {
                child<QPushButton>(&window, "btnmissing");
            } catch (const MissingChild&) {
                thrown = true;
            }
        },
        "no QPushButton named 'btnmissing' below 'fmain'");
    EXPECT_TRUE(thrown);
}

}  // namespace
