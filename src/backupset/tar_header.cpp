/*
 * Converts between a TTarDirRec and the 512-byte ustar header. BuildTarHeader zeroes the record
 * and fills each field: octal with leading blanks, base-256 for sizes that eleven octal digits
 * cannot hold, and the checksum last. ParseTarHeader reverses this leniently: it skips leading
 * blanks, stops at the first non-octal byte, and marks ChecksumOK false on a size it rejects or a
 * checksum that does not match. WriteTarHeader sends a built record to a stream whole.
 */
#include "backupset/tar_header.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

constexpr int kTypeOffset = 156;
constexpr int kChecksumOffset = 148;
// Bytes from 345 on are left zero by BuildTarHeader; in a parsed header, anything there is not
// counted in the checksum.
constexpr int kSumEnd = 345;
constexpr int64_t kOctal11Limit = int64_t{1} << 33;  // 8 GiB: the first size eleven digits cannot hold
constexpr double kUnixEpoch = 25569.0;               // 1970-01-01 as a TDateTime

// digits octal digits, leading zeros as blanks (the last digit always stays).
void put_octal(uint8_t* field, int digits, uint64_t value)
{
    // Digits are written from the right and any higher bits are dropped; example: 0644 in 6 digits
    // gives "000644", then "   644".
    for (int i = digits - 1; i >= 0; --i) {
        field[i] = static_cast<uint8_t>('0' + (value & 7));
        value >>= 3;
    }
    // The loop stops before the last digit, so a value of 0 reads "     0", not all blanks.
    for (int i = 0; i < digits - 1 && field[i] == '0'; ++i) field[i] = ' ';
}

void put_octal8(uint8_t* field, uint64_t value)
{
    // The mask keeps 18 bits, which is what six octal digits can hold.
    put_octal(field, 6, value & 0777777);
    field[6] = ' ';
    field[7] = 0;
}

void put_octal12(uint8_t* field, uint64_t value)
{
    put_octal(field, 11, value);
    // The 12-byte field gets eleven digits and a blank, with no NUL.
    field[11] = ' ';
}

void put_text(uint8_t* field, size_t size, const std::string& text)
{
    // No terminator is written; shorter text relies on the record being zeroed first, and longer
    // text is cut at the field size.
    std::memcpy(field, text.data(), std::min(size, text.size()));
}

uint64_t get_octal(const uint8_t* field, int size)
{
    int i = 0;
    while (i < size && field[i] == ' ') ++i;
    uint64_t value = 0;
    for (; i < size && field[i] >= '0' && field[i] <= '7'; ++i) value = value << 3 | (field[i] - '0');
    return value;
}

std::string get_text(const uint8_t* field, size_t size)
{
    const char* p = reinterpret_cast<const char*>(field);
    // strnlen bounds the length because a full field has no NUL.
    return std::string(p, strnlen(p, size));
}

unsigned header_checksum(const uint8_t (&header)[kTarRecordSize])
{
    unsigned sum = 0;
    for (int i = 0; i < kSumEnd; ++i)
        sum += (i >= kChecksumOffset && i < kChecksumOffset + 8) ? unsigned(' ') : header[i];
    return sum;
}

char type_byte(TFileType type)
{
    switch (type) {
    case TFileType::ftDumpDir: return 'D';
    case TFileType::ftMultiVolume: return 'M';
    case TFileType::ftVolumeHeader: return 'V';
    // Relies on ftNormal through ftContiguous being 0 to 7, giving '0' to '7'.
    default: return static_cast<char>('0' + static_cast<int>(type));
    }
}

TFileType file_type(uint8_t c)
{
    // A NUL type byte is the old form of a regular file.
    if (c == 0) return TFileType::ftNormal;
    if (c >= '0' && c <= '7') return static_cast<TFileType>(c - '0');
    if (c == 'D') return TFileType::ftDumpDir;
    if (c == 'M') return TFileType::ftMultiVolume;
    if (c == 'V') return TFileType::ftVolumeHeader;
    // Unknown type bytes read as regular files, so FindNext still steps over their data.
    return TFileType::ftNormal;
}

}  // namespace

std::string ConvertFilename(const std::string& name)
{
    std::string result = name;
    for (char& c : result)
        if (c == '\\') c = '/';
    return result;
}

void ClearDirRec(TTarDirRec& rec) { rec = TTarDirRec{}; }

// Rounds up: 0 gives 0, 1 and 512 give 1, 513 gives 2.
int64_t Records(int64_t bytes) { return (bytes + kTarRecordSize - 1) / kTarRecordSize; }

void BuildTarHeader(const TTarDirRec& rec, uint8_t (&h)[kTarRecordSize])
{
    std::memset(h, 0, sizeof h);
    put_text(h, 100, ConvertFilename(rec.Name));
    put_octal8(h + 100, (rec.Permissions & 0777) | (rec.Mode & 07000));
    put_octal8(h + 108, static_cast<uint32_t>(rec.UID));
    put_octal8(h + 116, static_cast<uint32_t>(rec.GID));
    // A negative size is written as 0.
    const uint64_t size = rec.Size < 0 ? 0 : static_cast<uint64_t>(rec.Size);
    if (size < kOctal11Limit) {
        put_octal12(h + 124, size);
    } else {
        // Base-256 form: 0x80 as a flag, then the size big-endian in bytes 128 to 135; bytes 125
        // to 127 stay zero, as ParseTarHeader requires.
        h[124] = 0x80;
        for (int i = 0; i < 8; ++i) h[135 - i] = static_cast<uint8_t>(size >> (8 * i));
    }
    // Days since kUnixEpoch become whole seconds; example: 25570.5 gives 129600. NaN and values
    // not above 0 write 0, and large values are clamped to eleven digits.
    const double seconds = std::round((rec.DateTime - kUnixEpoch) * 86400.0);
    put_octal12(h + 136, !(seconds > 0) ? 0 : seconds >= double(kOctal11Limit) ? kOctal11Limit - 1 : uint64_t(seconds));
    h[kTypeOffset] = static_cast<uint8_t>(type_byte(rec.FileType));
    put_text(h + 157, 100, rec.LinkName);
    // The magic is padded with blanks and cut at 8 bytes, so "ustar" becomes "ustar" plus three
    // blanks.
    put_text(h + 257, 8, rec.Magic + "        ");
    put_text(h + 265, 32, rec.UserName);
    put_text(h + 297, 32, rec.GroupName);
    put_octal8(h + 329, static_cast<uint32_t>(rec.MajorDevNo));
    put_octal8(h + 337, static_cast<uint32_t>(rec.MinorDevNo));
    // Blanks go in first so header_checksum sees the same bytes a reader will; the sum then fills
    // six digits, a blank and a NUL.
    std::memset(h + kChecksumOffset, ' ', 8);
    put_octal8(h + kChecksumOffset, header_checksum(h));
}

void WriteTarHeader(TStream& stream, const TTarDirRec& rec)
{
    uint8_t header[kTarRecordSize];
    BuildTarHeader(rec, header);
    stream.WriteBuffer(header, sizeof header);
}

void ParseTarHeader(const uint8_t (&h)[kTarRecordSize], TTarDirRec& rec)
{
    // FilePos is set by the caller, so it survives the clear.
    const int64_t filePos = rec.FilePos;
    ClearDirRec(rec);
    rec.FilePos = filePos;
    rec.Name = get_text(h, 100);
    bool sizeOk = true;
    if (h[124] == 0x80) {
        uint64_t size = 0;
        // Eleven bytes are shifted into 64 bits, so the value is right only when the top three are
        // zero, which the check below demands.
        for (int i = 125; i < 136; ++i) size = size << 8 | h[i];
        sizeOk = size <= uint64_t(kMaxTarMemberSize) && (h[125] | h[126] | h[127]) == 0;
        rec.Size = sizeOk ? static_cast<int64_t>(size) : 0;
    } else if (h[124] & 0x80) {
        // Size stays 0, and ChecksumOK ends false through sizeOk.
        sizeOk = false;  // negative base-256: no member of ours
    } else {
        rec.Size = static_cast<int64_t>(get_octal(h + 124, 12));
    }
    // The inverse of the build: stored seconds over 86400 are added to the epoch day.
    rec.DateTime = kUnixEpoch + static_cast<double>(get_octal(h + 136, 12)) / 86400.0;
    const unsigned mode = static_cast<unsigned>(get_octal(h + 100, 8));
    rec.Permissions = mode & 0777;
    rec.Mode = mode & 07000;
    rec.FileType = file_type(h[kTypeOffset]);
    rec.LinkName = get_text(h + 157, 100);
    rec.UID = static_cast<int32_t>(get_octal(h + 108, 8));
    rec.GID = static_cast<int32_t>(get_octal(h + 116, 8));
    rec.UserName = get_text(h + 265, 32);
    rec.GroupName = get_text(h + 297, 32);
    std::string magic = get_text(h + 257, 8);
    while (!magic.empty() && magic.back() == ' ') magic.pop_back();
    while (!magic.empty() && magic.front() == ' ') magic.erase(0, 1);
    rec.Magic = magic;
    rec.MajorDevNo = static_cast<int32_t>(get_octal(h + 329, 8));
    rec.MinorDevNo = static_cast<int32_t>(get_octal(h + 337, 8));
    // Only the low 16 bits of the computed and stored sums are compared, and a rejected size fails
    // the check whatever the sum.
    rec.ChecksumOK = sizeOk && (header_checksum(h) & 0xFFFF) == (get_octal(h + kChecksumOffset, 8) & 0xFFFF);
}
