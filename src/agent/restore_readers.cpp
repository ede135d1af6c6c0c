#include "agent/restore_readers.h"

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "agent/job_context.h"
#include "agent/job_log.h"
#include "agent/tool_runner.h"
#include "backupset/dump_reader.h"
#include "backupset/my7zip.h"
#include "backupset/sevenzip_io_stream.h"
#include "backupset/stream.h"
#include "catalog/records.h"
#include "catalog/settings_texts.h"
#include "platform/data_folder.h"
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

// Every block of one backup passes through here on its way into the tool, whatever
// the reader: the dump tools' messages before the dump made comments, the counts and
// the stop rule are one. Without data, hands on what the lead still kept back.
TToolWrite feed_backup_block(TCOMMAND_HANDLE* tool, TJobContext* context, const void* data, size_t length,
                             TDumpLeadComments& lead, int64_t& written, const char* failure)
{
    TToolWrite result = TToolWrite::kWritten;
    const TDumpLeadComments::TPut put = [&](const char* bytes, size_t n) {
        if (n == 0) return true;
        result = write_tool_block(tool, context, bytes, n, failure);
        if (result != TToolWrite::kWritten) return false;
        written += static_cast<int64_t>(n);
        context->job_bytes += static_cast<int64_t>(n);
        return true;
    };
    if (data == nullptr)
        lead.Finish(put);
    else
        lead.Pass(data, length, put);
    return result;
}

// The block feed of the readers that copy through a buffer of their own.
class TToolFeed {
public:
    TToolFeed(TCOMMAND_HANDLE* tool, TJobContext* context, int64_t& written, const char* failure)
        : tool_(tool), context_(context), written_(written), failure_(failure)
    {
    }

    // False when the block did not go in, for a stop or after a failed write.
    bool Write(const void* data, size_t length) { return fed(data, length); }
    // After the last block.
    bool Finish() { return fed(nullptr, 0); }
    // A write failed and no stop explains it: the failure line is written, the
    // reader adds the reasons.
    bool Failed() const { return failed_; }

private:
    bool fed(const void* data, size_t length)
    {
        const TToolWrite result = feed_backup_block(tool_, context_, data, length, lead_, written_, failure_);
        failed_ = failed_ || result == TToolWrite::kFailed;
        return result == TToolWrite::kWritten;
    }

    TCOMMAND_HANDLE* tool_;
    TJobContext* context_;
    int64_t& written_;
    const char* failure_;
    TDumpLeadComments lead_;
    bool failed_ = false;
};

// Asked by the archive library while it decodes: it works ahead of what it hands
// out, and a stop seen only at its next block would wait for all of that.
std::function<bool()> stop_of(TJobContext* context)
{
    return [context] { return context->stop_requested(); };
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
    log_tool_messages(context, peek_tool_errors(context, tool));
    return TToolWrite::kFailed;
}

std::string peek_tool_errors(TJobContext* context, TCOMMAND_HANDLE* tool)
{
    if (!take_tool_errors(tool)) write_error_line(context, "Failed to get errmsg , error=%s", system_error().c_str());
    return tool != nullptr ? tool->messages.Text() : "";
}

void log_tool_messages(TJobContext* context, const std::string& text)
{
    if (text.empty()) return;
    write_error_line(context, "------------------------------- MySQL messages ------------------------------");
    // One job log line each: folded into one line, the tool's own lines would not read.
    for (const std::string& line : split_lines(text)) write_error_line(context, "%s", line.c_str());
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

namespace {

// Why a backup of the set, plain or gzip form did not open or is not whole, in its
// reader's own line.
void log_dump_fault(const DB_RESTORE_DATA& item, TBackupFormat format, const TDumpReader& reader, TJobContext* context)
{
    const std::string name = file_part(item.backup_file);
    const char* text = reader.FaultText().c_str();
    switch (reader.Fault()) {
    case TDumpFault::kNone: return;
    case TDumpFault::kNotOpened:
        if (format == TBackupFormat::Set)
            write_error_line(context, "Failed to open backup : %s , error=%s", name.c_str(), text);
        else
            write_error_line(context, "Failed to open raw backup : %s , error=%s", name.c_str(), text);
        return;
    case TDumpFault::kNoDump:
        write_error_line(context, "restore_with_velmar_backup:No dump found in backup : %s", name.c_str());
        return;
    case TDumpFault::kDamaged:
        if (format == TBackupFormat::Set)
            write_error_line(context, "restore_with_velmar_backup:Failed to read backup , error=%s", text);
        else if (format == TBackupFormat::Plain)
            write_error_line(context, "restore_with_raw_backup:Failed to read raw backup , error=%s", text);
        else
            write_error_line(context, "restore_with_raw_gz_backup:Failed to read gz backup , error=%s", text);
        return;
    }
}

// The one copy of the set, plain and gzip readers: the dump goes into the tool block
// by block, and a block that shows damage never does.
bool restore_dump(DB_RESTORE_DATA& item, TBackupFormat format, TCOMMAND_HANDLE* tool, const TtblJob& job,
                  TJobContext* context, int64_t& written, const char* write_failure)
{
    TDumpReader reader(item.backup_file, format, job.descryptpwdlist);
    if (reader.Fault() != TDumpFault::kNone) {
        log_dump_fault(item, format, reader, context);
        return false;
    }
    write_info_line(context, "Size of backup : %s", format_thousands(get_file_size(item.backup_file)).c_str());
    if (format == TBackupFormat::Set) write_info_line(context, "Writting data to database ... ...");
    TToolFeed feed(tool, context, written, write_failure);
    std::unique_ptr<char[]> buffer(new char[kBlockSize]);
    while (!context->stop_requested()) {
        const int64_t n = reader.Read(buffer.get(), static_cast<int64_t>(kBlockSize));
        if (n < 0) {
            log_dump_fault(item, format, reader, context);
            return false;
        }
        if (!(n == 0 ? feed.Finish() : feed.Write(buffer.get(), static_cast<size_t>(n)))) {
            if (!feed.Failed()) break;  // stopped
            log_restore_hints(item, context);
            return false;
        }
        if (n == 0) break;
    }
    return true;
}

}  // namespace

bool restore_with_velmar_backup(DB_RESTORE_DATA& item, TCOMMAND_HANDLE* tool, TtblJob& job, TJobContext* context,
                                int64_t& written)
{
    return restore_dump(item, TBackupFormat::Set, tool, job, context, written,
                        "restore_with_velmar_backup:Failed to write backup to database , error=%s");
}

bool restore_with_raw_backup(DB_RESTORE_DATA& item, TCOMMAND_HANDLE* tool, TtblJob& job, TJobContext* context,
                             int64_t& written)
{
    return restore_dump(item, TBackupFormat::Plain, tool, job, context, written,
                        "restore_with_raw_backup:Failed to write raw backup to database , error=%s");
}

bool restore_with_raw_gz_backup(DB_RESTORE_DATA& item, TCOMMAND_HANDLE* tool, TtblJob& job, TJobContext* context,
                                int64_t& written)
{
    return restore_dump(item, TBackupFormat::Gzip, tool, job, context, written,
                        "restore_with_raw_gz_backup:Failed to write raw gz backup to database , error=%s");
}

namespace {

// What the archive's own test hands out: its bytes go nowhere, through the proof.
struct TArchiveProof {
    uint64_t bytes = 0;
    TDumpProof proof;
};

int32_t prove_archive_write(const void* data, int32_t length, void* param)
{
    auto* sink = static_cast<TArchiveProof*>(param);
    sink->bytes += static_cast<uint64_t>(length);
    sink->proof.Feed(data, static_cast<size_t>(length));
    return length;
}

// The archive's own test with each candidate in turn: item 0 extracted whole into
// nothing, its checksum compared by the library and its text proven. A wrong 7z
// password now and then decrypts into data the decoder takes for stored bytes, so
// only a password that passes the whole test may feed the tool. False after the
// failure line; `kind` is the dump's, `named` the database it names.
bool find_archive_password(const DB_RESTORE_DATA& item, std::vector<std::string> passwords, std::string& chosen,
                           TDumpKind& kind, std::string& named, TJobContext* context)
{
    const bool zip = item.backup_format == TBackupFormat::Zip;
    if (passwords.empty()) passwords.push_back("");
    const std::string name = file_part(item.backup_file);
    std::string damage;  // the archive, not the password, failed after data came out
    std::string reason;  // the archive, not the password, failed before any data came
    for (const std::string& password : passwords) {
        TArchiveProof sink;
        T7ZipIOStream stream;
        stream.OnWrite = prove_archive_write;
        stream.user = &sink;
        try {
            bool open_failed = false;
            std::string open_error;
            if (unzip_file_to_stream_ex(item.backup_file, password, "", stream, zip, open_failed, stop_of(context),
                                        false, &open_error)) {
                // The archive is whole with this password: its member is what it holds.
                if (!sink.proof.Finish()) {
                    write_error_line(context, "resotre_with_7z_or_zip_backup:Failed to read backup , error=%s: %s",
                                     name.c_str(), sink.proof.Fault().c_str());
                    return false;
                }
                chosen = password;
                kind = sink.proof.Kind();
                named = sink.proof.NamedDatabase();
                return true;
            }
            if (!open_error.empty()) reason = open_error;
        } catch (const ESevenZipWrongPassword&) {
            // A wrong password shows as damage of an encrypted item, so the next one is tried.
        } catch (const ESevenZipPasswordNeeded&) {
        } catch (const std::exception& e) {
            (sink.bytes > 0 ? damage : reason) = e.what();
        }
        if (context->stop_requested()) return false;
    }
    if (!damage.empty())
        write_error_line(context, "resotre_with_7z_or_zip_backup:Failed to read backup , error=%s", damage.c_str());
    else if (!reason.empty())
        write_error_line(context, "Failed to open backup : %s , error=%s", name.c_str(), reason.c_str());
    else
        write_error_line(context, "Failed to open backup : %s", name.c_str());
    return false;
}

// One block of the archive's member into the tool; without data, what the lead kept.
bool feed_archive(_7zip_job_param& p, const void* data, size_t length)
{
    int64_t written = 0;
    const TToolWrite result = feed_backup_block(
        p.tool, p.context, data, length, p.lead, written,
        "resotre_with_7z_or_zip_backup:Failed to write backup to database , error=%s");
    p.written += static_cast<uint64_t>(written);
    if (result == TToolWrite::kFailed) p.ok = false;
    return result == TToolWrite::kWritten;
}

}  // namespace

int32_t restore_archive_write(const void* data, int32_t length, void* param)
{
    auto* p = static_cast<_7zip_job_param*>(param);
    if (p->context->stop_requested() || !p->ok || length <= 0) return 0;
    p->first_block = false;
    return feed_archive(*p, data, static_cast<size_t>(length)) ? length : 0;
}

bool restore_with_7z_or_zip_backup(DB_RESTORE_DATA& item, TCOMMAND_HANDLE* tool, TJobContext* context, int64_t& written,
                                   bool zip)
{
    _7zip_job_param param;
    param.context = context;
    param.tool = tool;
    T7ZipIOStream stream;
    stream.OnWrite = restore_archive_write;
    stream.user = &param;
    write_info_line(context, "Size of backup : %s", format_thousands(get_file_size(item.backup_file)).c_str());
    write_info_line(context, "Writting data to database ... ...");

    // The check before the restore proved the archive whole with this one of the
    // job's candidates; no other may feed the tool.
    const auto proven = context->archive_passwords.find(item.backup_file);
    const std::string password = proven == context->archive_passwords.end() ? "" : proven->second;
    bool opened = false;
    bool result = true;
    try {
        opened = try_archive_password(item.backup_file, password, stream, zip, param);
        if (opened && param.ok && !context->stop_requested()) feed_archive(param, nullptr, 0);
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

// The item's backup read through once by the checks of its form; `kind` is its dump's.
bool prove_backup(DB_RESTORE_DATA& item, const TtblJob& job, TDumpKind& kind, TJobContext* context)
{
    switch (item.backup_format) {
    case TBackupFormat::Set:
    case TBackupFormat::Plain:
    case TBackupFormat::Gzip: {
        TDumpReader reader(item.backup_file, item.backup_format, job.descryptpwdlist);
        if (!prove_dump_whole(reader, stop_of(context))) {
            // Not read to its end, the backup is not known to be whole: no line for a stop.
            log_dump_fault(item, item.backup_format, reader, context);
            return false;
        }
        kind = reader.Kind();
        item.named_database = reader.NamedDatabase();
        return true;
    }
    case TBackupFormat::SevenZip:
    case TBackupFormat::Zip: {
        std::string password;
        if (!find_archive_password(item, parse_password_list(job.descryptpwdlist), password, kind, item.named_database,
                                   context))
            return false;
        context->archive_passwords[item.backup_file] = password;
        return true;
    }
    }
    unknown_backup_format(item.backup_format);
}

}  // namespace

bool check_restore_backup(DB_RESTORE_DATA& item, const TtblJob& job, TJobContext* context)
{
    TDumpKind kind = TDumpKind::kSqlWithoutHeader;
    if (!prove_backup(item, job, kind, context)) return false;
    if (kind != TDumpKind::kXml) return true;
    write_error_line(context, "Failed to open backup : %s , error=%s", file_part(item.backup_file).c_str(),
                     "it holds an XML dump, which the mysql tool cannot restore");
    return false;
}
