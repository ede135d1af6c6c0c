#pragma once
// One TAR member's record and its 512-byte header, byte for byte as the backup
// sets in users' folders hold it (octal fields with leading blanks, "ustar" and
// three blanks). Sizes of 8 GiB and more use the GNU base-256 form.
#include "backupset/stream.h"
#include "platform/datetime.h"

#include <cstdint>
#include <string>

enum TTarPermission : unsigned {
    tpReadByOwner = 0400,
    tpWriteByOwner = 0200,
    tpExecuteByOwner = 0100,
    tpReadByGroup = 040,
    tpWriteByGroup = 020,
    tpExecuteByGroup = 010,
    tpReadByOther = 04,
    tpWriteByOther = 02,
    tpExecuteByOther = 01,
};
enum TTarMode : unsigned { tmSetUid = 04000, tmSetGid = 02000, tmSaveText = 01000 };
constexpr unsigned kAllPermissions = 0777;

enum class TFileType {
    ftNormal,
    ftLink,
    ftSymbolicLink,
    ftCharacter,
    ftBlock,
    ftDirectory,
    ftFifo,
    ftContiguous,
    ftDumpDir,
    ftMultiVolume,
    ftVolumeHeader,
};

struct TTarDirRec {
    std::string Name;
    int64_t Size = 0;
    TDateTime DateTime = 0;
    unsigned Permissions = 0;  // TTarPermission bits
    TFileType FileType = TFileType::ftNormal;
    std::string LinkName;
    int32_t UID = 0, GID = 0;
    std::string UserName, GroupName;
    bool ChecksumOK = false;
    unsigned Mode = 0;  // TTarMode bits
    std::string Magic;
    int32_t MajorDevNo = 0, MinorDevNo = 0;
    int64_t FilePos = 0;
};

constexpr int kTarRecordSize = 512;
// The largest member size a header may give: far beyond any dump, and small
// enough that positions and record counts derived from it cannot overflow.
constexpr int64_t kMaxTarMemberSize = int64_t{1} << 60;

std::string ConvertFilename(const std::string& name);  // "\" to "/"
void ClearDirRec(TTarDirRec& rec);
int64_t Records(int64_t bytes);  // 512-byte records, rounded up

void BuildTarHeader(const TTarDirRec& rec, uint8_t (&header)[kTarRecordSize]);
// Raises EWriteError when the stream does not take all 512 bytes.
void WriteTarHeader(TStream& stream, const TTarDirRec& rec);
// Fills every field but FilePos from a header record; a size above
// kMaxTarMemberSize reads as a damaged header (ChecksumOK false, Size 0).
void ParseTarHeader(const uint8_t (&header)[kTarRecordSize], TTarDirRec& rec);
