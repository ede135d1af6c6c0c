#include "backupset/config_stream.h"

#include <array>
#include <strings.h>

namespace {

constexpr int32_t kNameFollows = 0;
constexpr int32_t kValueFollows = 1;
constexpr int32_t kMaxField = 65536;

std::array<unsigned char, 4> int32_bytes(int32_t value)
{
    const auto u = static_cast<uint32_t>(value);
    return {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8), static_cast<unsigned char>(u >> 16),
            static_cast<unsigned char>(u >> 24)};
}

void put_int32(TStream& stream, int32_t value) { stream.WriteBuffer(int32_bytes(value).data(), 4); }

int32_t get_int32(const unsigned char* b)
{
    return static_cast<int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24));
}

bool read_header(TStream& stream, int32_t& kind, int32_t& length)
{
    unsigned char b[8];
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

bool same_name(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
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

void TConfigStream::WriteInt(const std::string& name, int32_t value)
{
    WriteRecord(name, int32_bytes(value).data(), 4);
}

void TConfigStream::WriteString(const std::string& name, const std::string& value)
{
    WriteRecord(name, value.data(), static_cast<int32_t>(value.size()));
}

bool TConfigStream::ReadRecord(std::string& name, std::string& value, int32_t& length)
{
    int32_t kind = 0;
    int32_t size = 0;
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
    SetPosition(0);
    std::string recordName, value;
    int32_t length = 0;
    while (ReadRecord(recordName, value, length))
        if (length == 4 && same_name(recordName, name))
            return get_int32(reinterpret_cast<const unsigned char*>(value.data()));
    return defaultValue;
}

std::string TConfigStream::ReadString(const std::string& name, const std::string& defaultValue)
{
    SetPosition(0);
    std::string recordName, value;
    int32_t length = 0;
    while (ReadRecord(recordName, value, length))
        if (same_name(recordName, name)) return value;
    return defaultValue;
}
