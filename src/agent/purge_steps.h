#pragma once
// What the backup expiry and the report retention share: one expired catalogue row
// deleted together with its file, and the line of a purge that ended before its
// last row.
#include <cstdint>
#include <string>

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
    // When given, a query with the path as its one value that finds any other row
    // naming the file: the file then stays for that row.
    const char* other_rows = nullptr;
};

enum class TExpiredEnd {
    kDeleted,          // the file and its row are gone
    kMissing,          // there was no file; the row is gone
    kNamedAgain,       // another row names the file: the row is gone, the file stays
    kFileKept,         // the file could not be deleted; its row stays for the next purge
    kRowKept,          // the catalogue kept the row: the purge must end here
    kFileGoneRowKept,  // the file is gone, but the catalogue kept its row: the purge ends here
};

// Whether the file of the row is gone, and whether the purge must end after it.
inline bool expired_file_deleted(TExpiredEnd end)
{
    return end == TExpiredEnd::kDeleted || end == TExpiredEnd::kFileGoneRowKept;
}
inline bool expired_purge_ends(TExpiredEnd end)
{
    return end == TExpiredEnd::kRowKept || end == TExpiredEnd::kFileGoneRowKept;
}

// The row's delete is begun under the catalogue's write lock, the file is deleted
// and only then is the delete kept: a file that stays keeps its row, and a row the
// catalogue keeps keeps its file (but for a commit that fails after the file went,
// whose line names the file). `deleted_line` takes the path and creation time.
TExpiredEnd delete_expired_item(TJobContext* context, const TExpiredItem& item, const char* deleted_line);

// The closing line of a purge that ended before its last row; `what` is "backup(s)"
// or "report(s)".
void write_purge_cut_short(TJobContext* context, int deleted, const char* what);
