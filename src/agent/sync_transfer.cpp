#include "agent/sync_transfer.h"

#include <cerrno>

#include "agent/job_context.h"
#include "agent/job_log.h"
#include "agent/restore_readers.h"
#include "agent/tool_runner.h"
#include "backupset/stream.h"
#include "catalog/records.h"
#include "platform/text_utils.h"

bool write_sync_block(TSyncTransfer& t, const char* function, const char* data, int64_t length)
{
    if (write_tool_input(t.target, data, static_cast<size_t>(length))) return true;
    // A stop ended the tool: its closed input is no failure of the transfer.
    if (t.context->stop_requested()) {
        t.stopped = true;
        return false;
    }
    std::string text;
    uint32_t code = 0;
    last_error_text(text, code);
    write_error_line(t.context, "%s : Failed to write backup to database , error=%s", function, text.c_str());
    std::string messages = peek_tool_errors(t.context, t.target->error_fd);
    if (!messages.empty()) log_tool_messages(t.context, messages);
    return false;
}

bool sync_without_backup(TSyncTransfer& t)
{
    char* buffer = t.item.buffer;
    int64_t length = t.first_length;
    int read_error = 0;
    for (;;) {
        if (t.context->stop_requested()) {
            t.stopped = true;
            return true;
        }
        if (!write_sync_block(t, "sync_without_backup", buffer, length)) return false;
        t.context->job_bytes += length;
        int64_t n = read_tool_output_gathered(t.dump, buffer, TSyncTransfer::kBlockSize, read_error);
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
