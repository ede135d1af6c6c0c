#include "platform/file_copy.h"

#include <cerrno>
#include <memory>
#include <sys/sendfile.h>
#include <unistd.h>

#include "platform/fd_io.h"

namespace {

// Pieces of a copy: small enough to notice a cancel soon, large enough to cost nothing.
constexpr size_t kCopyPiece = 8 << 20;

bool stopped(const std::function<bool()>& stop) { return stop && stop(); }

// Where the kernel cannot copy between the two files, through a buffer.
int copy_through_buffer(int in, int out, const std::function<bool()>& stop)
{
    std::unique_ptr<char[]> buffer(new char[1 << 20]);
    for (;;) {
        if (stopped(stop)) return ECANCELED;
        const int64_t n = read_some(in, buffer.get(), 1 << 20);
        if (n < 0) return errno;
        if (n == 0) break;
        if (!write_all(out, buffer.get(), static_cast<size_t>(n))) return errno;
    }
    return 0;
}

}  // namespace

int copy_descriptor_content(int in, int out, const std::function<bool()>& stop)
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
