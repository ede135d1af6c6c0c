/*
 * Checks the settings record stream. Records are written with WriteInt, WriteString or WriteRecord
 * and found again by name without regard to case. The tests pin the exact bytes of a record and
 * cover values of the wrong length and damaged or cut records that end the reading. A header that
 * announces no name is passed over.
 */
#include "backupset/config_stream.h"

#include <gtest/gtest.h>

TEST(ConfigStream, RecordsAreByteExact)
{
    TConfigStream conf;
    conf.WriteInt("KeyLen", 256);
    conf.WriteString("Password", "ab");
    // 256 as a little-endian 32-bit value is the bytes 00 01 00 00, after type 1 and value length
    // 4.
    const std::string expected = std::string("\0\0\0\0\6\0\0\0KeyLen\1\0\0\0\4\0\0\0\0\1\0\0", 26) +
                                 std::string("\0\0\0\0\x08\0\0\0Password\1\0\0\0\2\0\0\0ab", 26);
    EXPECT_EQ(conf.ToString(), expected);
}

TEST(ConfigStream, ReadsByNameWithoutCaseAndChecksIntegerLength)
{
    TConfigStream conf;
    conf.WriteRecord("keylen", "\2\0", 2);  // a 2-byte value is not an integer
    conf.WriteInt("Compress", 1);
    conf.WriteInt("KEYLEN", -7);
    conf.WriteString("password", "d47674ac2c7e54972b55dccb0338e717");
    // The 2-byte "keylen" record is not taken as an integer, so ReadInt reaches the later "KEYLEN"
    // record; ReadString below still returns the first match.
    EXPECT_EQ(conf.ReadInt("KeyLen", 0), -7);
    EXPECT_EQ(conf.ReadInt("compress", 0), 1);
    EXPECT_EQ(conf.ReadInt("EncryptMode", 9), 9);
    EXPECT_EQ(conf.ReadString("Password", ""), "d47674ac2c7e54972b55dccb0338e717");
    EXPECT_EQ(conf.ReadString("KeyLen", "x"), std::string("\2\0", 2));
    EXPECT_EQ(conf.ReadString("Missing", "dflt"), "dflt");
}

TEST(ConfigStream, DamagedRecordsEndTheReading)
{
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"name too long", std::string("\0\0\0\0\1\0\1\0", 8)},
        {"negative length", std::string("\0\0\0\0\xff\xff\xff\xff", 8)},
        {"cut value", std::string("\0\0\0\0\1\0\0\0A\1\0\0\0\4\0\0\0\1\2", 19)},
        {"cut header", std::string("\0\0\0", 3)},
    };
    for (const auto& c : cases) {
        TConfigStream conf;
        conf.WriteBuffer(c.bytes.data(), static_cast<int64_t>(c.bytes.size()));
        conf.SetPosition(0);
        std::string name, value;
        int32_t length = 0;
        // Each damaged form fails ReadRecord, and ReadInt then falls back to its default instead
        // of reading past the damage.
        EXPECT_FALSE(conf.ReadRecord(name, value, length)) << c.what;
        EXPECT_EQ(conf.ReadInt("A", 5), 5) << c.what;
    }
    // Headers that announce no name are skipped.
    TConfigStream conf;
    // Eight bytes whose name-length word is 0: this header is skipped, and the record after it is
    // still found.
    conf.WriteBuffer("\7\0\0\0\0\0\0\0", 8);
    conf.WriteInt("A", 3);
    EXPECT_EQ(conf.ReadInt("a", 0), 3);
}
