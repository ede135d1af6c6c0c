// Coloured job log lines in a rich edit, as the agent window and the report viewers show them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTextBlock>
#include <QTextEdit>

#include "platform/qt/job_log_view.h"

namespace {

int argc_ = 1;
char name_[] = "test_job_log_view";
char* argv_[] = {name_, nullptr};

QColor block_color(QTextEdit* memo, int block)
{
    QTextBlock b = memo->document()->findBlockByNumber(block);
    return b.begin().fragment().charFormat().foreground().color();
}

}  // namespace

TEST(JobLogView, ColoursAndTheLineLimit)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc_, argv_);
    QTextEdit memo;
    show_job_line(&memo, "2 [2020-04-04 10:00:00] : Failed", kAgentLineColors, true);
    show_job_line(&memo, "x continued", kAgentLineColors, true);
    show_job_line(&memo, "", kAgentLineColors, true);
    EXPECT_EQ(memo.document()->blockCount(), 2);
    EXPECT_EQ(memo.document()->firstBlock().text(), "[2020-04-04 10:00:00] : Failed");
    EXPECT_EQ(block_color(&memo, 0), QColor(255, 0, 0));
    EXPECT_EQ(block_color(&memo, 1), QColor(255, 0, 0)) << "an unknown level keeps the colour before";
    show_job_line(&memo, "0 [t] : <b>not markup</b>", kAgentLineColors, true);
    EXPECT_EQ(memo.document()->lastBlock().text(), "[t] : <b>not markup</b>");

    for (int i = 4; i <= kMemoLineLimit; ++i) show_job_line(&memo, "1 [t] : line", kAgentLineColors, true);
    EXPECT_EQ(memo.document()->blockCount(), kMemoLineLimit);
    show_job_line(&memo, "1 [t] : one more", kAgentLineColors, true);
    EXPECT_EQ(memo.document()->blockCount(), kMemoLineLimit + 1);
    show_job_line(&memo, "0 [t] : first again", kAgentLineColors, true);
    EXPECT_EQ(memo.document()->blockCount(), 1);
    EXPECT_EQ(memo.toPlainText(), "[t] : first again");
}

TEST(JobLogView, EachViewerShowsTheLevelsInItsOwnColours)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc_, argv_);
    const struct {
        const char* viewer;
        const TJobLineColors& colors;
        QColor info, notice, error;
    } cases[] = {
        {"agent and converter", kAgentLineColors, QColor(0x00, 0x80, 0x00), QColor(0x00, 0x00, 0xFF),
         QColor(0xFF, 0x00, 0x00)},
        {"manager", kManagerLineColors, QColor("#408080"), QColor("#0000ff"), QColor("#ff0000")},
    };
    for (const auto& c : cases) {
        QTextEdit memo;
        show_job_line(&memo, "0 [t] : info", c.colors, false);
        show_job_line(&memo, "1 [t] : notice", c.colors, false);
        show_job_line(&memo, "2 [t] : error", c.colors, false);
        show_job_line(&memo, "- [t] : keeps the error colour", c.colors, false);
        EXPECT_EQ(block_color(&memo, 0), c.info) << c.viewer;
        EXPECT_EQ(block_color(&memo, 1), c.notice) << c.viewer;
        EXPECT_EQ(block_color(&memo, 2), c.error) << c.viewer;
        EXPECT_EQ(block_color(&memo, 3), c.error) << c.viewer;
    }
}
