#pragma once
// The stream base every reader and writer of the system shares. A short write is
// reported by Write's count and raised by WriteBuffer: a backup that silently lost
// bytes would be reported as written, so callers must never ignore either.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class EStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class EFCreateError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EFOpenError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EReadError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

class TStream {
public:
    virtual ~TStream() = default;

    // Bytes read; 0 at the end. I/O errors raise EReadError.
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    // Bytes taken; fewer than count means the rest could not be written.
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    // New position.
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

    virtual int64_t Size();
    virtual void SetSize(int64_t size);
    int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(int64_t position) { Seek(position, TSeekOrigin::soBeginning); }

    // Whole transfers: raise EReadError ("Stream read error") or EWriteError
    // ("Stream write error") when fewer bytes move than asked.
    void ReadBuffer(void* buffer, int64_t count);
    void WriteBuffer(const void* buffer, int64_t count);
    // Copies count bytes from source's position; count 0 copies all of source from its start.
    int64_t CopyFrom(TStream& source, int64_t count);
};

enum TFileMode : unsigned {
    fmOpenRead = 0x0000,
    fmOpenWrite = 0x0001,
    fmOpenReadWrite = 0x0002,
    fmCreate = 0xFF00,           // create or truncate, read and write
    fmCreateExclusive = 0xFE00,  // create; fail when the file exists
};

class TFileStream : public TStream {
public:
    // Raises EFCreateError or EFOpenError with the system's reason. The descriptor is close-on-exec.
    TFileStream(const std::string& fileName, unsigned mode);
    // Takes over a descriptor opened elsewhere; fileName names it in error texts.
    TFileStream(int handle, std::string fileName);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t size) override;

    // Closes now and raises EWriteError when the system reports the close failed;
    // the destructor closes quietly.
    void Close();
    const std::string& FileName() const { return fileName_; }
    int Handle() const { return fd_; }
    int LastError() const { return lastError_; }

private:
    std::string fileName_;
    int fd_ = -1;
    int lastError_ = 0;
};

class TMemoryStream : public TStream {
public:
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return static_cast<int64_t>(data_.size()); }
    void SetSize(int64_t size) override;

    void Clear();
    char* Memory() { return data_.data(); }
    const std::vector<char>& Data() const { return data_; }
    std::string ToString() const { return std::string(data_.begin(), data_.end()); }
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName);

private:
    std::vector<char> data_;
    int64_t position_ = 0;
};

// The system's text for an errno value (strerror, thread-safe).
std::string system_error_text(int error);
