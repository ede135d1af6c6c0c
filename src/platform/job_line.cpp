#include "platform/job_line.h"

std::string job_line_text(int level, TDateTime when, const std::string& text)
{
    return std::to_string(level) + " [" + DateTimeText(when) + "] : " + text;
}

int job_line_level(const std::string& line)
{
    if (line.empty()) return -1;
    switch (line[0]) {
    case '0': return kInfoLine;
    case '1': return kNoticeLine;
    case '2': return kErrorLine;
    default: return -1;
    }
}

std::string job_line_shown_text(const std::string& line) { return line.size() > 2 ? line.substr(2) : std::string(); }
