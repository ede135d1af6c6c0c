#pragma once
// The job log: one line per event, "<level> [yyyy-mm-dd hh:mm:ss] : text", kept in
// full for the report file and handed to the window for showing. Formats are fixed
// texts of the caller; texts from outside are passed as arguments of "%s".
#include <string>

#include "platform/datetime.h"

class TJobContext;

enum TJobLineLevel { kInfoLine = 0, kNoticeLine = 1, kErrorLine = 2 };

// The line between the items of a run.
inline constexpr const char* kJobLogDashes = "-------------------------------------------------------------";

// At most this many bytes of one formatted text are used.
constexpr size_t kJobLineTextMax = 65536;

void write_info_line(TJobContext* context, const char* format, ...) __attribute__((format(printf, 2, 3)));
void write_notice_line(TJobContext* context, const char* format, ...) __attribute__((format(printf, 2, 3)));
void write_error_line(TJobContext* context, const char* format, ...) __attribute__((format(printf, 2, 3)));
void write_mail_body_line(TJobContext* context, const char* format, ...) __attribute__((format(printf, 2, 3)));

// "<level> [time] : text" for a level 0, 1 or 2.
std::string job_line_text(int level, TDateTime when, const std::string& text);
// The level a viewer reads from a line's first character; -1 for anything else.
int job_line_level(const std::string& line);
// The part of a line a viewer shows: from its third character ("[" on).
std::string job_line_shown_text(const std::string& line);
