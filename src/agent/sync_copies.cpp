#include <functional>

#include "agent/backup_writers.h"
#include "agent/sync_transfer.h"
#include "catalog/records.h"

// The copies are the backup engine's writers; each block they store is handed on
// to the target right after, so the copy and the target never differ.
namespace {

bool copy_and_sync(TSyncTransfer& s, const char* function, const std::function<bool(TBackupTransfer&)>& writer,
                   const char* loop_failure = nullptr)
{
    TBackupTransfer t{s.job, s.item, s.dump, s.context, s.item.buffer, s.first_length, 0, s.item_bytes};
    t.forward = [&s, function](const char* data, int64_t length) {
        return write_sync_block(s, function, data, length);
    };
    t.loop_failure = loop_failure;
    bool ok = writer(t);
    s.stopped = t.stopped;
    return ok;
}

}  // namespace

bool sync_and_create_velmar_backup(TSyncTransfer& t)
{
    return copy_and_sync(t, "sync_and_create_velmar_backup", write_backup_set);
}

bool sync_and_create_raw_backup(TSyncTransfer& t)
{
    return copy_and_sync(t, "sync_and_create_raw_backup", write_plain_backup, "Failed to write raw backup , error=%s");
}

bool sync_and_create_raw_gz_backup(TSyncTransfer& t)
{
    return copy_and_sync(t, "sync_and_create_raw_gz_backup", write_gzip_backup,
                         "Failed to write raw gz backup , error=%s");
}

bool sync_and_create_7zip_backup(TSyncTransfer& t, bool zip)
{
    return copy_and_sync(t, "sync_and_create_7zip_backup",
                         [zip](TBackupTransfer& b) { return write_archive_backup(b, zip); });
}
