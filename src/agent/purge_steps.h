#pragma once
// What the backup expiry and the report retention share: one expired catalogue row
// deleted together with its file, the line of a purge that ended before its last
// row, and the purges at the end of a run.
#include <cstdint>
#include <string>

class TtblJob;
class TJobContext;
class TStopEvent;

// The stop a purge listens to: one that comes while it runs ends it between two rows.
// A run stopped during its items still purges, as it always has.
class TPurgeStop {
public:
    explicit TPurgeStop(TJobContext* context);
    bool heard() const;
    // Null when the run was stopped before the purge began.
    const TStopEvent* event() const;

private:
    TJobContext* context_;
    bool before_;
};

// One expired row and the file it names.
struct TExpiredItem {
    std::string path;
    bool file_exists = false;
    // The statement deleting the row, with the row's id as its one value.
    const char* delete_row = "";
    int64_t id = 0;
    std::string created;  // "yyyy-mm-dd hh:mm:ss"
};

enum class TExpiredEnd {
    kDeleted,   // the file and its row are gone
    kMissing,   // there was no file; the row is gone
    kFileKept,  // the file could not be deleted; its row stays for the next purge
    kRowKept,   // the catalogue kept the row: the purge must end here
};

// The row's delete is begun under the catalogue's write lock, the file is deleted
// and only then is the delete kept: a file that stays keeps its row, and a row the
// catalogue keeps keeps its file (but for a commit that fails after the file went,
// whose line names the file). `deleted_line` takes the path and creation time.
TExpiredEnd delete_expired_item(TJobContext* context, const TExpiredItem& item, const char* deleted_line);

// The closing line of a purge that ended before its last row; `what` is "backup(s)"
// or "report(s)".
void write_purge_cut_short(TJobContext* context, int deleted, const char* what);

// The end of a run: the job's expired backups when `backups`, then the old reports.
// A stop that cuts either short cancels the run.
void purge_after_run(TtblJob& job, TJobContext* context, bool backups);
