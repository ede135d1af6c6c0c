#pragma once
// Writing a TAR archive. TMyTarWriter streams one member of unknown size: the
// header goes out with size 0 and is rewritten with the real size at the end.
// Every failed write or seek raises: a backup must never look whole when it is not.
#include "backupset/stream.h"
#include "backupset/tar_header.h"

#include <memory>

class TTarWriter {
public:
    // Creates the file itself (owned).
    TTarWriter(const std::string& fileName, unsigned fileMode);
    // Writes into a stream the caller keeps alive.
    explicit TTarWriter(TStream& stream);
    // Finalizes unless done; failures there are swallowed, so callers Finalize first.
    virtual ~TTarWriter();
    TTarWriter(const TTarWriter&) = delete;
    TTarWriter& operator=(const TTarWriter&) = delete;

    // A member of the source's bytes from its position to its end.
    void AddStream(TStream& source, const std::string& name, TDateTime dateTime);
    // Writes the end record and closes an owned file, raising when either fails.
    void Finalize();

    unsigned FPermissions = kAllPermissions;
    int32_t FUID = 0, FGID = 0;
    std::string FUserName, FGroupName;
    unsigned FMode = 0;
    std::string FMagic = "ustar";

protected:
    void fill_defaults(TTarDirRec& rec, const std::string& name, TDateTime dateTime) const;
    // Zeros up to the end of the record the member's data ends in.
    void pad_record(int64_t dataSize);

    std::unique_ptr<TFileStream> FOwnedStream;
    TStream* FStream;
    bool FFinalized = false;
};

class TMyTarWriter : public TTarWriter {
public:
    using TTarWriter::TTarWriter;

    void BeginEntry(const std::string& name, TDateTime dateTime);
    // Straight to the archive; the count the stream took.
    int64_t Write(const void* buffer, int64_t count);
    // Pads the data and rewrites the header with the size written.
    void EndEntry();

private:
    TTarDirRec FRec;
    int64_t FHeaderPos = 0;
    int64_t FBytesWritten = 0;
};
