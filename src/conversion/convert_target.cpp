#include "conversion/convert_target.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <zlib.h>

#include "backupset/gz_stream.h"
#include "conversion/conversion_thread.h"
#include "platform/data_folder.h"
#include "platform/fd_io.h"
#include "platform/temporary_file.h"
#include "platform/text_utils.h"

namespace {

// The platform's file-name extension change: the extension runs from the last "."
// of the name; a name without one gets the new extension appended.
std::string change_file_ext(const std::string& name, const std::string& ext)
{
    const size_t dot = name.rfind('.');
    return (dot == std::string::npos ? name : name.substr(0, dot)) + ext;
}

// Pieces of a copy: small enough to notice a cancel soon, large enough to cost nothing.
constexpr size_t kCopyPiece = 8 << 20;

bool stopped(const std::function<bool()>& stop) { return stop && stop(); }

// Where the kernel cannot copy between the two files, through a buffer.
int copy_through_buffer(int in, int out, const std::function<bool()>& stop)
{
    std::unique_ptr<char[]> buffer(new char[1 << 20]);
    for (;;) {
        if (stopped(stop)) return ECANCELED;
        const ssize_t n = ::read(in, buffer.get(), 1 << 20);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) break;
        if (!write_all(out, buffer.get(), static_cast<size_t>(n))) return errno;
    }
    return 0;
}

int copy_descriptors(int in, int out, const std::function<bool()>& stop)
{
    bool first = true;
    for (;;) {
        if (stopped(stop)) return ECANCELED;
        const ssize_t n = ::sendfile(out, in, nullptr, kCopyPiece);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && first && (errno == EINVAL || errno == ENOSYS)) return copy_through_buffer(in, out, stop);
        if (n < 0) return errno;
        if (n == 0) break;
        first = false;
    }
    return 0;
}

}  // namespace

std::string convert_target_name(std::string outputFolder, const std::string& source, TBackupFormat sourceFormat,
                                int32_t targetKind)
{
    add_trailing_backslash(outputFolder);
    std::string name = file_part(source);
    const std::string ext = targetKind == kConvertToPlain ? ".sql" : ".gz";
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

bool convert_same_file(const std::string& source, const std::string& target)
{
    struct stat a {};
    struct stat b {};
    if (::stat(source.c_str(), &a) != 0 || ::stat(target.c_str(), &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int convert_copy_file(const std::string& source, const std::string& target, const std::function<bool()>& stop)
{
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    // A copy that could never take the name is not made first.
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0) {
        ::close(in);
        return EEXIST;
    }
    TTemporaryBeside temp;
    const int out = temp.Create(target);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    int error = copy_descriptors(in, out, stop);
    if (::close(out) != 0 && error == 0) error = errno;
    ::close(in);
    if (error == 0 && !move_file_no_replace(temp.Path(), target)) error = errno;
    if (error != 0) ::unlink(temp.Path().c_str());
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
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) raise_create_error(path, EISDIR);
    const int fd = temp_.Create(path);
    if (fd < 0) raise_create_error(path, errno);
    // Errors speak of the target the user knows, not of the temporary name.
    file_ = std::make_unique<TFileStream>(fd, path);
    try {
        open_layer();
    } catch (...) {
        file_.reset();
        ::unlink(temp_.Path().c_str());
        throw;
    }
}

TConvertTarget::~TConvertTarget()
{
    if (gz_) gz_stream_close(std::exchange(gz_, nullptr));
    if (placed_) return;
    file_.reset();
    ::unlink(temp_.Path().c_str());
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
    return n < 0 ? 0 : n;
}

std::string TConvertTarget::WriteError()
{
    int code = Z_OK;
    const char* text = gz_ ? gz_stream_error(gz_, &code) : "";
    return code != Z_OK ? text : system_error_text(file_->LastError());
}

void TConvertTarget::Restart()
{
    if (gz_) gz_stream_close(std::exchange(gz_, nullptr));
    file_->SetSize(0);
    file_->SetPosition(0);
    open_layer();
}

void TConvertTarget::close_layer()
{
    if (!gz_) return;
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
    placed_ = true;
    temp_.Release();
}
