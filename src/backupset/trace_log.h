#pragma once
// The agent's diagnostic trace file: "<data folder>/Log/<program>.log", kept for
// the whole process life and restarted empty when it grows past 10,240,000 bytes.
// Each line or entry reaches the file in one append, so threads and processes
// writing at once never tear each other's lines.
#include <mutex>
#include <string>

// The scheduler service's variant differs in its banners and tests the size
// once every 101 lines instead of before every line past the 100th.
enum class TraceLogStyle { Agent, Service };

class CAgentFileLog {
public:
    // The running program's name (from /proc/self/exe) names the file.
    CAgentFileLog();
    explicit CAgentFileLog(const std::string& program_name, TraceLogStyle style = TraceLogStyle::Agent);
    ~CAgentFileLog();
    CAgentFileLog(const CAgentFileLog&) = delete;
    CAgentFileLog& operator=(const CAgentFileLog&) = delete;

    void CheckSize();
    void WriteLine(const std::string& text);
    // The "[time][file, line] : " prefix alone, without a line end.
    void WritePosition(const char* source_file, int line);
    // Prefix, text and line end in one write.
    void WriteEntry(const char* source_file, int line, const std::string& text);
    bool HasFile() const;
    const std::string& Path() const;

    static constexpr long long kMaxSize = 10240000;

private:
    void open(const std::string& program_name);
    std::string banner(const char* word) const;
    void checkSizeLocked();
    void writeLocked(const std::string& data, bool counts_as_line);

    mutable std::mutex mutex_;
    int fd_ = -1;
    int line_count_ = 0;
    TraceLogStyle style_ = TraceLogStyle::Agent;
    std::string path_;
};

extern CAgentFileLog* g_trace_log;

void log_printf(CAgentFileLog* log, const char* format, ...) __attribute__((format(printf, 2, 3)));
void log_entry_printf(CAgentFileLog* log, const char* source_file, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// One whole entry into the process's trace log; nothing when there is none.
#define TRACE_LOG(format, ...) log_entry_printf(g_trace_log, __FILE__, __LINE__, format __VA_OPT__(, ) __VA_ARGS__)
