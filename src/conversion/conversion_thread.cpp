/*
 * Runs a batch of backup conversions on a worker thread and reports every step through posted
 * messages. Execute posts the file count, removes unfinished conversions from the output folder,
 * then posts each file's name and size and calls convert_file, which chooses a path by format.
 * Backup sets, and plain or gzip files going to another kind, are read through TDumpReader into a
 * TConvertTarget block by block. A plain or gzip file going to its own kind is checked and copied.
 * 7-Zip and Zip archives are extracted into the target through a write callback, trying each
 * password. bytesDone_ counts written bytes for the "OK" line, and terminated_ is polled between
 * steps.
 */
#include "conversion/conversion_thread.h"

#include <cerrno>
#include <cstdarg>
#include <memory>
#include <stdexcept>

#include "backupset/dump_reader.h"
#include "backupset/dump_text.h"
#include "backupset/my7zip.h"
#include "backupset/sevenzip_io_stream.h"
#include "backupset/stream.h"
#include "conversion/conversion_texts.h"
#include "conversion/convert_line.h"
#include "conversion/convert_target.h"
#include "platform/data_folder.h"
#include "platform/job_line.h"
#include "platform/text_utils.h"

namespace {

// 64 KiB per read and write in convert_blocks.
constexpr int64_t kBlockSize = 65536;

const std::string kFileDashes(65, '-');

std::string join_lines(const std::vector<std::string>& lines)
{
    std::string text;
    // Lines are joined with a bare LF and the last one gets none. {"", ""} therefore joins to an
    // empty text, which the archive path treats as having no password.
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    return text;
}

}  // namespace

// What the archive library's write callback works with.
struct THalvoraRecastThread::ArchiveState {
    THalvoraRecastThread* thread;
    TConvertTarget* target;
    // Counts only the current password attempt's bytes, so a failed attempt can be taken back out
    // of bytesDone_.
    int64_t written = 0;
    bool succeeded = true;
    TDumpProof proof{};  // the member's text, judged once the archive passed its own test
};

THalvoraRecastThread::THalvoraRecastThread(std::string outputFolder, TConvertPost post, int32_t targetKind,
                                           const std::vector<std::string>& passwords, std::vector<TConvertFile> files,
                                           std::function<bool()> terminated)
    : files_(std::move(files)),
      passwords_(join_lines(passwords)),
      passwordLines_(passwords),
      targetKind_(targetKind),
      post_(std::move(post)),
      outputFolder_(std::move(outputFolder)),
      terminated_(std::move(terminated))
{
}

THalvoraRecastThread::~THalvoraRecastThread() = default;

void THalvoraRecastThread::post(int message, int code, int64_t value, std::string text)
{
    // Without a receiver every message is dropped.
    if (post_) post_({message, code, value, std::move(text)});
}

void THalvoraRecastThread::post_line(int level, const char* format, va_list args)
{
    std::string line = format_convert_line(level, format, args);
    // format_convert_line may give an empty line, and an empty line is never posted.
    if (!line.empty()) post(WM_CONVERT_PROGRESS, kConvertLogLine, 0, std::move(line));
}

void THalvoraRecastThread::post_convert_info(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    post_line(kInfoLine, format, args);
    va_end(args);
}

void THalvoraRecastThread::post_convert_error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    post_line(kErrorLine, format, args);
    va_end(args);
}

void THalvoraRecastThread::Execute()
{
    // A receiver waits for the end message to free what it lent: it must come whatever
    // happens on the way.
    try {
        post(WM_CONVERT_PROGRESS, kConvertFileCount, static_cast<int64_t>(files_.size()));
        for (const std::string& removed : remove_unfinished_conversions(outputFolder_))
            post_convert_info("Removed unfinished conversion : %s", removed.c_str());
        for (const TConvertFile& file : files_) {
            // A cancel seen before a file skips that file and every later one; no per-file
            // messages are posted for them.
            if (terminated()) break;
            post_convert_info("Converting %s ...", file.path.c_str());
            post(WM_CONVERT_PROGRESS, kConvertFileName, 0, file.path);
            const int64_t size = get_file_size(file.path);
            fileSize_ = size;
            bytesDone_ = 0;
            // The size is posted in KiB, rounded down: a file of 1500 bytes posts 1.
            post(WM_CONVERT_PROGRESS, kConvertFileSize, size / 1024);
            // A file that failed without a cancel has already posted its own error line; a
            // cancelled one gets only the cancel text here.
            if (convert_file(file))
                post_convert_info("OK , bytes written : %lld", static_cast<long long>(bytesDone_.load()));
            else if (terminated())
                post_convert_info("%s", convtext::kFileCancelled);
            // Every file that was started ends with the dash line and a done message, whether it
            // succeeded or not.
            post_convert_info("%s", kFileDashes.c_str());
            post(WM_CONVERT_PROGRESS, kConvertFileDone, 0);
        }
    } catch (...) {
    }
    // Posted even after an exception, because the catch above swallows it.
    post(WM_CONVERT_DONE, 0, 0);
}

bool THalvoraRecastThread::convert_file(const TConvertFile& file)
{
    try {
        // The switch names each format and has no default. A value outside them falls through to
        // the error line after it.
        switch (file.format) {
        case TBackupFormat::Set: return convert_backup_set_file(file.path);
        case TBackupFormat::Plain: return convert_plain_file(file.path);
        case TBackupFormat::Gzip: return convert_gzip_file(file.path);
        case TBackupFormat::SevenZip: return convert_archive_file(file.path, false);
        case TBackupFormat::Zip: return convert_archive_file(file.path, true);
        }
        post_convert_error("Failed to convert backup , error=%s", "unknown backup format");
    } catch (const std::exception& e) {
        post_convert_error("Failed to convert backup , error=%s", e.what());
    } catch (...) {
        post_convert_error("Failed to convert backup , error=%s", "unknown error");
    }
    return false;
}

std::string THalvoraRecastThread::target_for(const std::string& source, TBackupFormat format)
{
    std::string target = convert_target_name(outputFolder_, source, format, targetKind_);
    post_convert_info("Target : %s ", target.c_str());
    if (!convert_same_file(source, target)) return target;
    // Creating the target would empty the very backup it is to be made from.
    post_convert_error("Failed to create target file %s , error=%s", target.c_str(),
                       "the target is the backup being converted");
    return {};
}

std::unique_ptr<TConvertTarget> THalvoraRecastThread::create_target(const std::string& source,
                                                                    const std::string& target)
{
    try {
        // The second argument is true only for the gzip target kind. The source's file name goes
        // along with it, and a constructor that throws is turned into an error line and a null
        // target.
        return std::make_unique<TConvertTarget>(target, targetKind_ == kConvertToGzip, file_part(source));
    } catch (const std::exception& e) {
        post_convert_error("Failed to create target file %s , error=%s", target.c_str(), e.what());
        return nullptr;
    }
}

bool THalvoraRecastThread::convert_blocks(const std::function<int64_t(void*, int64_t)>& read, TConvertTarget& target)
{
    std::unique_ptr<char[]> buffer(new char[kBlockSize]);
    try {
        while (!terminated()) {
            const int64_t n = read(buffer.get(), kBlockSize);
            // A read of zero or less ends the loop as the end of the data. Failed reads from
            // convert_dump's lambda throw instead and land in the catch below.
            if (n <= 0) break;
            const int64_t written = target.Write(buffer.get(), n);
            if (written != n) {
                post_convert_error("Failed to convert backup , read : %d , but written : %lld , error=%s",
                                   static_cast<int>(n), static_cast<long long>(written), target.WriteError().c_str());
                return false;
            }
            // bytesDone_ grows only by blocks written in full, and that total is what the OK line
            // reports.
            bytesDone_ += n;
        }
    } catch (const std::exception& e) {
        post_convert_error("Failed to convert backup , error=%s", e.what());
        return false;
    }
    return true;
}

bool THalvoraRecastThread::finish_target(TConvertTarget& target)
{
    // A stopped file is not whole: it never takes the target's name.
    if (terminated()) return false;
    try {
        target.Close();
        return true;
    } catch (const std::exception& e) {
        post_convert_error("Failed to convert backup , error=%s", e.what());
        return false;
    }
}

bool THalvoraRecastThread::dump_opened(const std::string& source, const TDumpReader& reader)
{
    const std::string name = file_part(source);
    // kDamaged posts the conversion error with the reader's text, and the two other faults post
    // the open error with the file name.
    switch (reader.Fault()) {
    case TDumpFault::kNone: return true;
    case TDumpFault::kNotOpened:
        post_convert_error("Failed to open backup : %s , error=%s", name.c_str(), reader.FaultText().c_str());
        return false;
    case TDumpFault::kNoDump:
        post_convert_error("Failed to open backup : %s , error=%s", name.c_str(), "the backup holds no dump");
        return false;
    case TDumpFault::kDamaged:
        post_convert_error("Failed to convert backup , error=%s", reader.FaultText().c_str());
        return false;
    }
    return false;
}

bool THalvoraRecastThread::convert_dump(const std::string& source, const std::string& targetPath, TDumpReader& reader)
{
    std::unique_ptr<TConvertTarget> target = create_target(source, targetPath);
    if (!target) return false;
    const bool ok = convert_blocks(
        [&reader](void* buffer, int64_t count) -> int64_t {
            const int64_t n = reader.Read(buffer, count);
            // A negative read becomes an exception, so convert_blocks posts the reader's fault
            // text and returns false.
            if (n < 0) throw std::runtime_error(reader.FaultText());
            return n;
        },
        *target);
    // finish_target is called only when every block was written and no cancel ended the loop.
    return ok && finish_target(*target);
}

bool THalvoraRecastThread::convert_backup_set_file(const std::string& source)
{
    // The backup set gets every password at once, as the LF-joined text.
    TDumpReader reader(source, TBackupFormat::Set, passwords_);
    // The reader is checked before the target name is worked out, so a backup set that does not
    // open posts no Target line.
    if (!dump_opened(source, reader)) return false;
    const std::string targetPath = target_for(source, TBackupFormat::Set);
    if (targetPath.empty()) return false;
    return convert_dump(source, targetPath, reader);
}

bool THalvoraRecastThread::copy_file(const std::string& source, TBackupFormat format, const char* note)
{
    const std::string target = target_for(source, format);
    if (target.empty()) return false;
    post_convert_info("%s", note);
    // The copy keeps the file as it is, so the file must be whole first. One that
    // does not open is the copy's to report.
    TDumpReader reader(source, format, "");
    if (reader.Fault() != TDumpFault::kNotOpened && !prove_dump_whole(reader, terminated_)) {
        if (!terminated()) dump_opened(source, reader);
        return false;
    }
    // Bytes after a gzip file's members are not its data: the copy leaves them out.
    const int error = convert_copy_file(source, target, terminated_, reader.GzipLength());
    if (error == 0) return true;
    // ECANCELED comes from a cancel; Execute posts the cancel line for it, so nothing more is
    // posted here.
    if (error == ECANCELED) return false;
    // Any other copy error is posted as an info line with the error number and its system text.
    post_convert_info("Error occurs while copying backup , error=(%d)%s", error, system_error_text(error).c_str());
    return false;
}

bool THalvoraRecastThread::convert_read_file(const std::string& source, TBackupFormat format)
{
    // Unlike the backup set path, the target is named before the reader opens, so an open failure
    // is posted after the Target line.
    const std::string targetPath = target_for(source, format);
    if (targetPath.empty()) return false;
    TDumpReader reader(source, format, "");
    if (!dump_opened(source, reader)) return false;
    return convert_dump(source, targetPath, reader);
}

bool THalvoraRecastThread::convert_plain_file(const std::string& source)
{
    // Plain to plain is a checked copy; for any other target kind the file is read and rewritten.
    if (targetKind_ == kConvertToPlain)
        return copy_file(source, TBackupFormat::Plain, "Raw data => Raw  data , just copy it.");
    return convert_read_file(source, TBackupFormat::Plain);
}

bool THalvoraRecastThread::convert_gzip_file(const std::string& source)
{
    if (targetKind_ == kConvertToGzip)
        return copy_file(source, TBackupFormat::Gzip, "GZ data => GZ data , just copy it.");
    return convert_read_file(source, TBackupFormat::Gzip);
}

int32_t THalvoraRecastThread::convert_write_callback(const void* data, int32_t length, void* user)
{
    auto* state = static_cast<ArchiveState*>(user);
    THalvoraRecastThread* thread = state->thread;
    // Returning 0 passes no bytes to the target. Once one write has failed, every later block is
    // refused the same way.
    if (thread->terminated() || !state->succeeded) return 0;
    try {
        const int64_t written = state->target->Write(data, length);
        if (written != length) {
            thread->post_convert_error("Failed to convert backup , read : %d , but written : %lld , error=%s", length,
                                       static_cast<long long>(written), state->target->WriteError().c_str());
            state->succeeded = false;
            return 0;
        }
    } catch (const std::exception& e) {
        thread->post_convert_error("Failed to convert backup , error=%s", e.what());
        state->succeeded = false;
        return 0;
    }
    thread->bytesDone_ += length;
    state->written += length;
    // The proof sees only bytes that reached the target, in the order they were written.
    state->proof.Feed(data, static_cast<size_t>(length));
    return length;
}

bool THalvoraRecastThread::convert_archive_file(const std::string& source, bool zip)
{
    const std::string targetPath = target_for(source, zip ? TBackupFormat::Zip : TBackupFormat::SevenZip);
    if (targetPath.empty()) return false;
    std::unique_ptr<TConvertTarget> target = create_target(source, targetPath);
    if (!target) return false;
    ArchiveState state{this, target.get()};
    // Each password line is tried in turn. When the joined text is empty, exactly one attempt with
    // an empty password is made instead.
    std::vector<std::string> candidates = passwordLines_;
    if (passwords_.empty()) candidates.assign(1, "");
    bool extracted = false;
    std::string failure;  // the last attempt's reason; empty when only the password was refused
    for (const std::string& password : candidates) {
        if (state.written > 0) {
            // A wrong password can decode into some bytes before the archive sees the damage.
            bytesDone_ -= state.written;
            state.written = 0;
            // The proof starts over as well, so it judges only the attempt that finally succeeds.
            state.proof = TDumpProof();
            target->Restart();
        }
        T7ZipIOStream stream;
        stream.OnWrite = convert_write_callback;
        stream.user = &state;
        bool openFailed = false;
        try {
            // The callback touches only this file's target, the atomic counter and the
            // posts, while this thread waits: the library's own thread may write, as the
            // 7-Zip tool does, without a hand-over here for each piece it decoded.
            // An archive that did not open with the password for a reason of its own says why.
            std::string openError;
            extracted = unzip_file_to_stream_ex(source, password, "", stream, zip, openFailed, terminated_, true,
                                                &openError);
            // Each attempt replaces `failure`, so after the loop it holds the last attempt's
            // reason only.
            failure = openError;
        } catch (const ESevenZipPasswordNeeded&) {
            failure.clear();  // as a wrong password is
        } catch (const std::exception& e) {
            failure = e.what();
        }
        // Our own refusal of a block ends the extraction with the library's error.
        if (extracted || terminated() || !state.succeeded) break;
    }
    // A refused write has already posted its own error.
    if (!state.succeeded) return false;
    if (!extracted && !terminated()) {
        const std::string name = file_part(source);
        // An empty `failure` means the last attempt was refused only for its password. A reason
        // with no bytes written is posted as an open failure; a reason after bytes were written is
        // posted as a conversion failure.
        if (failure.empty()) {
            post_convert_error("Failed to open backup : %s", name.c_str());
            // Without a password to try, the user is asked for one in the words of the
            // password box.
            if (passwords_.empty()) post_convert_info("%s", convtext::kEnterPasswords);
        } else if (state.written == 0)
            post_convert_error("Failed to open backup : %s , error=%s", name.c_str(), failure.c_str());
        else
            post_convert_error("Failed to convert backup , error=%s", failure.c_str());
        return false;
    }
    // Extraction succeeded, so proof.Finish judges the extracted text; a fault there keeps the
    // target from being finished.
    if (extracted && !terminated() && !state.proof.Finish()) {
        post_convert_error("Failed to convert backup , error=%s: %s", file_part(source).c_str(),
                           state.proof.Fault().c_str());
        return false;
    }
    // Also reached after a cancel, where finish_target returns false without closing the target.
    return finish_target(*target);
}
