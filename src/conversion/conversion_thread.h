#pragma once
// Converts a list of backup files of any output form into plain SQL files or gzip
// files in one folder, one file after the other. It reports only through the
// messages it posts and its two progress counters, so it can run on any thread and
// knows nothing of windows; the programs run it on a thread of their own.
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backupset/backup_format.h"

class TConvertTarget;
class TDumpReader;

enum TConvertTargetKind : int32_t { kConvertToPlain = 0, kConvertToGzip = 1 };

// The message numbers the receivers know the conversion by.
inline constexpr int WM_CONVERT_CLOSED = 1132;
inline constexpr int WM_CONVERT_PROGRESS = 1133;
inline constexpr int WM_CONVERT_DONE = 1134;

// What a WM_CONVERT_PROGRESS tells, by its first parameter.
enum TConvertProgressCode : int {
    kConvertFileCount = 0,  // value: number of files
    kConvertFileSize = 1,   // value: size of the current file in KiB
    kConvertFileName = 2,   // text: path of the current file
    kConvertFileDone = 3,   // one more file is finished
    kConvertLogLine = 4,    // text: one job-log line
};

struct TConvertFile {
    std::string path;
    TBackupFormat format = TBackupFormat::Set;
};

struct TConvertMessage {
    int message = WM_CONVERT_PROGRESS;
    int code = 0;
    int64_t value = 0;
    std::string text;
};

// Called for every message on the converting thread, or on the archive library's while
// the converting thread waits for it; must not block on the receiver.
using TConvertPost = std::function<void(const TConvertMessage&)>;

class THalvoraRecastThread {
public:
    // The thread asks `terminated` before each file, before each block and in the
    // archive callback; a file ended that way leaves nothing behind.
    THalvoraRecastThread(std::string outputFolder, TConvertPost post, int32_t targetKind,
                         const std::vector<std::string>& passwords, std::vector<TConvertFile> files,
                         std::function<bool()> terminated);
    ~THalvoraRecastThread();
    THalvoraRecastThread(const THalvoraRecastThread&) = delete;
    THalvoraRecastThread& operator=(const THalvoraRecastThread&) = delete;

    // Converts the whole list; never raises, and always ends with WM_CONVERT_DONE.
    void Execute();

    // Written by the converting thread, read by the progress timers of the windows
    // from any thread: the size of the current file, and the bytes converted of it.
    int64_t file_size() const { return fileSize_.load(); }
    int64_t bytes_done() const { return bytesDone_.load(); }

private:
    struct ArchiveState;

    bool terminated() const { return terminated_(); }
    void post(int message, int code, int64_t value, std::string text = {});
    void post_line(int level, const char* format, va_list args);
    void post_convert_info(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void post_convert_error(const char* format, ...) __attribute__((format(printf, 2, 3)));

    bool convert_file(const TConvertFile& file);
    bool convert_backup_set_file(const std::string& source);
    bool convert_plain_file(const std::string& source);
    bool convert_gzip_file(const std::string& source);
    bool convert_archive_file(const std::string& source, bool zip);
    static int32_t convert_write_callback(const void* data, int32_t length, void* user);

    // The target's name, its "Target" line and the refusal of the source itself;
    // empty after the refusal's line.
    std::string target_for(const std::string& source, TBackupFormat format);
    // Null after the failure line.
    std::unique_ptr<TConvertTarget> create_target(const std::string& source, const std::string& target);
    // False after the line of a backup that did not open or showed damage at once.
    bool dump_opened(const std::string& source, const TDumpReader& reader);
    // The dump of a set, plain or gzip backup into a new target, which takes its name
    // only when the backup read back whole.
    bool convert_dump(const std::string& source, const std::string& targetPath, TDumpReader& reader);
    // A plain or gzip source into the other form.
    bool convert_read_file(const std::string& source, TBackupFormat format);
    // Same-form conversions copy the file as it is, once it is proven whole.
    bool copy_file(const std::string& source, TBackupFormat format, const char* note);
    // Moves blocks from `read` (bytes, 0 at the end; raises on damage) into the target.
    bool convert_blocks(const std::function<int64_t(void*, int64_t)>& read, TConvertTarget& target);
    // Gives a whole target its name; false after the failure line, or when stopped.
    bool finish_target(TConvertTarget& target);

    std::vector<TConvertFile> files_;
    std::string passwords_;
    std::vector<std::string> passwordLines_;
    int32_t targetKind_;
    TConvertPost post_;
    std::string outputFolder_;
    std::function<bool()> terminated_;
    std::atomic<int64_t> fileSize_{0};
    std::atomic<int64_t> bytesDone_{0};
};
