#include "backupset/stream.h"

#include "platform/fd_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

std::string system_error_text(int error)
{
    char buf[256];
    return strerror_r(error, buf, sizeof buf);
}

int64_t TStream::Size()
{
    const int64_t pos = Seek(0, TSeekOrigin::soCurrent);
    const int64_t size = Seek(0, TSeekOrigin::soEnd);
    Seek(pos, TSeekOrigin::soBeginning);
    return size;
}

void TStream::SetSize(int64_t) { throw EStreamError("Stream size cannot be changed"); }

void TStream::ReadBuffer(void* buffer, int64_t count)
{
    int64_t done = 0;
    while (done < count) {
        const int64_t n = Read(static_cast<char*>(buffer) + done, count - done);
        if (n <= 0) throw EReadError("Stream read error");
        done += n;
    }
}

void TStream::WriteBuffer(const void* buffer, int64_t count)
{
    if (count > 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count)
{
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    std::vector<char> buffer(static_cast<size_t>(std::min<int64_t>(count, 1 << 20)) + 1);
    int64_t left = count;
    while (left > 0) {
        const int64_t n = std::min<int64_t>(left, static_cast<int64_t>(buffer.size()));
        source.ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        left -= n;
    }
    return count;
}

TFileStream::TFileStream(const std::string& fileName, unsigned mode) : fileName_(fileName)
{
    int flags = O_CLOEXEC;
    const bool create = mode == fmCreate || mode == fmCreateExclusive;
    if (create)
        flags |= O_RDWR | O_CREAT | (mode == fmCreateExclusive ? O_EXCL : O_TRUNC);
    else if ((mode & 3) == fmOpenWrite)
        flags |= O_WRONLY;
    else if ((mode & 3) == fmOpenReadWrite)
        flags |= O_RDWR;
    else
        flags |= O_RDONLY;
    fd_ = ::open(fileName.c_str(), flags, 0666);
    if (fd_ < 0) {
        lastError_ = errno;
        const std::string reason = system_error_text(lastError_);
        if (create) throw EFCreateError("Cannot create file \"" + fileName + "\". " + reason);
        throw EFOpenError("Cannot open file \"" + fileName + "\". " + reason);
    }
}

TFileStream::TFileStream(int handle, std::string fileName) : fileName_(std::move(fileName)), fd_(handle) {}

TFileStream::~TFileStream()
{
    if (fd_ >= 0) ::close(fd_);
}

void TFileStream::Close()
{
    if (fd_ < 0) return;
    const int rc = ::close(fd_);
    fd_ = -1;
    if (rc != 0) {
        lastError_ = errno;
        throw EWriteError("Cannot close file \"" + fileName_ + "\". " + system_error_text(lastError_));
    }
}

int64_t TFileStream::Read(void* buffer, int64_t count)
{
    int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd_, static_cast<char*>(buffer) + done, static_cast<size_t>(count - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            lastError_ = errno;
            throw EReadError("Stream read error: " + system_error_text(lastError_));
        }
        if (n == 0) break;
        done += n;
    }
    return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0) return 0;
    const size_t done = write_fully(fd_, static_cast<const char*>(buffer), static_cast<size_t>(count));
    if (done < static_cast<size_t>(count)) lastError_ = errno;
    return static_cast<int64_t>(done);
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                       : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                          : SEEK_END;
    const off_t pos = ::lseek(fd_, offset, whence);
    if (pos < 0) lastError_ = errno;
    return pos;
}

void TFileStream::SetSize(int64_t size)
{
    if (::ftruncate(fd_, size) != 0) {
        lastError_ = errno;
        throw EWriteError("Stream write error: " + system_error_text(lastError_));
    }
    if (Position() > size) Seek(size, TSeekOrigin::soBeginning);
}

int64_t TMemoryStream::Read(void* buffer, int64_t count)
{
    const int64_t available = std::max<int64_t>(0, Size() - position_);
    const int64_t n = std::min(count, available);
    if (n > 0) std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0) return 0;
    if (position_ + count > Size()) data_.resize(static_cast<size_t>(position_ + count));
    std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
    position_ += count;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    const int64_t base = origin == TSeekOrigin::soBeginning ? 0 : origin == TSeekOrigin::soCurrent ? position_ : Size();
    position_ = std::max<int64_t>(0, base + offset);
    return position_;
}

void TMemoryStream::SetSize(int64_t size)
{
    data_.resize(static_cast<size_t>(size));
    if (position_ > size) position_ = size;
}

void TMemoryStream::Clear()
{
    data_.clear();
    position_ = 0;
}

void TMemoryStream::LoadFromFile(const std::string& fileName)
{
    TFileStream file(fileName, fmOpenRead);
    Clear();
    CopyFrom(file, 0);
    position_ = 0;
}

void TMemoryStream::SaveToFile(const std::string& fileName)
{
    TFileStream file(fileName, fmCreate);
    file.WriteBuffer(data_.data(), Size());
    file.Close();
}
