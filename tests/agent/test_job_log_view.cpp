// Coloured job log lines in a rich edit, as the agent window and the report viewers show them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTextBlock>
#include <QTextEdit>

#include "agent/job_log_view.h"

namespace {

// QApplication keeps references to argc and argv, so they live in static storage for the whole
// run.
int argc_ = 1;
char name_[] = "test_job_log_view";
char* argv_[] = {name_, nullptr};

// Foreground colour of the first fragment in the block with the given number.
QColor block_color(QTextEdit* memo, int block)
{
    QTextBlock b = memo->document()->findBlockByNumber(block);
    return b.begin().fragment().charFormat().foreground().color();
}

}  // namespace

TEST(JobLogView, ColoursAndTheLineLimit)
{
    // The offscreen platform needs no display. The last argument 0 keeps any value the environment
    // already set.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc_, argv_);
    QTextEdit memo;
    show_job_line(&memo, "2 [2020-04-04 10:00:00] : Failed", true);
    show_job_line(&memo, "x continued", true);
    show_job_line(&memo, "", true);
    // The line without a level digit still adds a block, while the empty line adds none, which
    // gives 2 blocks.
    EXPECT_EQ(memo.document()->blockCount(), 2);
    EXPECT_EQ(memo.document()->firstBlock().text(), "[2020-04-04 10:00:00] : Failed");
    EXPECT_EQ(block_color(&memo, 0), QColor(255, 0, 0));
    EXPECT_EQ(block_color(&memo, 1), QColor(255, 0, 0)) << "an unknown level keeps the colour before";
    // Angle brackets come out as plain text; they are not parsed as HTML.
    show_job_line(&memo, "0 [t] : <b>not markup</b>", true);
    EXPECT_EQ(memo.document()->lastBlock().text(), "[t] : <b>not markup</b>");

    // Three blocks exist already, so i from 4 to the limit brings the count to exactly
    // kMemoLineLimit.
    for (int i = 4; i <= kMemoLineLimit; ++i) show_job_line(&memo, "1 [t] : line", true);
    EXPECT_EQ(memo.document()->blockCount(), kMemoLineLimit);
    show_job_line(&memo, "1 [t] : one more", true);
    EXPECT_EQ(memo.document()->blockCount(), kMemoLineLimit + 1);
    // Once the count has passed the limit, this line clears the view and stands alone.
    show_job_line(&memo, "0 [t] : first again", true);
    EXPECT_EQ(memo.document()->blockCount(), 1);
    EXPECT_EQ(memo.toPlainText(), "[t] : first again");
}
