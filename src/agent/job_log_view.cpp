/*
 * Colours job log lines by their level and appends them to a QTextEdit as plain paragraphs. A line
 * without a level keeps the last colour, which is stored as a property on the memo itself.
 */
#include "agent/job_log_view.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include "agent/job_log.h"

namespace {

// Dynamic property on the memo holding the colour of the line last shown.
const char* const kColorProperty = "jobLineColor";

QColor from_bgr(unsigned value)
{
    // The low byte is red and the high byte is blue, so 0x0000FF gives red.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

}  // namespace

QColor job_line_color(int level)
{
    switch (level) {
    case kInfoLine: return from_bgr(0x008000);
    case kNoticeLine: return from_bgr(0xFF0000);
    case kErrorLine: return from_bgr(0x0000FF);
    default: return QColor(Qt::black);
    }
}

void show_job_line(QTextEdit* memo, const std::string& line, bool clear_past_limit)
{
    if (memo == nullptr || line.empty()) return;
    int level = job_line_level(line);
    // A line with no level takes the stored colour; before any line is stored this is an invalid
    // QColor, which becomes black below.
    QColor color = level >= 0 ? job_line_color(level) : memo->property(kColorProperty).value<QColor>();
    if (!color.isValid()) color = QColor(Qt::black);
    memo->setProperty(kColorProperty, color);

    QTextDocument* document = memo->document();
    // Clearing happens before the append, so after more than 10,000 blocks the memo restarts with
    // this line.
    if (clear_past_limit && document->blockCount() > kMemoLineLimit) memo->clear();
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    // A new block only when text exists, so the first line (also after a clear) has no empty
    // paragraph above it.
    if (!document->isEmpty()) cursor.insertBlock();
    QTextCharFormat format;
    format.setForeground(color);
    // Plain text: a server's error message must not be read as markup.
    cursor.insertText(QString::fromUtf8(job_line_shown_text(line)), format);
}
