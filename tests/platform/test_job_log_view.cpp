// Coloured job log lines in a rich edit, as the agent window and the report viewers show them.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include "platform/qt/job_log_view.h"
#include "support/window_fixture.h"

using halvora::test::line_color;
using halvora::test::window_app;

TEST(JobLogView, ColoursAndTheLineLimit)
{
    window_app();
    QTextEdit memo;
    // Each line starts with a level and a space, which are not shown; level 2 is drawn in red with
    // the agent colours.
    show_job_line(&memo, "2 [2020-04-04 10:00:00] : Failed", kAgentLineColors, true);
    show_job_line(&memo, "x continued", kAgentLineColors, true);
    // An empty line adds no block, so three calls leave two.
    show_job_line(&memo, "", kAgentLineColors, true);
    EXPECT_EQ(memo.document()->blockCount(), 2);
    EXPECT_EQ(memo.document()->firstBlock().text(), "[2020-04-04 10:00:00] : Failed");
    EXPECT_EQ(line_color(&memo, 0), QColor(255, 0, 0));
    EXPECT_EQ(line_color(&memo, 1), QColor(255, 0, 0)) << "an unknown level keeps the colour before";
    // Text after the level is inserted as plain text, markup and all.
    show_job_line(&memo, "0 [t] : <b>not markup</b>", kAgentLineColors, true);
    EXPECT_EQ(memo.document()->lastBlock().text(), "[t] : <b>not markup</b>");

    // The pane holds three lines here, so this loop fills it to exactly kMemoLineLimit.
    for (int i = 4; i <= kMemoLineLimit; ++i) show_job_line(&memo, "1 [t] : line", kAgentLineColors, true);
    EXPECT_EQ(memo.document()->blockCount(), kMemoLineLimit);
    // The pane may go one line past the limit. The next line, a level-0 one here, clears it and
    // stays as its only line.
    show_job_line(&memo, "1 [t] : one more", kAgentLineColors, true);
    EXPECT_EQ(memo.document()->blockCount(), kMemoLineLimit + 1);
    show_job_line(&memo, "0 [t] : first again", kAgentLineColors, true);
    EXPECT_EQ(memo.document()->blockCount(), 1);
    EXPECT_EQ(memo.toPlainText(), "[t] : first again");
}

TEST(JobLogView, EachViewerShowsTheLevelsInItsOwnColours)
{
    window_app();
    const struct {
        const char* viewer;
        const TJobLineColors& colors;
        QColor info, notice, error;
    } cases[] = {
        {"agent and converter", kAgentLineColors, QColor(0x00, 0x80, 0x00), QColor(0x00, 0x00, 0xFF),
         QColor(0xFF, 0x00, 0x00)},
        {"manager", kManagerLineColors, QColor("#408080"), QColor("#0000ff"), QColor("#ff0000")},
    };
    // Both colour tables map the same level digits to their own colours.
    for (const auto& c : cases) {
        QTextEdit memo;
        show_job_line(&memo, "0 [t] : info", c.colors, false);
        show_job_line(&memo, "1 [t] : notice", c.colors, false);
        show_job_line(&memo, "2 [t] : error", c.colors, false);
        // A dash is not a level, so the line keeps the colour before it, the error colour.
        show_job_line(&memo, "- [t] : keeps the error colour", c.colors, false);
        EXPECT_EQ(line_color(&memo, 0), c.info) << c.viewer;
        EXPECT_EQ(line_color(&memo, 1), c.notice) << c.viewer;
        EXPECT_EQ(line_color(&memo, 2), c.error) << c.viewer;
        EXPECT_EQ(line_color(&memo, 3), c.error) << c.viewer;
    }
}

// A line of one or two characters adds an empty block, whatever its first character, while an
// empty line adds nothing.
TEST(JobLogView, LinesOfOneOrTwoCharactersAddEmptyLinesAlsoAtTheTop)
{
    window_app();
    const struct {
        std::vector<std::string> lines;
        std::vector<std::string> shown;
    } cases[] = {
        {{"0", "1 ", "2 [t] : third"}, {"", "", "[t] : third"}},
        {{"2", "", "x"}, {"", ""}},  // an empty line adds nothing
        {{"0 [t] : first", "1"}, {"[t] : first", ""}},
        {{"0 "}, {""}},
    };
    for (const auto& c : cases) {
        QTextEdit memo;
        memo.setPlainText("before");
        memo.clear();  // a cleared pane starts again from its first line
        for (const std::string& line : c.lines) show_job_line(&memo, line, kManagerLineColors, false);
        std::vector<std::string> shown;
        for (QTextBlock b = memo.document()->begin(); b.isValid(); b = b.next())
            shown.push_back(b.text().toStdString());
        EXPECT_EQ(shown, c.shown) << c.lines.front();
    }
    // In a fresh pane the empty line adds nothing. So the next line becomes the only block, in the
    // manager's notice colour.
    QTextEdit untouched;
    show_job_line(&untouched, "", kManagerLineColors, false);
    show_job_line(&untouched, "1 [t] : only", kManagerLineColors, false);
    EXPECT_EQ(untouched.document()->blockCount(), 1);
    EXPECT_EQ(line_color(&untouched, 0), QColor("#0000ff"));
}

// A log filled before its window shows, as the agent's log and the main window's
// message pane are, opens at the left with every time stamp in view, also when
// its last line is a long command, and with its last line in view. Lines added
// while it shows scroll nothing.
TEST(JobLogView, ALogOpensAtTheLeftWhateverItsLastLine)
{
    window_app();
    const std::string command = "0 [2024-05-01 10:00:01] : Backup cmd : " + std::string(400, 'x');
    const std::string stamp = "0 [2024-05-01 10:00:02] : Backing up [shop] ....";
    const struct {
        const char* what;
        std::vector<std::string> lines;
    } cases[] = {
        {"the command last", {stamp, stamp, command}},
        {"the command first", {command, stamp}},
        {"many lines, the command last", std::vector<std::string>(40, stamp)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTextEdit memo;
        memo.setReadOnly(true);
        // No wrapping, so the long command makes the view scroll sideways.
        memo.setLineWrapMode(QTextEdit::NoWrap);
        memo.resize(400, 200);
        std::vector<std::string> lines = c.lines;
        // The 40-line case gets the command appended, so it too ends with the long line.
        if (lines.size() > 3) lines.push_back(command);
        for (const std::string& line : lines) show_job_line(&memo, line, kAgentLineColors, false);
        memo.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&memo));
        // Guards the check below: with no sideways range, the value would be 0 anyway.
        ASSERT_GT(memo.horizontalScrollBar()->maximum(), 0) << "a line longer than the view";
        EXPECT_EQ(memo.horizontalScrollBar()->value(), 0);
        // The cursor ends at the last line, so its rectangle inside the viewport means the last
        // line is in view.
        EXPECT_TRUE(memo.viewport()->rect().contains(memo.cursorRect())) << "the last line in view";

        // The view is scrolled to the top by hand, then a line is added while it shows; neither
        // scroll bar may move.
        memo.verticalScrollBar()->setValue(0);
        show_job_line(&memo, command, kAgentLineColors, false);
        EXPECT_EQ(memo.horizontalScrollBar()->value(), 0);
        EXPECT_EQ(memo.verticalScrollBar()->value(), 0) << "a line added scrolls nothing";
    }
}
