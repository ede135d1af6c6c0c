/*
 * Turns a printf-style text into one job-log line: format_convert_line formats it into a fixed
 * buffer, keeps at most kConvertLineTextMax bytes and hands them with the level and the current
 * time to job_line_text, while convert_line only gathers the variadic arguments for it.
 */
#include "conversion/convert_line.h"

#include <cstdio>

#include "platform/datetime.h"
#include "platform/job_line.h"

std::string format_convert_line(int level, const char* format, va_list args)
{
    char text[kConvertLineTextMax + 1];
    const int n = std::vsnprintf(text, sizeof text, format, args);
    // A failed format (negative n) or an empty text gives an empty string, not a stamped blank
    // line.
    if (n <= 0) return {};
    size_t length = static_cast<size_t>(n) < kConvertLineTextMax ? static_cast<size_t>(n) : kConvertLineTextMax;
    // A long path cut in the middle of a character would show as a broken glyph.
    if (static_cast<size_t>(n) > length)
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    return job_line_text(level, Now(), std::string(text, length));
}

std::string convert_line(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string line = format_convert_line(level, format, args);
    va_end(args);
    return line;
}
