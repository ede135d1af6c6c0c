/*
 * Reads a TAR archive member by member from a stream it either owns or borrows. FindNext reads the
 * 512-byte header at FNextHeader, parses it, and works out where the next header starts: the data
 * size rounded up to whole records. Data is then consumed by ReadFile, or piece by piece through
 * TMyTarArchive's ReadData, ComputePadding and SkipPadding. skip_to_next_header seeks to
 * FNextHeader however much data was left unread, so each FindNext starts at a header boundary.
 * FBytesToGo is the count of the current member's data bytes not yet read.
 */
#include "backupset/tar_archive.h"

#include <algorithm>

// FOwnedStream is declared before FStream, so it is built first and FStream can point into it.
TTarArchive::TTarArchive(const std::string& fileName, unsigned fileMode)
    : FOwnedStream(std::make_unique<TFileStream>(fileName, fileMode)), FStream(FOwnedStream.get())
{
    // Reset seeks to 0, so a borrowed stream is read from its start whatever its position was.
    Reset();
}

TTarArchive::TTarArchive(TStream& stream) : FStream(&stream) { Reset(); }

void TTarArchive::Reset()
{
    FStream->SetPosition(0);
    FBytesToGo = 0;
    FNextHeader = 0;
}

void TTarArchive::skip_to_next_header()
{
    // A seek that lands anywhere but FNextHeader raises instead of parsing bytes from the wrong
    // place; the current member's remaining data now lies behind the position, hence FBytesToGo 0.
    if (FStream->Seek(FNextHeader, TSeekOrigin::soBeginning) != FNextHeader) throw EReadError("Stream read error");
    FBytesToGo = 0;
}

bool TTarArchive::FindNext(TTarDirRec& rec)
{
    skip_to_next_header();
    rec.FilePos = FStream->Position();
    uint8_t header[kTarRecordSize];
    int64_t got = 0;
    // Read may return fewer bytes than asked, so the loop keeps reading until the record is full
    // or the stream gives nothing.
    while (got < kTarRecordSize) {
        const int64_t n = FStream->Read(header + got, kTarRecordSize - got);
        if (n <= 0) break;
        got += n;
    }
    // A short record (truncated archive) and an end record (first byte zero) both end the walk the
    // same way.
    if (got < kTarRecordSize || header[0] == 0) return false;
    ParseTarHeader(header, rec);
    switch (rec.FileType) {
    case TFileType::ftLink:
    case TFileType::ftSymbolicLink:
    case TFileType::ftDirectory:
    case TFileType::ftFifo:
    // These types carry no data even when their header gives a size, so the next header follows at
    // once.
    case TFileType::ftVolumeHeader: FBytesToGo = 0; break;
    default: FBytesToGo = rec.Size;
    }
    // Example: FilePos 0 and Size 1000 give Records 2, so the next header is at 0 + 512 + 1024 =
    // 1536.
    FNextHeader = rec.FilePos + kTarRecordSize + Records(FBytesToGo) * kTarRecordSize;
    return true;
}

void TTarArchive::ReadFile(TStream& target)
{
    // The guard matters because CopyFrom with count 0 would copy the whole archive from its start.
    if (FBytesToGo > 0) target.CopyFrom(*FStream, FBytesToGo);
    skip_to_next_header();
}

bool TMyTarArchive::ComputePadding()
{
    if (FBytesToGo <= 0) return false;
    // Example: 700 bytes to go take 2 records, so the padding is 1024 - 700 = 324 bytes.
    FPadding = Records(FBytesToGo) * kTarRecordSize - FBytesToGo;
    return true;
}

int64_t TMyTarArchive::ReadData(void* buffer, int64_t count)
{
    if (FBytesToGo <= 0 || count <= 0) return 0;
    // Capped at FBytesToGo so the read never runs into padding or the next header.
    const int64_t n = FStream->Read(buffer, std::min(count, FBytesToGo));
    // A read that gives nothing while member bytes remain means the archive was cut off inside
    // this member.
    if (n <= 0) throw EReadError("Stream read error: the archive ends inside a member");
    FBytesToGo -= n;
    return n;
}

void TMyTarArchive::SkipPadding()
{
    // Seeking to FNextHeader skips both the padding and any data the caller left unread.
    skip_to_next_header();
    FPadding = 0;
}
