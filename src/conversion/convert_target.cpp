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

// Where the kernel cannot copy between the two files, through a buffer.
int copy_through_buffer(int in, int out, const std::function<bool()>& stop)
{
    std::unique_ptr<char[]> buffer(new char[1 << 20]);
    while (!(stop && stop())) {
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
    while (!(stop && stop())) {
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

std::string convert_target_name(std::string outputFolder, const std::string& source, int32_t sourceKind,
                                int32_t targetKind)
{
    add_trailing_backslash(outputFolder);
    std::string name = file_part(source);
    const std::string ext = targetKind == kConvertToPlain ? ".sql" : ".gz";
    if (sourceKind == kConvertGzip && targetKind == kConvertToPlain &&
        lower_text(name).find(".sql.gz") != std::string::npos)
        name = change_file_ext(name, "");
    else if (sourceKind == kConvert7z || sourceKind == kConvertZip)
        name = change_file_ext(change_file_ext(name, ""), ext);
    else
        name = change_file_ext(name, ext);
    return outputFolder + name;
}

bool convert_same_file(const std::string& source, const std::string& target)
{
    struct stat a {}, b {};
    if (::stat(source.c_str(), &a) != 0 || ::stat(target.c_str(), &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int convert_copy_file(const std::string& source, const std::string& target, const std::function<bool()>& stop)
{
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    int error = copy_descriptors(in, out, stop);
    if (::close(out) != 0 && error == 0) error = errno;
    ::close(in);
    // A copy that failed is no copy; one that was stopped keeps what it has.
    if (error != 0) ::unlink(target.c_str());
    return error;
}

TConvertTarget::TConvertTarget(const std::string& path, bool gzip, std::string layerName)
    : file_(path, fmCreate), gzip_(gzip), layerName_(std::move(layerName))
{
    open_layer();
}

TConvertTarget::~TConvertTarget()
{
    if (gz_) gz_stream_close(std::exchange(gz_, nullptr));
}

void TConvertTarget::open_layer()
{
    if (!gzip_) return;
    gz_ = gz_stream_open(&file_, layerName_.c_str(), "wb");
    if (!gz_) throw EFCreateError("Cannot start the gzip stream: " + system_error_text(errno ? errno : ENOMEM));
}

int64_t TConvertTarget::Write(const void* data, int64_t count)
{
    if (!gz_) return file_.Write(data, count);
    const int n = gz_stream_write(gz_, data, static_cast<unsigned>(count));
    return n < 0 ? 0 : n;
}

void TConvertTarget::Restart()
{
    if (gz_) gz_stream_close(std::exchange(gz_, nullptr));
    file_.SetSize(0);
    file_.SetPosition(0);
    open_layer();
}

void TConvertTarget::Close()
{
    if (gz_) {
        const int rc = gz_stream_close(std::exchange(gz_, nullptr));
        if (rc != Z_OK)
            throw EWriteError(layerName_ + ": " +
                              (rc == Z_ERRNO ? system_error_text(errno) : "gzip error " + std::to_string(rc)));
    }
    file_.Close();
}
