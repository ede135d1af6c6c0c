/*
 * Writes one item's dump into the target's `mysql` without a copy, block by block, counting the
 * bytes into both the job and the item.
 */
#include "agent/sync_transfer.h"

#include <cerrno>

#include "agent/job_context.h"
#include "agent/job_log.h"
#include "agent/restore_readers.h"
#include "agent/tool_runner.h"
#include "backupset/stream.h"
#include "catalog/records.h"
#include "platform/text_utils.h"

// Only kWritten counts as success; kStopped also marks the transfer stopped, so the caller treats
// the item as cancelled.
bool write_sync_block(TSyncTransfer& t, const char* function, const char* data, int64_t length)
{
    const std::string failure = std::string(function) + " : Failed to write backup to database , error=%s";
    const TToolWrite result = write_tool_block(t.target, t.context, data, static_cast<size_t>(length), failure.c_str());
    if (result == TToolWrite::kStopped) t.stopped = true;
    return result == TToolWrite::kWritten;
}

bool sync_without_backup(TSyncTransfer& t)
{
    char* buffer = t.item.buffer;
    int64_t length = t.first_length;
    int read_error = 0;
    // Each pass writes the block in hand, then reads the next. The first block was read before the
    // call and is not counted in item_bytes again.
    for (;;) {
        if (t.context->stop_requested()) {
            t.stopped = true;
            // Returning true with stopped set makes the caller end both tools by force.
            return true;
        }
        if (!write_sync_block(t, "sync_without_backup", buffer, length)) return false;
        t.context->job_bytes += length;
        // read_error holds a read failure met after some data, so that data is written first and
        // the failure is reported on the next call.
        int64_t n = read_tool_output_gathered(t.dump, buffer, TSyncTransfer::kBlockSize, read_error);
        // Zero bytes means the dump's output has ended.
        if (n == 0) return true;
        if (n < 0) {
            int code = errno;
            write_error_line(t.context, "Failed to read backup data , error=(%d): %s", code,
                             system_error_text(code).c_str());
            return false;
        }
        t.item_bytes += n;
        length = n;
    }
}
