#include "agent/backup_writers.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <set>

#include "agent/backup_names.h"
#include "agent/backup_parts.h"
#include "agent/dump_drain.h"
#include "agent/job_context.h"
#include "agent/job_log.h"
#include "agent/mysql_tools.h"
#include "agent/tool_runner.h"
#include "backupset/backup_set.h"
#include "backupset/gz_stream.h"
#include "backupset/my7zip.h"
#include "backupset/sevenzip_io_stream.h"
#include "backupset/stream.h"
#include "catalog/fdm.h"
#include "catalog/records.h"
#include "catalog/sqlmaker.h"
#include "platform/data_folder.h"
#include "platform/empty_folders.h"
#include "platform/text_utils.h"

namespace {

// The item's path without its placeholder ".dat" or ".xml".
std::string stem_of(const std::string& path)
{
    size_t dot = path.rfind('.');
    size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
    return path.substr(0, dot);
}

// The dump's own extension, ".sql" or ".xml": all of a plain backup's, and what the
// other forms put before their own (but an SQL backup set).
std::string dump_extension(const TtblJob& job)
{
    return job.outputfiletype == OUTPUT_FILE_XML ? ".xml" : std::string(backup_extension(TBackupFormat::Plain));
}

std::string form_extension(TBackupFormat format) { return std::string(backup_extension(format)); }

// Whether a catalogue row names `path`, as the row of a run that left no file does.
// Its purge would delete a new backup under that name. A catalogue that cannot be
// read leaves the choice to the file system.
bool named_in_catalog(const std::string& path, const TStopEvent* stop)
{
    bool named = false;
    run_catalog_unit_waiting(
        [&] {
            auto rows = open_query("select 1 from tblbackups where backupname=? limit 1", {path});
            if (rows) named = !rows->Eof();
            return rows != nullptr;
        },
        stop);
    return named;
}

// Picks the item's final name, which replaces no file, and creates the temporary
// file the writer fills; false after the form's own error line. The writers open
// the new empty file without truncating it: a truncating open makes the file system
// flush the whole backup when it is closed.
bool reserve_final_name(TBackupTransfer& t, const std::string& extension, const char* error_format)
{
    std::string error;
    std::string name = reserve_backup_part(
        stem_of(t.item.backup_file), extension, t.job.id, error,
        [&](const std::string& path) { return named_in_catalog(path, t.context->stop_event()); });
    if (name.empty()) {
        write_error_line(t.context, error_format, error.c_str());
        return false;
    }
    t.item.backup_file = name;
    return true;
}

std::string part_path(const TBackupTransfer& t) { return backup_part_path(t.item.backup_file, t.job.id); }

// The plain and gzip writers' file under its temporary name; null after an error line.
std::unique_ptr<TFileStream> create_raw_backup(TBackupTransfer& t, const std::string& extension)
{
    if (!reserve_final_name(t, extension, "Failed to create raw backup , error=%s")) return nullptr;
    write_info_line(t.context, "Name of backup : %s ", file_part(t.item.backup_file).c_str());
    try {
        return std::make_unique<TFileStream>(part_path(t), fmOpenWrite);
    } catch (const std::exception& e) {
        write_error_line(t.context, "Failed to create raw backup , error=%s", e.what());
        return nullptr;
    }
}

// Reads the next piece of the dump into the buffer: its length, 0 at the end of the
// dump, -1 after an error line.
int64_t read_next(TBackupTransfer& t)
{
    int64_t filled = read_tool_output_gathered(t.tool, t.buffer, TBackupBuffer::kSize, t.read_error);
    if (filled < 0) {
        write_error_line(t.context, "Failed to read backup data , error=(%d): %s", t.read_error,
                         system_error_text(t.read_error).c_str());
        return -1;
    }
    if (filled > 0) {
        t.last_length = filled;
        t.item_bytes += filled;
    }
    return filled;
}

// The loop every stream writer shares: the first chunk, then each read of the pipe,
// through `write`, which returns false after writing its own error line.
bool pump(TBackupTransfer& t, const std::function<bool(const char*, int64_t)>& write)
{
    const char* data = t.buffer;
    int64_t length = t.first_length;
    t.last_length = length;
    for (;;) {
        if (t.context->stop_requested()) {
            t.stopped = true;
            return true;
        }
        if (!write(data, length)) return false;
        if (t.forward && !t.forward(data, length)) return false;
        t.context->job_bytes += length;
        int64_t n = read_next(t);
        if (n < 0) return false;
        if (n == 0) return true;
        data = t.buffer;
        length = n;
    }
}

// The tool's own error line inside the last piece read, for the log.
std::string tool_error_in_buffer(const TBackupTransfer& t)
{
    std::string text(t.buffer, static_cast<size_t>(std::max<int64_t>(0, t.last_length)));
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (is_dump_tool_error(line)) return line;
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return "";
}

}  // namespace

bool write_plain_backup(TBackupTransfer& t)
{
    std::unique_ptr<TFileStream> file = create_raw_backup(t, dump_extension(t.job));
    if (!file) return false;
    try {
        bool ok = pump(t, [&](const char* data, int64_t length) {
            if (file->Write(data, length) == length) return true;
            write_error_line(t.context, "Failed to save backup data , error=%s",
                             system_error_text(file->LastError()).c_str());
            return false;
        });
        file->Close();
        return ok;
    } catch (const std::exception& e) {
        write_error_line(t.context, t.loop_failure ? t.loop_failure : "Failed to save raw backup data , error=%s",
                         e.what());
        return false;
    }
}

bool write_gzip_backup(TBackupTransfer& t)
{
    std::unique_ptr<TFileStream> file = create_raw_backup(t,
                                                          dump_extension(t.job) + form_extension(TBackupFormat::Gzip));
    if (!file) return false;
    std::string name = file_part(t.item.backup_file);
    GZ_STREAM* gz = gz_stream_open(file.get(), name.c_str(), "wb");
    if (gz == nullptr) {
        write_error_line(t.context, "Failed to save backup data , error=%s", "gzip stream cannot start");
        return false;
    }
    auto report = [&]() {
        int code = 0;
        std::string text = gz_stream_error(gz, &code);
        if (code == -1) text = gz_file_error_with_hint(text);
        write_error_line(t.context, "Failed to save backup data , error=%s", text.c_str());
    };
    bool ok = false;
    try {
        ok = pump(t, [&](const char* data, int64_t length) {
            if (gz_stream_write(gz, data, static_cast<unsigned>(length)) == length) return true;
            report();
            return false;
        });
    } catch (const std::exception& e) {
        write_error_line(t.context, t.loop_failure ? t.loop_failure : "Failed to save gz backup data , error=%s",
                         e.what());
        ok = false;
    }
    // The trailer is what makes the file whole: a close that fails fails the item.
    if (ok) {
        // The close frees the layer with its error text, so a file error met by the
        // final flush is told from errno, in the layer's form.
        const int code = gz_stream_close(gz);
        const int error = errno;
        if (code != 0) {
            std::string text = name + ": " +
                               (code == -1 ? gz_file_error_with_hint(system_error_text(error))
                                           : "gzip stream error " + std::to_string(code));
            write_error_line(t.context, "Failed to save backup data , error=%s", text.c_str());
            ok = false;
        }
    } else {
        gz_stream_close(gz);
    }
    try {
        file->Close();
    } catch (const std::exception& e) {
        if (ok)
            write_error_line(t.context, t.loop_failure ? t.loop_failure : "Failed to save gz backup data , error=%s",
                             e.what());
        ok = false;
    }
    return ok;
}

bool write_backup_set(TBackupTransfer& t)
{
    const bool xml = t.job.outputfiletype == OUTPUT_FILE_XML;
    const std::string extension = (xml ? dump_extension(t.job) : "") + form_extension(TBackupFormat::Set);
    if (!reserve_final_name(t, extension, "Failed to write backup : %s")) return false;
    std::string name = file_part(t.item.backup_file);
    write_info_line(t.context, "Name of backup : %s ", name.c_str());
    const bool encrypt = t.job.encryptbackup != 0 && !t.job.encrytionkey.empty();
    TBackupSet set;
    // Failures to create the set or begin its member leave the engine (the job
    // thread reports them); only block writes are this item's failure.
    set.CreateForWrite(part_path(t), t.job.iscompress == 1, t.job.compresslevel,
                       encrypt ? t.job.encrytionkey : std::string(), encrypt ? 1 : 0, encrypt ? t.job.keylength : 0);
    set.BeginEntry(name, t.job.start_time);
    try {
        bool ok = pump(t, [&](const char* data, int64_t length) {
            set.WriteEntry(data, static_cast<int>(length));
            return true;
        });
        set.EndEntry();
        set.Close();
        return ok;
    } catch (const std::exception& e) {
        write_error_line(t.context, "Failed to write backup : %s", e.what());
        try {
            set.Close();
        } catch (const std::exception&) {
        }
        return false;
    }
}

namespace {

// State of the archive read callback: the library pulls the dump through it.
struct _7zip_job_param {
    TBackupTransfer* transfer;
    TDumpDrain* drain;
    bool succeeded = true;
    int64_t position = 0;  // in the current chunk
    int64_t left = 0;      // bytes of the current chunk not yet delivered
};

// The next piece of the dump from the drain into the job's buffer: its length, 0 at
// the end, -1 once the item failed or was cancelled.
int64_t take_drained(_7zip_job_param& state)
{
    TBackupTransfer& t = *state.transfer;
    TJobContext* context = t.context;
    int64_t n = state.drain->Buffer().Read(t.buffer, TBackupBuffer::kSize,
                                           [context] { return context->stop_requested(); });
    if (n < 0 && context->stop_requested()) return -1;
    if (int code = state.drain->ReadError(); n <= 0 && code != 0) {
        write_error_line(context, "Failed to read backup data, error=(%d): %s", code, system_error_text(code).c_str());
        state.succeeded = false;
        return -1;
    }
    if (n < 0) {
        write_error_line(context, "Failed to write backup : %s", state.drain->Buffer().FailureText().c_str());
        state.succeeded = false;
    }
    return n;
}

int32_t archive_read_callback(void* destination, int32_t wanted, void* user)
{
    auto* state = static_cast<_7zip_job_param*>(user);
    TBackupTransfer& t = *state->transfer;
    // Not the end of the data, which the library would still compress and finish as
    // a whole archive: a failed read abandons it.
    if (t.context->stop_requested()) {
        t.stopped = true;
        return -1;
    }
    try {
        if (state->left == 0) {
            int64_t n = take_drained(*state);
            if (n < 0 && t.context->stop_requested()) {
                t.stopped = true;
                return -1;
            }
            if (n <= 0) return 0;
            t.last_length = n;
            t.item_bytes += n;
            state->position = 0;
            state->left = n;
        }
        int64_t count = std::min<int64_t>(wanted, state->left);
        std::memcpy(destination, t.buffer + state->position, static_cast<size_t>(count));
        if (t.forward && !t.forward(t.buffer + state->position, count)) {
            state->succeeded = false;
            return 0;
        }
        state->position += count;
        state->left -= count;
        if (state->left == 0) state->position = 0;
        t.context->job_bytes += count;
        return static_cast<int32_t>(count);
    } catch (const std::exception& e) {
        write_error_line(t.context, "Failed to write backup : %s", e.what());
        state->succeeded = false;
        return 0;
    }
}

// The drain's spill file, a temporary file of the job like the backup's own: a
// killed run leaves it, enciphered under a key that died with the run, to the next
// run's clean-up in its folder.
struct TSpillPart {
    std::string name;
    int32_t jobid;
    ~TSpillPart()
    {
        if (!name.empty()) discard_backup_part(name, jobid);
    }
};

}  // namespace

bool write_archive_backup(TBackupTransfer& t, bool zip)
{
    const std::string member_ext = dump_extension(t.job);
    const std::string archive_ext = form_extension(zip ? TBackupFormat::Zip : TBackupFormat::SevenZip);
    if (!reserve_final_name(t, member_ext + archive_ext, "Failed to write backup : %s")) return false;
    std::string archive = t.item.backup_file;
    std::string member = file_part(archive.substr(0, archive.size() - archive_ext.size()));
    write_info_line(t.context, "Name of backup : %s%s ", member.c_str(), archive_ext.c_str());

    std::string error;
    const std::string folder = archive.substr(0, archive.rfind('/') + 1);
    TSpillPart spill{reserve_spill_part(folder, t.job.id, error), t.job.id};
    if (spill.name.empty()) {
        write_error_line(t.context, "Failed to write backup : %s", error.c_str());
        return false;
    }
    // The first chunk is in the buffer already; the drain reads on from there.
    TDumpDrain drain(t.tool, backup_part_path(spill.name, t.job.id));
    _7zip_job_param state{&t, &drain};
    state.left = t.first_length;
    t.last_length = t.first_length;
    T7ZipIOStream stream;
    stream.OnRead = archive_read_callback;
    stream.user = &state;
    TZipStreamData item;
    item.CreationTime = datetime_to_file_time(t.job.start_time);
    item.LastWriteTime = item.CreationTime;
    item.Stream = &stream;
    item.FileName = archive_wide_text(member);
    // The callback takes from the drain's buffer and writes only this item's state,
    // while this thread waits in zip_resources.
    item.ReadOnAnyThread = true;
    std::string password = t.job.encryptbackup != 0 ? t.job.encrytionkey : std::string();
    TJobContext* context = t.context;
    try {
        zip_resources(part_path(t), password, {item}, zip, [context] { return context->stop_requested(); });
    } catch (...) {
        // Cancel abandons the archive; any other failure inside the archive library
        // leaves the engine (the job thread reports it).
        if (!context->stop_requested()) throw;
        t.stopped = true;
    }
    return state.succeeded;
}

bool write_backup(TBackupTransfer& t)
{
    switch (t.item.backup_format) {
    case TBackupFormat::Set: return write_backup_set(t);
    case TBackupFormat::Plain: return write_plain_backup(t);
    case TBackupFormat::Gzip: return write_gzip_backup(t);
    case TBackupFormat::SevenZip: return write_archive_backup(t, false);
    case TBackupFormat::Zip: return write_archive_backup(t, true);
    }
    unknown_backup_format(t.item.backup_format);
}

bool reports_compression(const TtblJob& job, TBackupFormat format)
{
    switch (format) {
    case TBackupFormat::Gzip: return true;
    case TBackupFormat::Set: return job.iscompress != 0;
    case TBackupFormat::Plain:
    case TBackupFormat::SevenZip:
    case TBackupFormat::Zip: return false;
    }
    unknown_backup_format(format);
}

bool settle_backup_file(const TtblJob& job, const TCommandData& item, bool succeeded, TJobContext* context)
{
    if (!succeeded) {
        discard_backup_part(item.backup_file, job.id);
        return false;
    }
    std::string error;
    if (publish_backup_part(item.backup_file, job.id, error)) return true;
    write_error_line(context, "Failed to rename backup to %s , error=%s", file_part(item.backup_file).c_str(),
                     error.c_str());
    return false;
}

void clear_unfinished_backups(const TtblJob& job, const std::vector<std::string>& item_paths, TJobContext* context)
{
    int depth = 0;
    for (const std::string& path : item_paths) {
        if (path.compare(0, job.backuppath.size(), job.backuppath) != 0) continue;
        const std::string relative = path.substr(job.backuppath.size());
        depth = std::max(depth, static_cast<int>(std::count(relative.begin(), relative.end(), '/')));
    }
    std::set<std::string> item_folders;
    for (const std::string& path : item_paths) item_folders.insert(folder_part(path));
    for (const std::string& removed : remove_leftover_parts(job.backuppath, job.id, depth)) {
        write_info_line(context, "Removed unfinished backup : %s", removed.c_str());
        // A killed run's folder that held nothing else goes with its part; the folders
        // this run made for its own items stay.
        const std::string folder = folder_part(removed);
        if (item_folders.count(folder) == 0) remove_empty_folders(folder, job.backuppath);
    }
}

bool record_backup(TtblJob& job, TJobContext* context)
{
    const TCommandData& item = *job.current_item;
    TSqlMaker maker("tblbackups");
    maker.SetInsertMode();
    maker.AddValue("jobid", job.id);
    maker.AddValue("backuplevel", item.level);
    maker.AddValue("jobtype", job_type_code(job.jobtype));
    maker.AddValue("isok", item.succeeded ? 1 : 0);
    maker.AddValue("outputfiletype", job.outputfiletype);
    maker.AddValue("jobname", job.jobname);
    maker.AddValue("servername", job.servername);
    maker.AddValue("dbname", item.dbname);
    maker.AddValue("tablename", item.tablename);
    maker.AddValue("backupname", item.backup_file);
    maker.AddValue("backup_format", backup_format_code(item.backup_format));
    maker.AddValue("creationtime", SqlValue::DateTime(job.start_time));
    // A backup the catalogue does not list is lost to Manage Backup, the restore and
    // the purge: another program's hold is waited out as the job's load does.
    if (run_catalog_unit_waiting([&] { return exec_sql(maker.GetSql(), maker.Values()); }, context->stop_event()))
        return true;
    write_error_line(context, "Failed to record backup information , error=%s", last_catalog_error().c_str());
    // A whole backup lies under its final name: only its row is missing.
    if (item.succeeded)
        write_error_line(context, "The backup %s is not in the catalog , add it with Import Backup.",
                         item.backup_file.c_str());
    return false;
}

TBackupItemResult transfer_backup_item(TtblJob& job, TCommandData& item, const TToolCommand& command,
                                       TJobContext* context, TBackupBuffer& buffer)
{
    TBackupItemResult result;
    // An exception from the archive library or a set that cannot be created leaves
    // the engine: the handle ends the tool, and the item lets go of the job's buffer.
    TToolHandle tool = start_dump_tool(command, job.server_version, context);
    if (!tool) return result;
    struct BufferRelease {
        char*& buffer;
        ~BufferRelease() { buffer = nullptr; }
    } release{item.buffer};

    write_info_line(context, "%s", kJobLogDashes);
    write_info_line(context, "Backup cmd : %s", item.logged_command.c_str());
    job.current_item = &item;
    if (item.tablename.empty())
        write_info_line(context, "Backing up [%s] ....", item.dbname.c_str());
    else
        write_info_line(context, "Backing up [%s].%s  ....", item.dbname.c_str(), item.tablename.c_str());
    write_info_line(context, "Backup level : %s ", item.level == 0 ? "Database" : "Table");

    int64_t item_bytes = 0;
    char* buf = buffer.data.get();
    item.buffer = buf;
    int64_t head_length = 0;
    int64_t first_length = read_dump_head(tool.get(), buf, TBackupBuffer::kProbe, item.dbname, item.logged_command,
                                          context, &head_length);
    if (first_length < 0) {
        // The tool's own error was read from the dump like data, and the job's total
        // counts every byte read.
        result.bytes_read = head_length;
        result.end = TBackupItemResult::TEnd::Failed;
        item.succeeded = false;
        close_dump_tool(tool, true);
        // A stop that ended the tool before its first piece leaves the row a later stop leaves.
        if (context->stop_requested()) record_backup(job, context);
        return result;
    }
    item.last_read = static_cast<int32_t>(first_length - 3);
    buf[first_length] = '\0';
    item_bytes += first_length;

    TBackupTransfer t{job, item, tool.get(), context, buf, first_length, 0, item_bytes};
    bool ok = write_backup(t);
    result.bytes_read = item_bytes;
    // A dump read to its end is waited for even after a late Cancel, so that its exit
    // code still tells whether it was whole.
    bool kill = t.stopped || !ok;
    int exit_code = close_dump_tool(tool, kill);
    // A stop ends the tool, which the writer took for the end of the dump.
    if (context->stop_requested() && exit_code != 0) t.stopped = true;
    if (ok && t.stopped) {
        // Cut short by Cancel: the file is a valid container but not the whole dump.
        write_error_line(context, "Backup canceled , the backup file holds only part of the data.");
        ok = false;
    } else if (ok && exit_code != 0) {
        write_error_line(context, "Backup command failed , exit code=%d", exit_code);
        std::string line = tool_error_in_buffer(t);
        if (!line.empty()) write_error_line(context, "Message : %s", line.c_str());
        ok = false;
    }
    if (!settle_backup_file(job, item, ok, context)) ok = false;
    item.succeeded = ok;
    if (ok) {
        write_info_line(context, "OK , bytes read : %s", format_thousands(item_bytes).c_str());
        if (item_bytes > 0 && reports_compression(job, item.backup_format)) {
            int64_t size = get_file_size(item.backup_file);
            int percent = static_cast<int>(static_cast<double>(item_bytes - size) * 100.0 /
                                           static_cast<double>(item_bytes));
            write_info_line(context, "Backup size : %s , %d%% compressed.", format_thousands(size).c_str(), percent);
        }
        write_info_line(context, "%s", kJobLogDashes);
    }
    // An unrecorded backup never lets the run pass as succeeded.
    if (!record_backup(job, context)) ok = false;
    result.end = ok ? TBackupItemResult::TEnd::Succeeded : TBackupItemResult::TEnd::Failed;
    return result;
}
