/*
 * Deletes one expired catalogue row and its file inside a single catalogue change, and tells a
 * stop that comes during a purge from one that came before it. The row delete, the lookup of other
 * rows naming the file and the file removal all happen before Commit. Every path that returns
 * before Commit leaves the row in the catalogue.
 */
#include "agent/purge_steps.h"

#include <cerrno>

#include "agent/job_context.h"
#include "agent/job_log.h"
#include "backupset/stream.h"
#include "catalog/fdm.h"
#include "catalog/records.h"
#include "platform/file_names.h"

// before_ records whether a stop was already requested when the purge began. Such a stop is never
// heard, so the purge runs to its end.
TPurgeStop::TPurgeStop(TJobContext* context) : context_(context), before_(context->stop_requested()) {}

bool TPurgeStop::heard() const { return !before_ && context_->stop_requested(); }

// Returning null for an earlier stop makes a sweep given this event ignore that stop too.
const TStopEvent* TPurgeStop::event() const { return before_ ? nullptr : context_->stop_event(); }

TExpiredEnd delete_expired_item(TJobContext* context, const TExpiredItem& item, const char* deleted_line)
{
    // Catalogue failures go through this lambda: it logs the catalogue's error and returns
    // kRowKept without committing.
    const auto row_kept = [&] {
        write_error_line(context, "Failed to delete the catalog row of %s , error=%s", item.path.c_str(),
                         last_catalog_error().c_str());
        return TExpiredEnd::kRowKept;
    };
    TCatalogChange change;
    if (!change.begun() || !exec_sql(item.delete_row, {item.id})) return row_kept();
    // With no file, the row delete is still committed; the missing file is reported as an error
    // line.
    if (!item.file_exists) {
        write_error_line(context, "Failed to delete %s, it maybe has been deleted or renamed.", item.path.c_str());
        return change.Commit() ? TExpiredEnd::kMissing : row_kept();
    }
    if (item.other_rows) {
        // Asked inside the change: no row naming the file can come or go meanwhile.
        auto others = open_query(item.other_rows, {item.path});
        if (!others) return row_kept();
        if (!others->Eof()) {
            if (!change.Commit()) return row_kept();
            write_notice_line(context,
                              "%s stays , another row of the catalog names it ; only the expired row is deleted.",
                              item.path.c_str());
            return TExpiredEnd::kNamedAgain;
        }
    }
    if (!remove_name(item.path)) {
        // Undone with the change: the row stays with its file.
        write_error_line(context, "Failed to delete aged backup %s , error=%s", item.path.c_str(),
                         system_error_text(errno).c_str());
        return TExpiredEnd::kFileKept;
    }
    // The file is already gone here, so a failed Commit leaves a row naming a file that no longer
    // exists.
    if (!change.Commit()) {
        write_error_line(context, "%s deleted , but its row stays in the catalog , error=%s", item.path.c_str(),
                         last_catalog_error().c_str());
        return TExpiredEnd::kFileGoneRowKept;
    }
    write_notice_line(context, deleted_line, item.path.c_str(), item.created.c_str());
    return TExpiredEnd::kDeleted;
}

void write_purge_cut_short(TJobContext* context, int deleted, const char* what)
{
    // stop_requested counts any stop, including one from before the purge.
    write_error_line(context, "%s , %d expired %s deleted , the others stay for the next purge.",
                     context->stop_requested() ? "Purge canceled" : "Purge ended", deleted, what);
}
