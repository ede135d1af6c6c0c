#pragma once
// The job log: one line per event (platform/job_line.h), kept in full for the
// report file and handed to the window for showing. Formats are fixed texts of the
// caller; texts from outside are passed as arguments of "%s".
#include <string>

#include "platform/job_line.h"

class TJobContext;

// The line between the items of a run.
inline constexpr const char* kJobLogDashes = "-------------------------------------------------------------";

// At most this many bytes of one formatted text are used.
constexpr size_t kJobLineTextMax = 65536;

void write_info_line(TJobContext* context, const char* format, ...) __attribute__((format(printf, 2, 3)));
void write_notice_line(TJobContext* context, const char* format, ...) __attribute__((format(printf, 2, 3)));
void write_error_line(TJobContext* context, const char* format, ...) __attribute__((format(printf, 2, 3)));
// An error line unless the job was stopped: a stop breaks the job's connections
// and tools, and what it broke is no failure of the run.
void write_error_line_unless_stopped(TJobContext* context, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
void write_mail_body_line(TJobContext* context, const char* format, ...) __attribute__((format(printf, 2, 3)));
