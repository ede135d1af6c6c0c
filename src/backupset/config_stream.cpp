/*
 * Serializes named settings into a memory stream and finds them again. Each record has two parts,
 * each an 8-byte little-endian header of kind and length followed by that many bytes: kind 0
 * before the name, kind 1 before the value. Lookups rescan from position 0 and return the first
 * record whose name matches without case, so call order does not matter and a repeated name yields
 * its first value.
 */
#include "backupset/config_stream.h"

#include "backupset/byte_order.h"
#include "platform/text_utils.h"

namespace {

constexpr int32_t kNameFollows = 0;
constexpr int32_t kValueFollows = 1;
// Longest name or value a read accepts; a negative or larger length fails the record and so ends
// the scan.
constexpr int32_t kMaxField = 65536;

void put_int32(TStream& stream, int32_t value)
{
    uint8_t bytes[4];
    store_le32(bytes, static_cast<uint32_t>(value));
    stream.WriteBuffer(bytes, 4);
}

int32_t get_int32(const uint8_t* b) { return static_cast<int32_t>(load_le32(b)); }

bool read_header(TStream& stream, int32_t& kind, int32_t& length)
{
    uint8_t b[8];
    if (stream.Read(b, 8) != 8) return false;
    kind = get_int32(b);
    length = get_int32(b + 4);
    return true;
}

bool read_field(TStream& stream, int32_t length, std::string& out)
{
    if (length < 0 || length > kMaxField) return false;
    out.assign(static_cast<size_t>(length), '\0');
    return stream.Read(out.data(), length) == length;
}

}  // namespace

void TConfigStream::WriteRecord(const std::string& name, const void* value, int32_t length)
{
    put_int32(*this, kNameFollows);
    put_int32(*this, static_cast<int32_t>(name.size()));
    WriteBuffer(name.data(), static_cast<int64_t>(name.size()));
    put_int32(*this, kValueFollows);
    put_int32(*this, length);
    WriteBuffer(value, length);
}

// For example WriteInt("level", 6) writes 8 + 5 + 8 + 4 = 25 bytes, the value as 06 00 00 00.
void TConfigStream::WriteInt(const std::string& name, int32_t value)
{
    uint8_t bytes[4];
    store_le32(bytes, static_cast<uint32_t>(value));
    WriteRecord(name, bytes, 4);
}

void TConfigStream::WriteString(const std::string& name, const std::string& value)
{
    WriteRecord(name, value.data(), static_cast<int32_t>(value.size()));
}

bool TConfigStream::ReadRecord(std::string& name, std::string& value, int32_t& length)
{
    int32_t kind = 0;
    int32_t size = 0;
    // Headers are read until one of kind 0; the kind of the value header that follows is not
    // checked.
    do {
        if (!read_header(*this, kind, size)) return false;
    } while (kind != kNameFollows);
    if (!read_field(*this, size, name)) return false;
    if (!read_header(*this, kind, size)) return false;
    if (!read_field(*this, size, value)) return false;
    length = size;
    return true;
}

int32_t TConfigStream::ReadInt(const std::string& name, int32_t defaultValue)
{
    // Rewinds, since ReadRecord reads on from wherever the last scan stopped.
    SetPosition(0);
    std::string recordName, value;
    int32_t length = 0;
    // A record of that name whose value is not 4 bytes long is passed over and the search goes on.
    while (ReadRecord(recordName, value, length))
        if (length == 4 && same_text_nocase(recordName, name))
            return get_int32(reinterpret_cast<const uint8_t*>(value.data()));
    return defaultValue;
}

std::string TConfigStream::ReadString(const std::string& name, const std::string& defaultValue)
{
    SetPosition(0);
    std::string recordName, value;
    int32_t length = 0;
    while (ReadRecord(recordName, value, length))
        if (same_text_nocase(recordName, name)) return value;
    return defaultValue;
}
