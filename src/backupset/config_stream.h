#pragma once
// The settings member "backup.conf" of a backup set: typed records, each a name and a
// value with their lengths, one after another. Integers are 4 bytes little-endian.
#include "backupset/stream.h"

#include <cstdint>
#include <string>

class TConfigStream : public TMemoryStream {
public:
    void WriteRecord(const std::string& name, const void* value, int32_t length);
    void WriteInt(const std::string& name, int32_t value);
    void WriteString(const std::string& name, const std::string& value);

    // The next record from the current position; false at the end or on a damaged record.
    bool ReadRecord(std::string& name, std::string& value, int32_t& length);
    // The first record (from the start) of that name, compared without case;
    // ReadInt takes only a value of exactly 4 bytes.
    int32_t ReadInt(const std::string& name, int32_t defaultValue);
    std::string ReadString(const std::string& name, const std::string& defaultValue);
};
