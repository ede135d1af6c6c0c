// The converter's window offscreen, with real conversions on their thread: adding
// files, converting, closing, removing and starting again while a conversion runs,
// the masked passwords, "Test Backup" and "Copy Header (64K)".
#include <gtest/gtest.h>

#include <QAccessible>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include <filesystem>

#include "../conversion/conversion_test_support.h"
#include "conversion/qt/convert_thread.h"
#include "converter/converter_window.h"
#include "paced_source.h"
#include "platform/qt/password_lines.h"
#include "support/button_keys.h"
#include "support/focus_walk.h"
#include "support/window_fixture.h"

using namespace halvora::test;
namespace fs = std::filesystem;

namespace {

// One shown window per test, with scripted dialogs standing in for a person: a test sets the next
// answer with choose or answer before the click that opens the dialog.
class ConverterWindow : public ::testing::Test {
protected:
    QApplication& app = window_app();
    ScriptedDialogs dialogs;
    TempDir in, out;
    Tfmain window;

    ConverterWindow() { window.show(); }

    QListWidget* list() { return child<QListWidget>(&window, "lstbackups"); }
    QPushButton* button(const char* name) { return child<QPushButton>(&window, name); }
    std::string log() { return child<QTextEdit>(&window, "mmmsg")->toPlainText().toStdString(); }
    // The bytes of the current file that the window's conversion has converted.
    int64_t converted() { return window.Conversion() ? window.Conversion()->Engine().bytes_done() : 0; }
    bool logHas(const std::string& text) { return log().find(text) != std::string::npos; }
    // Counts every occurrence of `text`, overlapping ones included, since each search restarts one
    // character past the last hit.
    int logCount(const std::string& text)
    {
        const std::string all = log();
        int n = 0;
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
        return n;
    }
    // Converts with the toolbar button into `folder` and waits for the end.
    void convertInto(const char* button_name, const std::string& folder)
    {
        // The click must start a conversion at once; the wait allows 60 s for it to end.
        dialogs.choose(QString::fromStdString(folder));
        QTest::mouseClick(button(button_name), Qt::LeftButton);
        ASSERT_TRUE(window.Converting());
        ASSERT_TRUE(wait_until([&] { return !window.Converting(); }, 60000));
    }
    // A plain backup that takes about a second to arrive.
    std::string slow(const std::string& name)
    {
        // Each source is kept in `sources` so its feeding thread lives as long as the fixture; the
        // named pipe stands at the file's path and is refilled from the start for each new reader.
        sources.push_back(std::make_unique<PacedSource>(in.file(name), slowData));
        return in.file(name);
    }
    // Converts slow a.sql to gzip into `out` and returns once the first bytes are through.
    void startSlowConversion()
    {
        window.AddBackupFile(slow("a.sql"));
        dialogs.choose(QString::fromStdString(out.path()));
        QTest::mouseClick(button("sButton4"), Qt::LeftButton);
        // bytes_done above zero means the pipe's data is already flowing through the engine, so a
        // test can act on a run that is surely under way.
        ASSERT_TRUE(wait_until([&] { return converted() > 0; }));
    }
    // About 6 MB, which the default pace of 64 KiB every 10 ms delivers in roughly a second.
    const std::string slowData = sample_dump(6000000);
    std::vector<std::unique_ptr<PacedSource>> sources;
};

TEST_F(ConverterWindow, KindByLowerCasedExtensionAndOthersRefused)
{
    // The kind follows the lower-cased extension: .SQL and .Bak are accepted like .sql and .bak;
    // .tar and a name without an extension are refused, and the same file added twice gives two
    // entries, six in all.
    window.AddBackupFile("/b/data.SQL");
    window.AddBackupFile("/b/x.Bak");
    window.AddBackupFile("/b/x.sql.gz");
    window.AddBackupFile("/b/x.7Z");
    window.AddBackupFile("/b/x.zip");
    window.AddBackupFile("/b/data.SQL");  // twice is allowed
    window.AddBackupFile("/b/data.tar");
    window.AddBackupFile("/b/noextension");
    ASSERT_EQ(list()->count(), 6);
    const TBackupFormat kinds[] = {TBackupFormat::Plain,    TBackupFormat::Set, TBackupFormat::Gzip,
                                   TBackupFormat::SevenZip, TBackupFormat::Zip, TBackupFormat::Plain};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(list()->item(i)->data(Qt::UserRole).value<TBackupFormat>(), kinds[i]) << i;
    const std::string refused =
        "Converter accepts *.bak *.sql *.gz  *.zip *.7z files  ,but dose not support this file type:";
    // The refusal text ends with the extension, dot included, and with nothing for a name that has
    // none.
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{refused + ".tar", refused}));

    // Removing the second and fourth entries (x.Bak, x.7Z) leaves data.SQL, x.sql.gz, x.zip,
    // data.SQL.
    list()->item(1)->setSelected(true);
    list()->item(3)->setSelected(true);
    QTest::mouseClick(button("btnremove"), Qt::LeftButton);
    ASSERT_EQ(list()->count(), 4);
    EXPECT_EQ(list()->item(1)->text(), "/b/x.sql.gz");
}

// By the keyboard: Tab and Shift+Tab go on from the list of files, and every
// Tab stop of the window has a name for assistive tools, as the window has.
TEST_F(ConverterWindow, TabGoesRoundTheWindowAndEveryStopIsNamed)
{
    window.AddBackupFile("/b/one.sql");
    window.AddBackupFile("/b/two.sql");
    // The list is the window's only item view, so the tab walk below judges the whole window.
    ASSERT_EQ(item_views(&window).size(), 1u);
    for (const KeyStroke& key : tab_keys()) {
        SCOPED_TRACE(key.name);
        ASSERT_TRUE(tab_into(list()));
        // A Down key inside the list must not keep the following Tab or Shift+Tab from leaving it.
        QTest::keyClick(list(), Qt::Key_Down);
        QTest::keyClick(list(), key.key, key.modifiers);
        EXPECT_NE(QApplication::focusWidget(), list());
        ASSERT_TRUE(tab_into(list()));
        TabStops stops;
        judge_tab_round(key, "converter", stops);
        EXPECT_TRUE(stops.unnamed.isEmpty()) << stops.unnamed.join('\n').toStdString();
        EXPECT_TRUE(stops.described_by_id.isEmpty()) << stops.described_by_id.join('\n').toStdString();
        EXPECT_GE(stops.count, 9);
        EXPECT_TRUE(stops.was_judged(list()));
    }
    // The window is offered as the program's frame, not as a pane.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&window);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->role(), QAccessible::Window);
}

// Return and Enter on a focused button press it, as Space does, though the
// window is no dialog.
TEST_F(ConverterWindow, ReturnOrEnterPressesTheFocusedButton)
{
    for (const KeyStroke& key : return_keys()) {
        SCOPED_TRACE(key.name);
        window.AddBackupFile("/b/x.sql");
        list()->item(0)->setSelected(true);
        PressedButtons pressed(&window);
        ASSERT_TRUE(press_key_on(button("btnremove"), key));
        EXPECT_EQ(list()->count(), 0);
        // The add button's file dialog is answered with nothing, so no file is added and the list
        // is empty again for the next key.
        dialogs.choose(QString());
        ASSERT_TRUE(press_key_on(button("btnadd"), key));
        EXPECT_EQ(pressed.take(), (QStringList{"btnremove", "btnadd"}));
        EXPECT_EQ(dialogs.count(), 1u) << "the file dialog";
        dialogs.clear();
    }
}

// Held on "Convert to GZ file", a key opens the folder dialog once and chooses
// nothing in it: no file is written into the folder it starts in.
TEST_F(ConverterWindow, AHeldKeyOpensTheFolderDialogOnceAndChoosesNothing)
{
    writeFile(in.file("a.sql"), sample_dump(1000));
    window.AddBackupFile(in.file("a.sql"));
    // The dialog starts in the working folder: one of the test's own, so that a
    // file a failing run writes there is gone with it.
    TempDir working;
    // The scope guard restores the working folder even when an assertion ends the test early.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(working.path())));
    const auto back = qScopeGuard([&] { QDir::setCurrent(before); });
    const QString written = QDir::current().filePath("a.gz");
    ASSERT_FALSE(QFileInfo::exists(written));
    for (const KeyStroke& key : pressing_keys())
        for (Repeats style : repeat_styles()) {
            SCOPED_TRACE(std::string(key.name) + ", " + style_name(style));
            QString start;
            const HeldKey held = hold_key(button("sButton4"), key, style, [&] {
                // Runs while the key is held and records the folder the modal file dialog opened
                // in.
                if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
                    start = dialog->directory().absolutePath();
            });
            // One dialog shown during the hold and the same one still open after it: repeated
            // presses open no more.
            EXPECT_EQ(held.shown, QStringList{"QFileDialog"});
            EXPECT_EQ(held.open_after, QStringList{"QFileDialog"});
            EXPECT_EQ(start.toStdString(), QDir::currentPath().toStdString());
            ASSERT_TRUE(wait_until([&] { return !window.Converting(); }));
            // No log line names a.sql and no a.gz appears in the working folder, so no conversion
            // ran.
            EXPECT_FALSE(logHas("a.sql")) << log();
            EXPECT_FALSE(QFileInfo::exists(written));
        }
}

TEST_F(ConverterWindow, ConvertsWithTheMaskedPasswordsAndShowsTheLog)
{
    const std::string dump = sample_dump(300000);
    write_set(in.file("s.bak"), dump, true, "right");
    window.AddBackupFile(in.file("s.bak"));
    window.AddBackupFile(in.file("missing.sql"));
    auto* passwords = child<TPasswordLines>(&window, "mmpwd");
    for (const char* typed : {"wrong", "right"}) {
        // Each word is typed into the current last line edit; the later check of Lines() requires
        // Return on it to leave a new last line for the next word.
        QLineEdit* line = passwords->LineEdits().back();
        EXPECT_EQ(line->echoMode(), QLineEdit::Password);
        QTest::keyClicks(line, typed);
        QTest::keyClick(line, Qt::Key_Return);
    }
    EXPECT_EQ(passwords->Lines(), (std::vector<std::string>{"wrong", "right"}));

    // s.bak converts with the second password while missing.sql fails to open; both outcomes
    // appear in the log.
    convertInto("sButton4", out.path());
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Please select ouput directory"});
    EXPECT_TRUE(gunzip(out.file("s.gz")) == dump);
    EXPECT_TRUE(logHas("] : OK , bytes written : " + std::to_string(dump.size()))) << log();
    EXPECT_TRUE(logHas("] : Failed to open backup : missing.sql")) << log();
    // No "0 [" anywhere: lines are shown without the level prefix the engine's messages carry.
    EXPECT_EQ(log().find("0 ["), std::string::npos) << "lines are shown without their level";
    // The error line in red (0x0000FF in BGR), the others in green.
    auto* memo = child<QTextEdit>(&window, "mmmsg");
    for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next()) {
        const bool error = b.text().contains("Failed to open backup");
        EXPECT_EQ(b.begin().fragment().charFormat().foreground().color(), error ? QColor(255, 0, 0) : QColor(0, 128, 0))
            << b.text().toStdString();
    }
    // Both progress bars end full, with a maximum above zero.
    for (const char* bar : {"pbcurrent", "pbtotal"}) {
        auto* p = child<QProgressBar>(&window, bar);
        EXPECT_EQ(p->value(), p->maximum()) << bar;
        EXPECT_GT(p->maximum(), 0) << bar;
    }
    // Once the run ends, cancelling is disabled and the other convert button is enabled again.
    EXPECT_FALSE(button("btncancel")->isEnabled());
    EXPECT_TRUE(button("sButton3")->isEnabled());
}

TEST_F(ConverterWindow, NothingToConvertOrNoFolderStartsNothing)
{
    // With an empty list the click only shows the prompt; with an entry, an empty folder answer
    // also starts nothing.
    QTest::mouseClick(button("sButton3"), Qt::LeftButton);
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"No backup added, please add one or more backup at first."});
    window.AddBackupFile(in.file("a.sql"));
    dialogs.choose("");
    QTest::mouseClick(button("sButton3"), Qt::LeftButton);
    EXPECT_FALSE(window.Converting());
}

TEST_F(ConverterWindow, ClosingDuringAConversionAsksAndStopsOnlyOnYes)
{
    ASSERT_NO_FATAL_FAILURE(startSlowConversion());

    // No on the close prompt keeps the window and the run going, shown by bytes still growing
    // afterwards.
    dialogs.answer(DialogButton::No);
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.Converting());
    const int64_t before = converted();
    ASSERT_TRUE(wait_until([&] { return converted() > before; })) << "still converting after No";

    dialogs.answer(DialogButton::Yes);
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
    QTest::qWait(50);  // the stopped run's end message arrives
    EXPECT_FALSE(window.Converting());
    EXPECT_FALSE(logHas("OK , bytes written")) << log();
    // Yes stops the run: the partly written target is dropped and nothing else is left in the
    // folder.
    EXPECT_TRUE(std::filesystem::is_empty(out.path())) << "no part of the dump under its name or another";
    // The dialogs were the folder request, then the close question twice, once for No and once for
    // Yes.
    EXPECT_EQ(dialogs.texts()[1], "The program is converting backup , do you really want to cancel this job?");
    EXPECT_EQ(dialogs.count(), 3u);
}

TEST_F(ConverterWindow, CancelAsksAndStopsTheConversion)
{
    ASSERT_NO_FATAL_FAILURE(startSlowConversion());
    dialogs.answer(DialogButton::No);
    QTest::mouseClick(button("btncancel"), Qt::LeftButton);
    EXPECT_TRUE(window.Converting());
    dialogs.answer(DialogButton::Yes);
    QTest::mouseClick(button("btncancel"), Qt::LeftButton);
    ASSERT_TRUE(wait_until([&] { return !window.Converting(); }));
    EXPECT_FALSE(logHas("] : OK , bytes written : ")) << log();
    // The cancel line is waited for on its own, since it may reach the log after Converting() is
    // already false.
    EXPECT_TRUE(wait_until([&] { return logHas("] : Canceled by user , the unfinished target file is dropped."); }))
        << log();
    EXPECT_TRUE(std::filesystem::is_empty(out.path()));
    EXPECT_FALSE(button("btncancel")->isEnabled());
    EXPECT_TRUE(button("btnadd")->isEnabled());
}

TEST_F(ConverterWindow, RemoveDuringAConversionLeavesTheListAndTheRunWhole)
{
    // The same pipe is added twice; the source restarts its data for each reader, so both entries
    // get the whole dump.
    const std::string file = slow("a.sql");
    window.AddBackupFile(file);
    window.AddBackupFile(file);
    dialogs.choose(QString::fromStdString(out.path()));
    QTest::mouseClick(button("sButton4"), Qt::LeftButton);
    list()->selectAll();
    // Remove, Add and the other convert button are pressed while the run goes; afterwards the list
    // still has both entries and both convert whole into a.gz.
    QTest::mouseClick(button("btnremove"), Qt::LeftButton);
    QTest::mouseClick(button("btnadd"), Qt::LeftButton);
    QTest::mouseClick(button("sButton3"), Qt::LeftButton);
    EXPECT_EQ(list()->count(), 2);
    ASSERT_TRUE(wait_until([&] { return !window.Converting(); }, 60000));
    EXPECT_EQ(logCount("] : OK , bytes written : " + std::to_string(slowData.size())), 2) << log();
    EXPECT_TRUE(gunzip(out.file("a.gz")) == slowData);
}

// A second conversion ends the first; the first's late end message must not end
// the second, which goes through its whole list.
TEST_F(ConverterWindow, ASecondConversionIsNotCutShortByTheFirstsEnd)
{
    window.AddBackupFile(slow("a.sql"));
    writeFile(in.file("b.sql"), slowData);
    window.AddBackupFile(in.file("b.sql"));
    TempDir second;
    dialogs.choose(QString::fromStdString(out.path()));
    QTest::mouseClick(button("sButton4"), Qt::LeftButton);
    ASSERT_TRUE(wait_until([&] { return converted() > 0; }));
    dialogs.choose(QString::fromStdString(second.path()));
    // Starting again while the first run goes ends it and begins one into `second`.
    window.StartConversion(kConvertToGzip);
    QTest::qWait(20);  // the first run's end message is handled meanwhile
    EXPECT_TRUE(window.Converting());
    EXPECT_TRUE(button("btncancel")->isEnabled());
    ASSERT_TRUE(wait_until([&] { return !window.Converting(); }, 60000));
    // Three "Converting" lines: a.sql from the first run, then a.sql and b.sql from the second.
    EXPECT_EQ(logCount("] : Converting "), 3) << log();
    EXPECT_FALSE(fs::exists(out.file("b.gz"))) << "the first run never reached its second file";
    EXPECT_TRUE(gunzip(second.file("b.gz")) == slowData);
}

TEST_F(ConverterWindow, TestBackupListsTheMembersAndTheirChecksums)
{
    const std::string dump = sample_dump(3000);
    write_set(in.file("s.bak"), dump, false, "");
    std::string flipped = readFile(in.file("s.bak"));
    // The 0x20 bit flipped at byte 5 changes the first member's name, so one checksum of that set
    // must fail.
    flipped[5] ^= 0x20;  // inside the first member's name
    writeFile(in.file("flipped.bak"), flipped);
    fs::create_directory(in.file("big"));
    // A tar holding only a 2000-byte backup.conf of 'x': the test must call it suspect for its
    // size.
    writeFile(in.file("big/backup.conf"), std::string(2000, 'x'));
    ASSERT_EQ(run({"tar", "cf", in.file("suspect.bak"), "-C", in.file("big"), "backup.conf"}).exitCode, 0);

    window.AddBackupFile(in.file("s.bak"));
    QTest::mouseClick(button("btntest"), Qt::LeftButton);
    // Two "file name" lines are expected: backup.conf first, then the dump member s.bak.
    ASSERT_TRUE(wait_until([&] { return logCount("file name : ") == 2; }));
    EXPECT_TRUE(list()->item(0)->isSelected()) << "the only entry is selected";
    const std::string shown = log();
    const std::string dashes(37, '-');
    const size_t conf = shown.find("] : file name : backup.conf\n");
    const size_t member = shown.find("] : file name : s.bak\n");
    ASSERT_NE(conf, std::string::npos) << shown;
    EXPECT_LT(conf, member) << shown;
    EXPECT_LT(shown.find("] : backup structure as following : \n"), conf);
    // Three dashed separators and two OK checksums for the two members, the dump member starting
    // at position 0 with the dump's size.
    EXPECT_EQ(logCount("] : " + dashes), 3) << shown;
    EXPECT_EQ(logCount("] : checksum state: OK"), 2) << shown;
    EXPECT_TRUE(logHas("] : file pos : 0\n")) << shown;
    EXPECT_TRUE(logHas("] : file size : " + std::to_string(dump.size()) + "\n")) << shown;

    child<QTextEdit>(&window, "mmmsg")->clear();
    window.AddBackupFile(in.file("flipped.bak"));
    window.AddBackupFile(in.file("suspect.bak"));
    list()->clearSelection();
    QTest::mouseClick(button("btntest"), Qt::LeftButton);
    // With three entries and none selected, the test asks for a selection instead of choosing one.
    EXPECT_EQ(dialogs.last_text(), "Please select a backup at first.") << "three entries, none selected";

    list()->clearSelection();
    list()->item(1)->setSelected(true);
    QTest::mouseClick(button("btntest"), Qt::LeftButton);
    ASSERT_TRUE(wait_until([&] { return logCount("checksum state: ") == 2; }));
    EXPECT_EQ(logCount("] : checksum state: Failed"), 1) << log();

    list()->clearSelection();
    list()->item(2)->setSelected(true);
    QTest::mouseClick(button("btntest"), Qt::LeftButton);
    ASSERT_TRUE(wait_until([&] { return logHas("*suspect*"); })) << log();
    EXPECT_TRUE(logHas("] : incorrect file size of backup.conf. *suspect*"));
}

TEST_F(ConverterWindow, CopyHeaderSavesAtMostTheFirst64KiB)
{
    const std::string data = sample_dump(100000);
    writeFile(in.file("small.bak"), data.substr(0, 10000));
    writeFile(in.file("large.bak"), data);
    struct Case {
        const char* file;
        size_t saved;
    } cases[] = {{"small.bak", 10000}, {"large.bak", 65536}};
    for (const auto& c : cases) {
        list()->clear();
        window.AddBackupFile(in.file(c.file));
        const std::string target = out.file(std::string(c.file) + ".hd");
        // The target already holds 200000 bytes, so an exact match shows the file was replaced,
        // not written over its start.
        writeFile(target, std::string(200000, 'o'));  // replaced, not overwritten in place
        dialogs.choose(QString::fromStdString(target));
        QTest::mouseClick(button("btncopy"), Qt::LeftButton);
        EXPECT_TRUE(readFile(target) == data.substr(0, c.saved)) << c.file;
        // The save dialog proposes "backup-header.hd" as its name.
        EXPECT_EQ(dialogs.requests().back().directory, "backup-header.hd");
    }
    dialogs.choose("");
    QTest::mouseClick(button("btncopy"), Qt::LeftButton);
    list()->clear();
    // A file that does not exist is named in the error message, and no target is created.
    window.AddBackupFile(in.file("gone.bak"));
    dialogs.choose(QString::fromStdString(out.file("gone.hd")));
    QTest::mouseClick(button("btncopy"), Qt::LeftButton);
    EXPECT_NE(dialogs.last_text().find("gone.bak"), std::string::npos) << dialogs.last_text();
    EXPECT_FALSE(fs::exists(out.file("gone.hd")));
}

}  // namespace
