/*
 * Keeps one append-mode descriptor to a per-program trace file in the shared data folder's Log
 * directory, and serializes every write through one mutex. Lines are counted to decide when to
 * test the file's size; past kMaxSize the file is truncated in place. Opening writes a Begin
 * banner and destruction an End banner. log_printf and log_entry_printf format printf-style text
 * and do nothing when there is no log or no file.
 */
#include "backupset/trace_log.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include "platform/data_folder.h"
#include "platform/datetime.h"
#include "platform/fd_io.h"
#include "platform/program_path.h"

// Null until a program sets it; TRACE_LOG then writes nothing.
CAgentFileLog* g_trace_log = nullptr;

namespace {

std::string withLogExtension(const std::string& name)
{
    // Example: "agent.bin" gives "agent.log"; "agent" and ".hidden" keep the whole name and add
    // ".log".
    const auto dot = name.rfind('.');
    return (dot == std::string::npos || dot == 0 ? name : name.substr(0, dot)) + ".log";
}

std::string vformat(const char* format, va_list args)
{
    va_list copy;
    // The first vsnprintf uses up its va_list, so it gets a copy and the original is kept for the
    // second pass.
    va_copy(copy, args);
    char small[1024];
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    // A formatting error or empty result gives an empty string.
    if (n <= 0) return {};
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
    std::string text(static_cast<size_t>(n), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

std::string prefix(const char* source_file, int line)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, ", %d] : ", line);
    return "[" + DateTimeText(Now()) + "][" + file_part(source_file ? source_file : "") + buf;
}

}  // namespace

CAgentFileLog::CAgentFileLog() { open(file_part(program_file_path())); }

CAgentFileLog::CAgentFileLog(const std::string& program_name, TraceLogStyle style) : style_(style)
{
    open(file_part(program_name));
}

std::string CAgentFileLog::banner(const char* word) const
{
    const std::string time = DateTimeText(Now());
    if (style_ == TraceLogStyle::Service)
        return std::string(28, '-') + word + "[ " + time + " ]" + std::string(29, '-') + "\n";
    // "Begin" gets 29 trailing dashes and "End" 31, making both banners the same length.
    return std::string(28, '-') + word + "(" + time + ")" + std::string(word[0] == 'B' ? 29 : 31, '-') + "\n";
}

void CAgentFileLog::open(const std::string& program_name)
{
    // With no name, fd_ stays -1 and every later write is skipped.
    if (program_name.empty()) return;
    std::string folder = get_shared_data_path(kDataSubPath) + "Log";
    create_dir_tree(folder);
    path_ = folder + "/" + withLogExtension(program_name);
    fd_ = open_file(path_, TFileOpen::kAppend, 0660);
    if (fd_ < 0) return;
    // The helpers expect the lock to be held, even here in the constructor.
    std::lock_guard<std::mutex> lock(mutex_);
    // Testing the size before the banner restarts an oversized file at start-up.
    checkSizeLocked();
    writeLocked(banner("Begin"), true);
}

CAgentFileLog::~CAgentFileLog()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (fd_ < 0) return;
    writeLocked(banner("End"), true);
    close_and_clear(fd_);
}

void CAgentFileLog::CheckSize()
{
    std::lock_guard<std::mutex> lock(mutex_);
    checkSizeLocked();
}

void CAgentFileLog::checkSizeLocked()
{
    if (fd_ < 0) return;
    const int64_t size = fd_size(fd_);
    // Example: a file of exactly kMaxSize bytes is kept, and one byte more truncates it; a size
    // that cannot be read leaves the file alone.
    if (size < 0 || size <= kMaxSize) return;
    // Truncating keeps the one descriptor every writer appends through; reopening
    // would leave other processes appending at their old offsets.
    if (truncate_fd(fd_, 0)) line_count_ = 0;
}

void CAgentFileLog::writeLocked(const std::string& data, bool counts_as_line)
{
    if (fd_ < 0) return;
    // In the Agent style the count only drops when the file is truncated, so once past 100 every
    // counted line tests the size.
    if (counts_as_line && line_count_ > 100) {
        checkSizeLocked();
        if (style_ == TraceLogStyle::Service) line_count_ = 0;
    }
    // One write per line: O_APPEND places it whole after whatever others wrote.
    write_all(fd_, data.data(), data.size());
    // Only writes that end a line are counted.
    if (counts_as_line) ++line_count_;
}

void CAgentFileLog::WriteLine(const std::string& text)
{
    std::lock_guard<std::mutex> lock(mutex_);
    writeLocked(text + "\n", true);
}

void CAgentFileLog::WritePosition(const char* source_file, int line)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (fd_ < 0) return;
    // A prefix without a line end does not count as a line; the text that finishes it does.
    writeLocked(prefix(source_file, line), false);
}

void CAgentFileLog::WriteEntry(const char* source_file, int line, const std::string& text)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (fd_ < 0) return;
    writeLocked(prefix(source_file, line) + text + "\n", true);
}

bool CAgentFileLog::HasFile() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return fd_ >= 0;
}

const std::string& CAgentFileLog::Path() const { return path_; }

void log_printf(CAgentFileLog* log, const char* format, ...)
{
    // HasFile is checked first so no formatting happens without a file.
    if (!log || !log->HasFile()) return;
    va_list args;
    va_start(args, format);
    const std::string text = vformat(format, args);
    va_end(args);
    // Empty text is dropped here, while log_entry_printf still writes the prefix and line end.
    if (!text.empty()) log->WriteLine(text);
}

void log_entry_printf(CAgentFileLog* log, const char* source_file, int line, const char* format, ...)
{
    if (!log || !log->HasFile()) return;
    va_list args;
    va_start(args, format);
    const std::string text = vformat(format, args);
    va_end(args);
    log->WriteEntry(source_file, line, text);
}
