#pragma once
// The job-log lines of a conversion, "<level> [yyyy-mm-dd hh:mm:ss] : text", as the
// conversion thread and the converter's own tools post them.
#include <cstdarg>
#include <string>

// At most this many bytes of one formatted text are used (cut at a character's start).
inline constexpr size_t kConvertLineTextMax = 1023;

// The line of a text formatted printf-style at a level of platform/job_line.h;
// empty when the text is empty.
std::string format_convert_line(int level, const char* format, va_list args);
std::string convert_line(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
