#pragma once
// One backup item from tool start to backup record: the first chunk decides whether
// the tool failed, then the writer of the job's output form streams the dump into
// its file through one 64 KiB buffer, and the item is recorded in tblbackups.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TtblJob;
class TCommandData;
enum class TBackupFormat : uint8_t;
class TJobContext;
struct TToolCommand;
struct TCOMMAND_HANDLE;

// The job's one read buffer: 64 KiB and room for a terminating zero.
struct TBackupBuffer {
    static constexpr int64_t kSize = 65536;
    static constexpr int64_t kProbe = 1024;  // the first read, small enough to look at
    std::unique_ptr<char[]> data{new char[kSize + 16]};
};

// What a writer works with while one item streams.
struct TBackupTransfer {
    TtblJob& job;
    TCommandData& item;
    TCOMMAND_HANDLE* tool;
    TJobContext* context;
    char* buffer;
    int64_t first_length;     // the first chunk, prefix included, already counted
    int64_t last_length = 0;  // what the buffer holds from the last read
    int64_t& item_bytes;
    bool stopped = false;  // the writer ended early on a cancel
    // Called with every block right after it was stored: a synchronisation hands it
    // on to the target there. False (after its own error line) fails the item.
    std::function<bool(const char*, int64_t)> forward{};
    int read_error = 0;  // a failed read, reported after the bytes before it
    // The plain and gzip writers' line for an unexpected failure in their loop;
    // null for the backup engine's own ("Failed to save raw backup data , error=%s").
    const char* loop_failure = nullptr;
};

// How one item ended, for the job's status and its byte total.
struct TBackupItemResult {
    enum class TEnd { NotCounted, Succeeded, Failed };
    TEnd end = TEnd::NotCounted;  // not counted: its dump tool did not start
    int64_t bytes_read = 0;       // from the dump tool, its own error text included
};

TBackupItemResult transfer_backup_item(TtblJob& job, TCommandData& item, const TToolCommand& command,
                                       TJobContext* context, TBackupBuffer& buffer);

bool write_backup_set(TBackupTransfer& t);
bool write_plain_backup(TBackupTransfer& t);
bool write_gzip_backup(TBackupTransfer& t);
bool write_archive_backup(TBackupTransfer& t, bool zip);
// The writer of the item's output form.
bool write_backup(TBackupTransfer& t);

// Whether a file of this form is compressed as it is written, so that its saving
// is worth a line.
bool reports_compression(const TtblJob& job, TBackupFormat format);

// Inserts the tblbackups row of the job's current item.
bool record_backup(TtblJob& job, TJobContext* context);

// After an item's end: the file written under its temporary name takes its final
// name when the item succeeded and is removed otherwise. False when the item did
// not succeed or its file could not be renamed (after an error line).
bool settle_backup_file(const TtblJob& job, const TCommandData& item, bool succeeded, TJobContext* context);
// Removes the temporary files a killed run of the job left in its backup path, as
// deep as the run's items lie below it.
void clear_unfinished_backups(const TtblJob& job, const std::vector<std::string>& item_paths, TJobContext* context);
