/*
 * Names conversion targets, copies files into the output folder and writes a conversion's output
 * through TConvertTarget. A target is written under a temporary name beside its final path,
 * through a gzip stream when gzip_ is set and straight to the file otherwise. Close must be the
 * last call: it ends the gzip member, closes the file, renames the temporary onto the path and
 * sets placed_, and the destructor removes the temporary whenever that did not happen. Restart
 * empties the file and reopens the layer between attempts.
 */
#include "conversion/convert_target.h"

#include <cerrno>
#include <memory>
#include <stdexcept>
#include <utility>
#include <zlib.h>

#include "backupset/gz_stream.h"
#include "conversion/conversion_thread.h"
#include "platform/data_folder.h"
#include "platform/fd_io.h"
#include "platform/file_copy.h"
#include "platform/file_names.h"
#include "platform/file_status.h"
#include "platform/temporary_file.h"
#include "platform/text_utils.h"

namespace {

// The platform's file-name extension change: the extension runs from the last "."
// of the name; a name without one gets the new extension appended.
std::string change_file_ext(const std::string& name, const std::string& ext)
{
    // Only the last extension goes: "x.sql.gz" gives "x.sql", and "dump" stays "dump" before ext
    // is added.
    const size_t dot = name.rfind('.');
    return (dot == std::string::npos ? name : name.substr(0, dot)) + ext;
}

}  // namespace

std::string convert_target_name(std::string outputFolder, const std::string& source, TBackupFormat sourceFormat,
                                int32_t targetKind)
{
    add_trailing_backslash(outputFolder);
    std::string name = file_part(source);
    const std::string ext = targetKind == kConvertToPlain ? ".sql" : ".gz";
    // For a gzip source "a.SQL.gz" to plain, the case-blind search matches and dropping ".gz"
    // gives "a.SQL"; "a.gz" falls to the last branch and gives "a.sql"; an archive "x.sql.7z" to
    // gzip loses two extensions, "x", then gets ".gz".
    if (sourceFormat == TBackupFormat::Gzip && targetKind == kConvertToPlain &&
        lower_text(name).find(".sql.gz") != std::string::npos)
        name = change_file_ext(name, "");
    else if (sourceFormat == TBackupFormat::SevenZip || sourceFormat == TBackupFormat::Zip)
        name = change_file_ext(change_file_ext(name, ""), ext);
    else
        name = change_file_ext(name, ext);
    return outputFolder + name;
}

std::vector<std::string> remove_unfinished_conversions(const std::string& outputFolder)
{
    return remove_dead_temporaries(outputFolder, {".sql", ".gz"});
}

bool convert_same_file(const std::string& source, const std::string& target) { return is_same_file(source, target); }

int convert_copy_file(const std::string& source, const std::string& target, const std::function<bool()>& stop,
                      int64_t length)
{
    const int in = open_file(source, TFileOpen::kRead);
    // Nothing exists in the output folder yet, so an unreadable source needs no cleanup.
    if (in < 0) return errno;
    // A copy that could never take the name is not made first.
    if (name_exists(target)) {
        close_fd(in);
        return EEXIST;
    }
    TTemporaryBeside temp;
    const int out = temp.Create(target);
    if (out < 0) {
        const int error = errno;
        close_fd(in);
        return error;
    }
    int error = copy_descriptor_content(in, out, stop);
    // A non-negative length cuts the copy after the whole source was copied, so the copy keeps
    // only its first length bytes.
    if (error == 0 && length >= 0 && !truncate_fd(out, length)) error = errno;
    if (!close_fd(out) && error == 0) error = errno;
    close_fd(in);
    // The no-replace move keeps a name that appeared during the copy, and any error before or here
    // removes the temporary, so only a whole copy ever carries the target's name.
    if (error == 0 && !move_file_no_replace(temp.Path(), target)) error = errno;
    if (error != 0) remove_name(temp.Path());
    return error;
}

namespace {

[[noreturn]] void raise_create_error(const std::string& path, int error)
{
    throw EFCreateError("Cannot create file \"" + path + "\". " + system_error_text(error));
}

}  // namespace

TConvertTarget::TConvertTarget(const std::string& path, bool gzip, std::string layerName)
    : path_(path), gzip_(gzip), layerName_(std::move(layerName))
{
    // A folder at the name fails now, not after the whole conversion.
    if (is_folder_name(path)) raise_create_error(path, EISDIR);
    const int fd = temp_.Create(path);
    if (fd < 0) raise_create_error(path, errno);
    // Errors speak of the target the user knows, not of the temporary name.
    file_ = std::make_unique<TFileStream>(fd, path);
    try {
        open_layer();
    } catch (...) {
        file_.reset();
        remove_name(temp_.Path());
        throw;
    }
}

TConvertTarget::~TConvertTarget()
{
    // Its result is ignored here: only Close reports a failed trailer, and without placed_ the
    // file is removed anyway.
    if (gz_) gz_stream_close(std::exchange(gz_, nullptr));
    if (placed_) return;
    file_.reset();
    remove_name(temp_.Path());
}

void TConvertTarget::open_layer()
{
    if (!gzip_) return;
    gz_ = gz_stream_open(file_.get(), layerName_.c_str(), "wb");
    if (!gz_) throw EFCreateError("Cannot start the gzip stream: " + system_error_text(errno ? errno : ENOMEM));
}

int64_t TConvertTarget::Write(const void* data, int64_t count)
{
    if (!gz_) return file_->Write(data, count);
    const int n = gz_stream_write(gz_, data, static_cast<unsigned>(count));
    // A negative result becomes 0, a short write, so the caller asks WriteError for the reason.
    return n < 0 ? 0 : n;
}

std::string TConvertTarget::WriteError()
{
    int code = Z_OK;
    // code stays Z_OK for a plain target, so its reason is the file's last error.
    const char* text = gz_ ? gz_stream_error(gz_, &code) : "";
    return code != Z_OK ? text : system_error_text(file_->LastError());
}

void TConvertTarget::Restart()
{
    // The old member's content is discarded with the file, so its close result does not matter.
    if (gz_) gz_stream_close(std::exchange(gz_, nullptr));
    file_->SetSize(0);
    file_->SetPosition(0);
    open_layer();
}

void TConvertTarget::close_layer()
{
    if (!gz_) return;
    // gz_ is cleared before the result is checked, so after a throw the destructor does not close
    // the stream a second time.
    const int rc = gz_stream_close(std::exchange(gz_, nullptr));
    if (rc != Z_OK)
        throw EWriteError(layerName_ + ": " +
                          (rc == Z_ERRNO ? system_error_text(errno) : "gzip error " + std::to_string(rc)));
}

void TConvertTarget::Close()
{
    close_layer();
    file_->Close();
    if (::rename(temp_.Path().c_str(), path_.c_str()) != 0) raise_create_error(path_, errno);
    // placed_ is set only after every step succeeded; a throw above leaves it false and the
    // destructor removes the temporary.
    placed_ = true;
    temp_.Release();
}
