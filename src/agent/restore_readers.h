#pragma once
// The readers that turn a backup of each output form back into the SQL text that
// `mysqldump` wrote and feed it into a running `mysql` tool, block by block. Each
// reader's failure lines begin with its own name. What the tool wrote to its standard
// error is kept with its handle, so whoever closes the tool still finds it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "backupset/dump_text.h"

class TtblJob;
class DB_RESTORE_DATA;
class TJobContext;
struct TCOMMAND_HANDLE;

// State of the archive reader's write callback. The synchronisation copies use the
// same record.
struct _7zip_job_param {
    TJobContext* context = nullptr;
    TCOMMAND_HANDLE* tool = nullptr;
    bool ok = true;        // false after a failed write
    uint64_t written = 0;  // bytes the tool accepted for this item
    bool first_block = true;
    TDumpLeadComments lead;  // the dump tools' messages before the dump, made comments
};

// `written` is the item's count, zeroed by the caller. True when the whole backup went
// into the tool, or the job was cancelled.
bool restore_with_velmar_backup(DB_RESTORE_DATA& item, TCOMMAND_HANDLE* tool, TtblJob& job, TJobContext* context,
                                int64_t& written);
bool restore_with_raw_backup(DB_RESTORE_DATA& item, TCOMMAND_HANDLE* tool, TtblJob& job, TJobContext* context,
                             int64_t& written);
bool restore_with_raw_gz_backup(DB_RESTORE_DATA& item, TCOMMAND_HANDLE* tool, TtblJob& job, TJobContext* context,
                                int64_t& written);
// Its lines keep the routine's given name, "resotre_with_7z_or_zip_backup".
bool restore_with_7z_or_zip_backup(DB_RESTORE_DATA& item, TCOMMAND_HANDLE* tool, TJobContext* context, int64_t& written,
                                   bool zip);

// The archive stream's write callback; `param` is a _7zip_job_param.
int32_t restore_archive_write(const void* data, int32_t length, void* param);

// How a block fared on its way into a tool. A stop ends the tools of the job, so a
// write it broke is no failure: nothing is logged for it, and no reasons follow.
enum class TToolWrite { kWritten, kStopped, kFailed };
// One block into the tool's input. A failed write that no stop explains writes
// `failure` (a format taking the system's error text) and the tool's own messages.
TToolWrite write_tool_block(TCOMMAND_HANDLE* tool, TJobContext* context, const void* data, size_t length,
                            const char* failure);

// What the tool wrote to its error output so far, as its messages keep it (the
// start and the closing message); what waits in its error pipe is taken first,
// without waiting for more.
std::string peek_tool_errors(TJobContext* context, TCOMMAND_HANDLE* tool);
// The MySQL messages block around the tool's own error text, its lines as the tool
// wrote them.
void log_tool_messages(TJobContext* context, const std::string& text);
void log_restore_hints(const DB_RESTORE_DATA& item, TJobContext* context);

// Reads the item's whole backup once and passes nothing on, before anything is done
// for it: a target dropped first is lost for a backup that breaks half way, and
// without the drop the dump's own statements still replace every table they name.
// Every check its form carries runs (dump_reader.h; an archive's own checksum with
// the job's password list, the one that passed kept in the context for the
// restore), the dump's text is proven whole, and an XML dump, which the tool cannot
// replay, is refused. False after the reader's failure line, or quietly after a stop.
bool check_restore_backup(DB_RESTORE_DATA& item, const TtblJob& job, TJobContext* context);
