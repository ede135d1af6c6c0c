#pragma once
// Shows job log lines coloured by their level digit, as plain text: in the agent
// window and the converter while a job runs, and in the manager's viewers of saved
// report files. Each viewer passes the colours its window uses.
#include <QColor>
#include <string>

class QTextEdit;

// The colours of the levels 0, 1 and 2.
struct TJobLineColors {
    QRgb info;
    QRgb notice;
    QRgb error;
};

// The agent window and the converter: green 0x008000, blue 0xFF0000, red 0x0000FF
// (values in BGR order).
inline constexpr TJobLineColors kAgentLineColors{qRgb(0x00, 0x80, 0x00), qRgb(0x00, 0x00, 0xFF),
                                                 qRgb(0xFF, 0x00, 0x00)};
// The manager's viewers: "#408080", "#0000ff", "#ff0000".
inline constexpr TJobLineColors kManagerLineColors{qRgb(0x40, 0x80, 0x80), qRgb(0x00, 0x00, 0xFF),
                                                   qRgb(0xFF, 0x00, 0x00)};

// The colour of a level 0, 1 or 2; black for any other.
QColor job_line_color(const TJobLineColors& colors, int level);

// Appends the line from its third character as a new paragraph, in the colour of its
// level (a line of any other first character keeps the colour of the line before).
// With `clear_past_limit` a memo holding more than 10,000 lines is emptied first.
void show_job_line(QTextEdit* memo, const std::string& line, const TJobLineColors& colors, bool clear_past_limit);

constexpr int kMemoLineLimit = 10000;
