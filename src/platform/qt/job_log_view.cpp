#include "platform/qt/job_log_view.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include "platform/job_line.h"

namespace {

const char* const kColorProperty = "jobLineColor";
// Marks the first block once a line went into it: an empty first line leaves the
// document empty, and the next line must still start a block of its own.
constexpr int kFirstLineShown = 1;

// The view's own cursor, while it follows the lines, rests at the start of the
// last one rather than at its end: where the view brings its cursor into sight,
// as it does when it opens, every line's time stamp is in view, not the end of a
// long command line. Nothing scrolls here.
void rest_at_last_line_start(QTextEdit* memo, QTextCursor own)
{
    QScrollBar* across = memo->horizontalScrollBar();
    QScrollBar* down = memo->verticalScrollBar();
    const int left = across->value();
    const int top = down->value();
    own.movePosition(QTextCursor::End);
    own.movePosition(QTextCursor::StartOfBlock);
    memo->setTextCursor(own);
    across->setValue(left);
    down->setValue(top);
}

}  // namespace

QColor job_line_color(const TJobLineColors& colors, int level)
{
    switch (level) {
    case kInfoLine: return QColor(colors.info);
    case kNoticeLine: return QColor(colors.notice);
    case kErrorLine: return QColor(colors.error);
    default: return QColor(Qt::black);
    }
}

void show_job_line(QTextEdit* memo, const std::string& line, const TJobLineColors& colors, bool clear_past_limit)
{
    if (memo == nullptr || line.empty()) return;
    int level = job_line_level(line);
    QColor color = level >= 0 ? job_line_color(colors, level) : memo->property(kColorProperty).value<QColor>();
    if (!color.isValid()) color = QColor(Qt::black);
    memo->setProperty(kColorProperty, color);

    QTextDocument* document = memo->document();
    if (clear_past_limit && document->blockCount() > kMemoLineLimit) memo->clear();
    QTextCursor own = memo->textCursor();
    const bool following = !own.hasSelection() && own.block() == document->lastBlock();
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    if (!document->isEmpty() || document->firstBlock().userState() == kFirstLineShown)
        cursor.insertBlock();
    else
        document->firstBlock().setUserState(kFirstLineShown);
    QTextCharFormat format;
    format.setForeground(color);
    // Plain text: a server's error message must not be read as markup.
    cursor.insertText(QString::fromUtf8(job_line_shown_text(line)), format);
    if (following) rest_at_last_line_start(memo, own);
}
