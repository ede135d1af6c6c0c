#include "platform/job_line.h"

#include <string_view>

#include "platform/text_utils.h"

std::string job_line_text(int level, TDateTime when, const std::string& text)
{
    // The report file and every viewer read one line per event. A line break that
    // ends a system's message goes; any other control character (a name from a
    // server may hold one) becomes "_".
    std::string_view shown = text;
    while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r')) shown.remove_suffix(1);
    return std::to_string(level) + " [" + DateTimeText(when) + "] : " + control_characters_cleaned(std::string(shown));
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
