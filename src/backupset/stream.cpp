/*
 * TStream builds Size, exact-count reads and writes, and copying on top of the Read, Write and
 * Seek that TFileStream and TMemoryStream supply. TFileStream wraps a descriptor and keeps the
 * errno of its last failure in lastError_. It throws on open, read, close and resize errors, while
 * Write and Seek report through their return values. TMemoryStream keeps its bytes in a vector,
 * with a position that may lie past the end.
 */
#include "backupset/stream.h"

#include "platform/fd_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

std::string system_error_text(int error)
{
    char buf[256];
    // Uses the strerror_r form that returns a text pointer, which may point into buf or to a
    // static string; either way the text is copied into the result.
    return strerror_r(error, buf, sizeof buf);
}

int64_t TStream::Size()
{
    const int64_t pos = Seek(0, TSeekOrigin::soCurrent);
    const int64_t size = Seek(0, TSeekOrigin::soEnd);
    // The position is restored, so Size can be asked mid-read: at 10 of 50 bytes it returns 50 and
    // leaves the position at 10.
    Seek(pos, TSeekOrigin::soBeginning);
    return size;
}

void TStream::SetSize(int64_t) { throw EStreamError("Stream size cannot be changed"); }

void TStream::ReadBuffer(void* buffer, int64_t count)
{
    int64_t done = 0;
    while (done < count) {
        const int64_t n = Read(static_cast<char*>(buffer) + done, count - done);
        // End of data counts as failure too, so ReadBuffer either fills all count bytes or throws.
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
    // The buffer is one byte more than count, capped at 1 MiB plus one: a 100-byte copy allocates
    // 101 bytes and reads once, while a larger one goes in buffer-sized pieces.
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
    const bool create = mode == fmCreate || mode == fmCreateExclusive;
    // The create modes are matched exactly; any other mode is chosen by its low two bits alone, so
    // higher bits do not change the access.
    const TFileOpen how = mode == fmCreateExclusive       ? TFileOpen::kCreateExclusive
                          : create                        ? TFileOpen::kCreate
                          : (mode & 3) == fmOpenWrite     ? TFileOpen::kWrite
                          : (mode & 3) == fmOpenReadWrite ? TFileOpen::kReadWrite
                                                          : TFileOpen::kRead;
    fd_ = open_file(fileName, how);
    if (fd_ < 0) {
        // errno is saved before building the text, since building it calls functions that may
        // change errno.
        lastError_ = errno;
        const std::string reason = system_error_text(lastError_);
        if (create) throw EFCreateError("Cannot create file \"" + fileName + "\". " + reason);
        throw EFOpenError("Cannot open file \"" + fileName + "\". " + reason);
    }
}

TFileStream::TFileStream(int handle, std::string fileName) : fileName_(std::move(fileName)), fd_(handle) {}

TFileStream::~TFileStream()
{
    if (fd_ >= 0) close_fd(fd_);
}

void TFileStream::Close()
{
    if (fd_ < 0) return;
    const bool closed = close_fd(fd_);
    // Cleared before the throw, so the destructor does not close the descriptor a second time.
    fd_ = -1;
    if (!closed) {
        lastError_ = errno;
        throw EWriteError("Cannot close file \"" + fileName_ + "\". " + system_error_text(lastError_));
    }
}

int64_t TFileStream::Read(void* buffer, int64_t count)
{
    const int64_t done = count > 0 ? read_fully(fd_, static_cast<char*>(buffer), static_cast<size_t>(count)) : 0;
    if (done < 0) {
        lastError_ = errno;
        throw EReadError("Stream read error: " + system_error_text(lastError_));
    }
    return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0) return 0;
    const size_t done = write_fully(fd_, static_cast<const char*>(buffer), static_cast<size_t>(count));
    // A short count is returned, not thrown; WriteBuffer turns it into EWriteError.
    if (done < static_cast<size_t>(count)) lastError_ = errno;
    return static_cast<int64_t>(done);
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    const TSeekFrom from = origin == TSeekOrigin::soBeginning ? TSeekFrom::kStart
                           : origin == TSeekOrigin::soCurrent ? TSeekFrom::kCurrent
                                                              : TSeekFrom::kEnd;
    const int64_t pos = seek_fd(fd_, offset, from);
    if (pos < 0) lastError_ = errno;
    return pos;
}

void TFileStream::SetSize(int64_t size)
{
    if (!truncate_fd(fd_, size)) {
        lastError_ = errno;
        throw EWriteError("Stream write error: " + system_error_text(lastError_));
    }
    // Truncating below the position moves the position back to the new end.
    if (Position() > size) Seek(size, TSeekOrigin::soBeginning);
}

int64_t TMemoryStream::Read(void* buffer, int64_t count)
{
    // Clamped at 0 because Seek can leave position_ past the end, where Read then returns 0.
    const int64_t available = std::max<int64_t>(0, Size() - position_);
    const int64_t n = std::min(count, available);
    if (n > 0) std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0) return 0;
    // Writing past the end grows the vector, and the gap left by a far Seek is filled with zero
    // bytes.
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
    // Opened before Clear, so a file that cannot be opened leaves the stream's content as it was.
    TFileStream file(fileName, fmOpenRead);
    Clear();
    CopyFrom(file, 0);
    position_ = 0;
}

void TMemoryStream::SaveToFile(const std::string& fileName)
{
    TFileStream file(fileName, fmCreate);
    file.WriteBuffer(data_.data(), Size());
    // Closed here so that a close error is thrown; the destructor ignores the result of close_fd.
    file.Close();
}
