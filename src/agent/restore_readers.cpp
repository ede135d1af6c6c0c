#include "agent/restore_readers.h"

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "agent/job_context.h"
#include "agent/job_log.h"
#include "agent/tool_runner.h"
#include "backupset/backup_set.h"
#include "backupset/gz_stream.h"
#include "backupset/my7zip.h"
#include "backupset/sevenzip_io_stream.h"
#include "backupset/stream.h"
#include "catalog/records.h"
#include "catalog/settings_texts.h"
#include "platform/data_folder.h"
#include "platform/pipes.h"
#include "platform/text_utils.h"

namespace {

constexpr size_t kBlockSize = 65536;

std::string system_error()
{
    std::string text;
    uint32_t code = 0;
    last_error_text(text, code);
    return text;
}

// A warning line that mysqldump left at the head of a dump must reach the tool as a
// comment, or its first statement fails.
bool starts_with_warning(const void* data, size_t length)
{
    return length >= 7 && std::string_view(static_cast<const char*>(data), 7) == "Warning";
}

// Every block of one backup passes through here on its way into the tool, whatever
// the reader: the first block's warning rule, the counts and the stop rule are one.
TToolWrite feed_backup_block(TCOMMAND_HANDLE* tool, TJobContext* context, const void* data, size_t length,
                             bool& first_block, int64_t& written, const char* failure)
{
    auto put = [&](const void* bytes, size_t n) {
        if (n == 0) return TToolWrite::kWritten;
        const TToolWrite result = write_tool_block(tool, context, bytes, n, failure);
        if (result == TToolWrite::kWritten) {
            written += static_cast<int64_t>(n);
            context->job_bytes += static_cast<int64_t>(n);
        }
        return result;
    };
    const bool warning = first_block && starts_with_warning(data, length);
    first_block = false;
    if (warning) {
        const TToolWrite result = put("-- ", 3);
        if (result != TToolWrite::kWritten) return result;
    }
    return put(data, length);
}

// The block feed of the readers that copy through a buffer of their own.
class TToolFeed {
public:
    TToolFeed(TCOMMAND_HANDLE* tool, TJobContext* context, int64_t& written, const char* failure)
        : tool_(tool), context_(context), written_(written), failure_(failure)
    {
    }

    // False when the block did not go in, for a stop or after a failed write.
    bool Write(const void* data, size_t length)
    {
        const TToolWrite result = feed_backup_block(tool_, context_, data, length, first_, written_, failure_);
        failed_ = failed_ || result == TToolWrite::kFailed;
        return result == TToolWrite::kWritten;
    }
    // A write failed and no stop explains it: the failure line is written, the
    // reader adds the reasons.
    bool Failed() const { return failed_; }

private:
    TCOMMAND_HANDLE* tool_;
    TJobContext* context_;
    int64_t& written_;
    const char* failure_;
    bool first_ = true;
    bool failed_ = false;
};

// Copies a plain or gzip file; `read` returns bytes, 0 at the end, -1 on damage. False
// on damage or a failed write (feed.Failed()); a stop ends the copy as done.
template <typename Read>
bool copy_blocks(TToolFeed& feed, TJobContext* context, Read read)
{
    std::unique_ptr<char[]> buffer(new char[kBlockSize]);
    while (!context->stop_requested()) {
        int64_t n = read(buffer.get(), kBlockSize);
        if (n < 0) return false;
        if (n == 0) break;
        if (!feed.Write(buffer.get(), static_cast<size_t>(n))) return !feed.Failed();
    }
    return true;
}

// Asked by the archive library while it decodes: it works ahead of what it hands
// out, and a stop seen only at its next block would wait for all of that.
std::function<bool()> stop_of(TJobContext* context)
{
    return [context] { return context->stop_requested(); };
}

// Collects the first bytes of an archive's item and then stops the extraction.
int32_t probe_archive_write(const void*, int32_t length, void* param)
{
    *static_cast<bool*>(param) = length > 0;
    return 0;
}

// One extraction with one password; false when the archive did not open or gave
// nothing. An error after data came out is not a wrong password and is raised on.
bool try_archive_password(const std::string& file, const std::string& password, T7ZipIOStream& stream, bool zip,
                          const _7zip_job_param& param)
{
    bool open_failed = false;
    try {
        return unzip_file_to_stream_ex(file, password, "", stream, zip, open_failed, stop_of(param.context));
    } catch (const std::exception&) {
        // A wrong 7z password shows as a data error before any byte comes out.
        if (!param.first_block || !param.ok) throw;
        return false;
    }
}

}  // namespace

TToolWrite write_tool_block(TCOMMAND_HANDLE* tool, TJobContext* context, const void* data, size_t length,
                            const char* failure)
{
    if (write_tool_input(tool, data, length)) return TToolWrite::kWritten;
    if (context->stop_requested()) return TToolWrite::kStopped;
    write_error_line(context, failure, system_error().c_str());
    log_tool_messages(context, peek_tool_errors(context, tool ? tool->error_fd : -1));
    return TToolWrite::kFailed;
}

std::string peek_tool_errors(TJobContext* context, int error_fd)
{
    std::optional<std::string> text = peek_pipe(error_fd, kToolErrorShowMax);
    if (text) return *text;
    write_error_line(context, "Failed to get errmsg , error=%s", system_error().c_str());
    return "";
}

void log_tool_messages(TJobContext* context, const std::string& text)
{
    if (text.empty()) return;
    write_error_line(context, "------------------------------- MySQL messages ------------------------------");
    write_error_line(context, "%s", text.c_str());
    write_error_line(context, "------------------------------------------------------------------------------");
    write_error_line(context, "Maybe incorrect charset settings cause this error, please try UTF8 or other charset "
                              "and run the job once again.");
}

void log_restore_hints(const DB_RESTORE_DATA& item, TJobContext* context)
{
    write_error_line(context, "Following possible reasons causes this issue:");
    write_error_line(context,
                     "1. Incorrect charset (current : %s), please select another possible charset for this "
                     "database (in restore job configuration window) and try it once again.",
                     item.charset.c_str());
    write_error_line(context, "2. Backup set only contains data content ,no table structure information.");
    write_error_line(context, "3. Network is busy now, please try it later.");
}

bool restore_with_velmar_backup(DB_RESTORE_DATA& item, TCOMMAND_HANDLE* tool, TtblJob& job, TJobContext* context,
                                int64_t& written)
{
    TBackupSet set;
    std::string error;
    bool opened = false;
    try {
        opened = set.Open(item.backup_file, job.descryptpwdlist, error);
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (!opened) {
        write_error_line(context, "Failed to open backup : %s , error=%s", file_part(item.backup_file).c_str(),
                         error.c_str());
        return false;
    }
    write_info_line(context, "Size of backup : %s", format_thousands(get_file_size(item.backup_file)).c_str());
    bool begun = false;
    try {
        begun = set.BeginRead();
    } catch (const std::exception& e) {
        write_error_line(context, "restore_with_velmar_backup:Failed to read backup , error=%s", e.what());
        return false;
    }
    if (!begun) {
        write_error_line(context, "restore_with_velmar_backup:No dump found in backup : %s",
                         file_part(item.backup_file).c_str());
        return false;
    }
    write_info_line(context, "Writting data to database ... ...");
    TToolFeed feed(tool, context, written, "restore_with_velmar_backup:Failed to write backup to database , error=%s");
    std::unique_ptr<char[]> buffer(new char[kBlockSize]);
    bool ok = true;
    // Every target was prepared before the first restore: a damaged set must fail
    // its own item, not end the run and leave the later targets empty.
    try {
        while (!context->stop_requested()) {
            int n = set.ReadEntry(buffer.get(), static_cast<int>(kBlockSize));
            if (n < 0) throw std::runtime_error("Damaged data in backup");
            if (n == 0) break;
            if (!feed.Write(buffer.get(), static_cast<size_t>(n))) {
                if (feed.Failed()) {
                    log_restore_hints(item, context);
                    ok = false;
                }
                break;
            }
        }
    } catch (const std::exception& e) {
        write_error_line(context, "restore_with_velmar_backup:Failed to read backup , error=%s", e.what());
        ok = false;
    }
    set.EndRead();
    return ok;
}

namespace {

// Null when it cannot be opened; the error line is written.
std::unique_ptr<TFileStream> open_raw_backup(const DB_RESTORE_DATA& item, TJobContext* context)
{
    try {
        return std::make_unique<TFileStream>(item.backup_file, fmOpenRead);
    } catch (const std::exception& e) {
        write_error_line(context, "Failed to open raw backup : %s , error=%s", file_part(item.backup_file).c_str(),
                         e.what());
        return nullptr;
    }
}

}  // namespace

bool restore_with_raw_backup(DB_RESTORE_DATA& item, TCOMMAND_HANDLE* tool, TtblJob&, TJobContext* context,
                             int64_t& written)
{
    std::unique_ptr<TFileStream> file = open_raw_backup(item, context);
    if (!file) return false;
    bool ok = true;
    try {
        write_info_line(context, "Size of backup : %s", format_thousands(file->Size()).c_str());
        TToolFeed feed(tool, context, written,
                       "restore_with_raw_backup:Failed to write raw backup to database , error=%s");
        ok = copy_blocks(feed, context, [&](char* b, size_t n) { return file->Read(b, static_cast<int64_t>(n)); });
        if (feed.Failed()) log_restore_hints(item, context);
    } catch (const std::exception& e) {
        write_error_line(context, "restore_with_raw_backup:Failed to write backup to database , error=%s", e.what());
        ok = false;
    }
    return ok;
}

bool restore_with_raw_gz_backup(DB_RESTORE_DATA& item, TCOMMAND_HANDLE* tool, TtblJob&, TJobContext* context,
                                int64_t& written)
{
    std::unique_ptr<TFileStream> file = open_raw_backup(item, context);
    if (!file) return false;
    bool ok = true;
    GZ_STREAM* gz = nullptr;
    try {
        write_info_line(context, "Size of backup : %s", format_thousands(file->Size()).c_str());
        gz = gz_stream_open(file.get(), file_part(item.backup_file).c_str(), "rb");
        if (gz == nullptr) throw std::runtime_error("Failed to open gzip stream");
        TToolFeed feed(tool, context, written,
                       "restore_with_raw_gz_backup:Failed to write raw gz backup to database , error=%s");
        ok = copy_blocks(feed, context,
                         [&](char* b, size_t n) { return gz_stream_read(gz, b, static_cast<unsigned>(n)); });
        if (feed.Failed()) {
            log_restore_hints(item, context);
        } else if (!ok) {
            // A cut or damaged file must not pass for a whole restore.
            int code = 0;
            write_error_line(context, "restore_with_raw_gz_backup:Failed to read gz backup , error=%s",
                             gz_stream_error(gz, &code));
        }
    } catch (const std::exception& e) {
        write_error_line(context, "restore_with_raw_gz_backup:Failed to write backup to database , error=%s", e.what());
        ok = false;
    }
    if (gz != nullptr) gz_stream_close(gz);
    return ok;
}

namespace {

int32_t count_archive_write(const void*, int32_t length, void* param)
{
    *static_cast<uint64_t*>(param) += static_cast<uint64_t>(length);
    return length;
}

// The archive's own test with each candidate in turn: item 0 extracted whole into
// nothing, its checksum compared by the library. A wrong 7z password now and then
// decrypts into data the decoder takes for stored bytes, so only a password that
// passes the whole test may feed the tool. False after the failure line.
bool find_archive_password(const DB_RESTORE_DATA& item, std::vector<std::string> passwords, std::string& chosen,
                           TJobContext* context)
{
    const bool zip = item.backup_format == TBackupFormat::Zip;
    if (passwords.empty()) passwords.push_back("");
    std::string damage;
    for (const std::string& password : passwords) {
        uint64_t bytes = 0;
        T7ZipIOStream sink;
        sink.OnWrite = count_archive_write;
        sink.user = &bytes;
        try {
            bool open_failed = false;
            if (unzip_file_to_stream_ex(item.backup_file, password, "", sink, zip, open_failed, stop_of(context))) {
                chosen = password;
                return true;
            }
        } catch (const std::exception& e) {
            // A wrong 7z password also shows as damage, so the next one is tried.
            if (bytes > 0) damage = e.what();
        }
        if (context->stop_requested()) return false;
    }
    if (!damage.empty())
        write_error_line(context, "resotre_with_7z_or_zip_backup:Failed to read backup , error=%s", damage.c_str());
    else
        write_error_line(context, "Failed to open backup : %s", file_part(item.backup_file).c_str());
    return false;
}

}  // namespace

int32_t restore_archive_write(const void* data, int32_t length, void* param)
{
    auto* p = static_cast<_7zip_job_param*>(param);
    if (p->context->stop_requested() || !p->ok || length <= 0) return 0;
    int64_t written = 0;
    const TToolWrite result = feed_backup_block(
        p->tool, p->context, data, static_cast<size_t>(length), p->first_block, written,
        "resotre_with_7z_or_zip_backup:Failed to write backup to database , error=%s");
    p->written += static_cast<uint64_t>(written);
    if (result == TToolWrite::kWritten) return length;
    if (result == TToolWrite::kFailed) p->ok = false;
    return 0;
}

bool resotre_with_7z_or_zip_backup(DB_RESTORE_DATA& item, TCOMMAND_HANDLE* tool, TtblJob& job, TJobContext* context,
                                   int64_t& written, bool zip)
{
    _7zip_job_param param;
    param.context = context;
    param.tool = tool;
    T7ZipIOStream stream;
    stream.OnWrite = restore_archive_write;
    stream.user = &param;
    write_info_line(context, "Size of backup : %s", format_thousands(get_file_size(item.backup_file)).c_str());
    write_info_line(context, "Writting data to database ... ...");

    std::vector<std::string> passwords = parse_password_list(job.descryptpwdlist);
    if (passwords.empty()) passwords.push_back("");
    if (passwords.size() > 1) {
        // Trying the candidates on the tool itself would feed it a wrong one's output.
        std::string password;
        if (!find_archive_password(item, passwords, password, context)) return context->stop_requested();
        passwords = {password};
    }
    bool opened = false;
    bool result = true;
    try {
        for (const std::string& password : passwords) {
            if (try_archive_password(item.backup_file, password, stream, zip, param)) opened = true;
            if (param.written > 0 || context->stop_requested()) break;
        }
    } catch (const std::exception& e) {
        opened = true;
        // Our own refusal of a block, after a failed write or a cancel, ends the
        // extraction with an error of the library; anything else is damage.
        if (param.ok && !context->stop_requested()) {
            write_error_line(context, "resotre_with_7z_or_zip_backup:Failed to read backup , error=%s", e.what());
            result = false;
        }
    }
    if (!param.ok) {
        log_restore_hints(item, context);
        result = false;
    } else if (!opened && !context->stop_requested()) {
        write_error_line(context, "Failed to open backup : %s", file_part(item.backup_file).c_str());
        result = false;
    }
    written = static_cast<int64_t>(param.written);
    return result;
}

namespace {

bool set_reads_whole(const DB_RESTORE_DATA& item, const TtblJob& job, TJobContext* context)
{
    std::string error;
    try {
        TBackupSet set;
        if (!set.Open(item.backup_file, job.descryptpwdlist, error)) {
            write_error_line(context, "Failed to open backup : %s , error=%s", file_part(item.backup_file).c_str(),
                             error.c_str());
            return false;
        }
        if (!set.BeginRead()) {
            write_error_line(context, "restore_with_velmar_backup:No dump found in backup : %s",
                             file_part(item.backup_file).c_str());
            return false;
        }
        std::unique_ptr<char[]> buffer(new char[kBlockSize]);
        int n = 0;
        while (!context->stop_requested() && (n = set.ReadEntry(buffer.get(), static_cast<int>(kBlockSize))) > 0) {
        }
        set.EndRead();
        // Not read to its end, the backup is not known to be whole.
        if (context->stop_requested()) return false;
        if (n == 0) return true;
        error = "Damaged data in backup";
    } catch (const std::exception& e) {
        error = e.what();
    }
    write_error_line(context, "restore_with_velmar_backup:Failed to read backup , error=%s", error.c_str());
    return false;
}

bool gzip_reads_whole(const DB_RESTORE_DATA& item, TJobContext* context)
{
    std::unique_ptr<TFileStream> file = open_raw_backup(item, context);
    if (!file) return false;
    GZ_STREAM* gz = gz_stream_open(file.get(), file_part(item.backup_file).c_str(), "rb");
    std::string error = "Failed to open gzip stream";
    if (gz != nullptr) {
        std::unique_ptr<char[]> buffer(new char[kBlockSize]);
        int n = 0;
        while (!context->stop_requested() &&
               (n = gz_stream_read(gz, buffer.get(), static_cast<unsigned>(kBlockSize))) > 0) {
        }
        int code = 0;
        error = gz_stream_error(gz, &code);
        gz_stream_close(gz);
        if (context->stop_requested()) return false;
        if (n == 0) return true;
    }
    write_error_line(context, "restore_with_raw_gz_backup:Failed to read gz backup , error=%s", error.c_str());
    return false;
}

}  // namespace

bool backup_reads_whole(const DB_RESTORE_DATA& item, const TtblJob& job, TJobContext* context)
{
    switch (item.backup_format) {
    case TBackupFormat::Set: return set_reads_whole(item, job, context);
    case TBackupFormat::Plain: return open_raw_backup(item, context) != nullptr;
    case TBackupFormat::Gzip: return gzip_reads_whole(item, context);
    case TBackupFormat::SevenZip:
    case TBackupFormat::Zip: {
        std::string password;
        return find_archive_password(item, parse_password_list(job.descryptpwdlist), password, context);
    }
    }
    unknown_backup_format(item.backup_format);
}

bool check_restore_backup(const DB_RESTORE_DATA& item, const TtblJob& job, TJobContext* context)
{
    // A target that is dropped first is lost for a backup that breaks half way.
    if (item.overwrite == 1 && item.backuplevel != LEVEL_TABLE) return backup_reads_whole(item, job, context);
    const std::string name = file_part(item.backup_file);
    switch (item.backup_format) {
    case TBackupFormat::Set: {
        std::string error;
        try {
            TBackupSet set;
            if (set.Open(item.backup_file, job.descryptpwdlist, error)) return true;
        } catch (const std::exception& e) {
            error = e.what();
        }
        write_error_line(context, "Failed to open backup : %s , error=%s", name.c_str(), error.c_str());
        return false;
    }
    case TBackupFormat::Plain:
    case TBackupFormat::Gzip:
        try {
            TFileStream file(item.backup_file, fmOpenRead);
            return true;
        } catch (const std::exception& e) {
            write_error_line(context, "Failed to open raw backup : %s , error=%s", name.c_str(), e.what());
            return false;
        }
    case TBackupFormat::SevenZip:
    case TBackupFormat::Zip: {
        const bool zip = item.backup_format == TBackupFormat::Zip;
        std::vector<std::string> passwords = parse_password_list(job.descryptpwdlist);
        if (passwords.empty()) passwords.push_back("");
        for (const std::string& password : passwords) {
            bool got_data = false;
            T7ZipIOStream probe;
            probe.OnWrite = probe_archive_write;
            probe.user = &got_data;
            try {
                bool open_failed = false;
                // Opens and extracts up to the first block, which the probe refuses.
                if (unzip_file_to_stream_ex(item.backup_file, password, "", probe, zip, open_failed, stop_of(context)))
                    return true;
            } catch (const std::exception&) {
                if (got_data) return true;
            }
            if (context->stop_requested()) return false;
        }
        write_error_line(context, "Failed to open backup : %s", name.c_str());
        return false;
    }
    }
    unknown_backup_format(item.backup_format);
}
