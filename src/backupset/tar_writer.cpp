/*
 * Writes TAR archives to an owned file or a borrowed stream. AddStream writes a header, copies the
 * source's remaining bytes and pads to a record boundary. TMyTarWriter splits that into BeginEntry
 * (header with size 0), Write, and EndEntry, which pads, seeks back, rewrites the header with the
 * counted size and returns to the end, so its stream must seek. Finalize writes one zero record
 * and closes an owned file; the destructor calls it only if it has not run.
 */
#include "backupset/tar_writer.h"

namespace {

void seek_to(TStream& stream, int64_t position)
{
    // Seek returns the new position, so any other value means the stream could not get there.
    if (stream.Seek(position, TSeekOrigin::soBeginning) != position) throw EWriteError("Stream write error");
}

}  // namespace

TTarWriter::TTarWriter(const std::string& fileName, unsigned fileMode)
    : FOwnedStream(std::make_unique<TFileStream>(fileName, fileMode)), FStream(FOwnedStream.get())
{
}

TTarWriter::TTarWriter(TStream& stream) : FStream(&stream) {}

TTarWriter::~TTarWriter()
{
    if (FFinalized) return;
    try {
        // Errors are swallowed because a destructor must not throw.
        Finalize();
    } catch (...) {
        // Callers that care call Finalize themselves.
    }
}

void TTarWriter::fill_defaults(TTarDirRec& rec, const std::string& name, TDateTime dateTime) const
{
    ClearDirRec(rec);
    rec.Name = ConvertFilename(name);
    rec.DateTime = dateTime;
    rec.Permissions = FPermissions;
    rec.FileType = TFileType::ftNormal;
    rec.UID = FUID;
    rec.GID = FGID;
    rec.UserName = FUserName;
    rec.GroupName = FGroupName;
    rec.ChecksumOK = true;
    rec.Mode = FMode;
    rec.Magic = FMagic;
}

void TTarWriter::AddStream(TStream& source, const std::string& name, TDateTime dateTime)
{
    TTarDirRec rec;
    fill_defaults(rec, name, dateTime);
    // Example: a source of 1000 bytes at position 200 gives a member of 800 bytes.
    rec.Size = source.Size() - source.Position();
    WriteTarHeader(*FStream, rec);
    // CopyFrom with count 0 would copy the whole source from its start, hence the guard.
    if (rec.Size > 0) FStream->CopyFrom(source, rec.Size);
    pad_record(rec.Size);
}

void TTarWriter::pad_record(int64_t dataSize)
{
    // Example: 800 bytes leave 288 in the last record, so 224 zero bytes follow; an exact multiple
    // of 512 adds none.
    const int64_t r = dataSize % kTarRecordSize;
    if (r == 0) return;
    const uint8_t zeros[kTarRecordSize] = {};
    FStream->WriteBuffer(zeros, kTarRecordSize - r);
}

void TTarWriter::Finalize()
{
    if (FFinalized) return;
    // Set before writing, so a Finalize that raises is not tried again by the destructor.
    FFinalized = true;
    const uint8_t record[kTarRecordSize] = {};
    // One zero record: FindNext stops at a header whose first byte is zero.
    FStream->WriteBuffer(record, sizeof record);
    if (FOwnedStream) FOwnedStream->Close();
}

void TMyTarWriter::BeginEntry(const std::string& name, TDateTime dateTime)
{
    fill_defaults(FRec, name, dateTime);
    FRec.Size = 0;
    // Kept so EndEntry can seek back and rewrite this header.
    FHeaderPos = FStream->Position();
    FBytesWritten = 0;
    WriteTarHeader(*FStream, FRec);
}

int64_t TMyTarWriter::Write(const void* buffer, int64_t count)
{
    const int64_t n = FStream->Write(buffer, count);
    // Only bytes the stream took are counted; a short count is the caller's to handle.
    if (n > 0) FBytesWritten += n;
    return n;
}

void TMyTarWriter::EndEntry()
{
    // Padding goes out first so the saved end lies after it.
    pad_record(FBytesWritten);
    const int64_t end = FStream->Position();
    seek_to(*FStream, FHeaderPos);
    FRec.Size = FBytesWritten;
    WriteTarHeader(*FStream, FRec);
    // Returning to the end lets the next entry or Finalize continue after this member.
    seek_to(*FStream, end);
}
