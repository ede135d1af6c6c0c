/*
 * Formats printf-style texts into job log lines and mail body lines on a TJobContext. Each
 * write_*_line variant formats through format_job_text and passes its level to write_line.
 * write_line stamps the text with level and time, keeps it in the context's lines and then passes
 * it to on_line. Mail body lines are kept as the plain formatted text.
 */
#include "agent/job_log.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "agent/job_context.h"

namespace {

// printf into a bounded text; an over-long result is cut at kJobLineTextMax bytes.
std::string format_job_text(const char* format, va_list args)
{
    // One byte more than the limit leaves room for the terminator vsnprintf always writes.
    std::vector<char> buffer(kJobLineTextMax + 1);
    int n = std::vsnprintf(buffer.data(), buffer.size(), format, args);
    // An empty result or a formatting error (negative return) yields no text, so no line is
    // written.
    if (n <= 0) return {};
    // vsnprintf returns the untruncated length: a 70000-byte result reports 70000, but only the
    // first 65536 bytes are in the buffer and kept.
    size_t length = static_cast<size_t>(n) < kJobLineTextMax ? static_cast<size_t>(n) : kJobLineTextMax;
    return std::string(buffer.data(), length);
}

void write_line(TJobContext* context, int level, const char* format, va_list args)
{
    std::string text = format_job_text(format, args);
    // An empty text or a missing context writes nothing, though the text was still formatted.
    if (text.empty() || context == nullptr) return;
    std::string line = job_line_text(level, Now(), text);
    context->lines.push_back(line);
    // The callback runs after the line is kept, so what the window shows is already in the report
    // lines.
    if (context->on_line) context->on_line(line);
}

}  // namespace

void write_info_line(TJobContext* context, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    write_line(context, kInfoLine, format, args);
    va_end(args);
}

void write_notice_line(TJobContext* context, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    write_line(context, kNoticeLine, format, args);
    va_end(args);
}

void write_error_line(TJobContext* context, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    write_line(context, kErrorLine, format, args);
    va_end(args);
}

void write_error_line_unless_stopped(TJobContext* context, const char* format, ...)
{
    // Checked before formatting, so a stopped job writes no line at all.
    if (context != nullptr && context->stop_requested()) return;
    va_list args;
    va_start(args, format);
    write_line(context, kErrorLine, format, args);
    va_end(args);
}

void write_mail_body_line(TJobContext* context, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = format_job_text(format, args);
    va_end(args);
    // Body lines carry no level digit or time, unlike job log lines.
    if (!text.empty() && context != nullptr) context->mail_body.push_back(text);
}

void post_transfer_begin(TJobContext* context)
{
    if (context && context->on_transfer_begin) context->on_transfer_begin();
}

void post_transfer_end(TJobContext* context)
{
    if (context && context->on_transfer_end) context->on_transfer_end();
}
