#include "platform/qt/job_log_view.h"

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
}
