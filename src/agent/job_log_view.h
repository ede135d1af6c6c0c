#pragma once
// Shows job log lines coloured by their level digit: in the agent window while the
// job runs, and in the viewers of saved report files.
#include <QColor>
#include <string>

class QTextEdit;

// 0 green 0x008000, 1 blue 0xFF0000, 2 red 0x0000FF (colour values in BGR order).
QColor job_line_color(int level);

// Appends the line from its third character as a new paragraph, in the colour of its
// level (a line of any other first character keeps the colour of the line before).
// With `clear_past_limit` a memo holding more than 10,000 lines is emptied first.
void show_job_line(QTextEdit* memo, const std::string& line, bool clear_past_limit);

constexpr int kMemoLineLimit = 10000;
