#pragma once
// One job log line, "<level> [yyyy-mm-dd hh:mm:ss] : text", as every writer makes it
// and every viewer reads it back: the agent, the manager's viewers, the conversion
// and the converter. Lines are stored and saved with their level digit.
#include <string>

#include "platform/datetime.h"

enum TJobLineLevel { kInfoLine = 0, kNoticeLine = 1, kErrorLine = 2 };

// "<level> [time] : text" for a level 0, 1 or 2, always one line: line breaks at
// the text's end dropped, any other control character as "_".
std::string job_line_text(int level, TDateTime when, const std::string& text);
// The level a viewer reads from a line's first character; -1 for anything else.
int job_line_level(const std::string& line);
// The part of a line a viewer shows: from its third character ("[" on).
std::string job_line_shown_text(const std::string& line);
