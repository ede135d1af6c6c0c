#pragma once
// Reading a TAR archive member by member. Member names are only names: nothing
// here turns them into paths.
#include "backupset/stream.h"
#include "backupset/tar_header.h"

#include <memory>

class TTarArchive {
public:
    // Opens the file itself (owned) and calls Reset.
    TTarArchive(const std::string& fileName, unsigned fileMode);
    // Reads a stream the caller keeps alive.
    explicit TTarArchive(TStream& stream);
    virtual ~TTarArchive() = default;
    TTarArchive(const TTarArchive&) = delete;
    TTarArchive& operator=(const TTarArchive&) = delete;

    void Reset();
    // The next member's record; false at the end record or a short record.
    bool FindNext(TTarDirRec& rec);
    // Copies the current member's data into target and moves to the next record.
    void ReadFile(TStream& target);

protected:
    // Moves to the header after the current member, wherever its data was left.
    void skip_to_next_header();

    std::unique_ptr<TStream> FOwnedStream;
    TStream* FStream;
    int64_t FBytesToGo = 0;
    int64_t FNextHeader = 0;  // where the record after the current member starts
};

// Reads one member's data piece by piece, as the source of a stream.
class TMyTarArchive : public TTarArchive {
public:
    using TTarArchive::TTarArchive;

    // After FindNext: the zero bytes after the member's data; false when nothing is to go.
    bool ComputePadding();
    // At most count bytes of the current member; 0 when it is done. Raises EReadError
    // when the archive ends before the member's size: a cut-off backup is never whole.
    int64_t ReadData(void* buffer, int64_t count);
    void SkipPadding();

private:
    int64_t FPadding = 0;
};
