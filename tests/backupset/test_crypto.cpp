/*
 * Tests the cryptographic pieces and the stored mail password. AES is checked against FIPS-197
 * vectors, along with key sizes, zero padding and partial blocks. TEA is checked against a
 * published vector with little-endian words. MD5 is checked against the RFC 1321 suite, both whole
 * and fed in pieces. The mail password tests cover encoding into eight numbers with a 32-byte key
 * file kept beside them, and refusal when the key is missing, foreign or damaged or the text is
 * malformed. They also check that concurrent first use makes exactly one key.
 */
#include "backupset/aes.h"
#include "backupset/mail_password.h"
#include "backupset/md5.h"
#include "backupset/tea.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using halvora::test::TempDir;

namespace {

// Takes two hex digits per byte; a trailing odd digit is dropped.
std::vector<uint8_t> unhex(const std::string& hex)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Lowercase hex, two digits per byte, matching the digests below.
std::string tohex(const uint8_t* p, size_t n)
{
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

}  // namespace

TEST(Aes, Fips197KnownAnswers)
{
    struct Case {
        int bits;
        const char* key;
        const char* cipher;
    } cases[] = {
        {128, "000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {192, "000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {256, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "8ea2b7ca516745bfeafc49904b496089"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        aes_context ctx;
        ASSERT_EQ(aes_set_key(ctx, unhex(c.key).data(), c.bits), 0);
        // The round count follows bits/32 + 6: 128 bits give 10, 192 give 12 and 256 give 14.
        EXPECT_EQ(ctx.rounds, c.bits / 32 + 6);
        std::vector<uint8_t> block = unhex("00112233445566778899aabbccddeeff");
        // Two copies: ECB enciphers each block alone, so both come out the same.
        block.insert(block.end(), block.begin(), block.end());
        // Encryption works in place: the same buffer is given as input and output.
        EXPECT_EQ(aes_encrypt_buffer(ctx, block.data(), 32, block.data()), 32);
        EXPECT_EQ(tohex(block.data(), 32), std::string(c.cipher) + c.cipher);
        EXPECT_EQ(aes_decrypt_buffer(ctx, block.data(), 32, block.data()), 32);
        EXPECT_EQ(tohex(block.data(), 16), "00112233445566778899aabbccddeeff");
    }
}

TEST(Aes, KeySizesPaddingAndPartialBlocks)
{
    aes_context ctx;
    const uint8_t key[32] = {1, 2, 3};
    // A 160-bit key is rejected with 1 and leaves the round count at 0.
    EXPECT_EQ(aes_set_key(ctx, key, 160), 1);
    EXPECT_EQ(ctx.rounds, 0);
    ASSERT_EQ(aes_set_key(ctx, key, 128), 0);

    uint8_t in[32], out[32];
    std::memset(in, 0xAA, sizeof in);
    for (int i = 0; i < 17; ++i) in[i] = static_cast<uint8_t>(i + 1);
    // 17 bytes round up to 32. The call zero-fills the tail of the input buffer itself, so the
    // caller's buffer must have room up to the next multiple of 16.
    EXPECT_EQ(aes_encrypt_buffer(ctx, in, 17, out), 32);
    for (int i = 17; i < 32; ++i) EXPECT_EQ(in[i], 0) << i;  // the input itself is padded
    uint8_t back[32];
    EXPECT_EQ(aes_decrypt_buffer(ctx, out, 32, back), 32);
    EXPECT_EQ(0, std::memcmp(back, in, 32));

    uint8_t twenty[20];
    std::memcpy(twenty, out, 20);
    // 20 bytes hold one whole block; that block is deciphered and the count returned is still 20.
    EXPECT_EQ(aes_decrypt_buffer(ctx, twenty, 20, twenty), 20);
    EXPECT_EQ(0, std::memcmp(twenty, in, 16));
    EXPECT_EQ(0, std::memcmp(twenty + 16, out + 16, 4));  // the partial block stays as it was
}

TEST(Tea, PublishedVectorsWithLittleEndianWords)
{
    struct Case {
        uint32_t key[4];
        uint32_t plain[2];
        uint32_t cipher[2];
    } cases[] = {
        {{0, 0, 0, 0}, {0, 0}, {0x41ea3a0a, 0x94baa940}},
    };
    for (const Case& c : cases) {
        uint8_t block[8];
        // Each 32-bit word is laid out as four little-endian bytes, the order the cipher reads.
        for (int w = 0; w < 2; ++w)
            for (int b = 0; b < 4; ++b) block[4 * w + b] = static_cast<uint8_t>(c.plain[w] >> (8 * b));
        EXPECT_EQ(tea_encrypt_buffer(block, 8, c.key), 8);
        uint8_t expected[8];
        for (int w = 0; w < 2; ++w)
            for (int b = 0; b < 4; ++b) expected[4 * w + b] = static_cast<uint8_t>(c.cipher[w] >> (8 * b));
        EXPECT_EQ(tohex(block, 8), tohex(expected, 8));
        EXPECT_EQ(tea_decrypt_buffer(block, 8, c.key), 8);
        for (int b = 0; b < 4; ++b) EXPECT_EQ(block[b], static_cast<uint8_t>(c.plain[0] >> (8 * b)));
    }
}

TEST(Tea, PaddingAndEmptyBuffer)
{
    const uint32_t key[4] = {1, 2, 3, 4};
    uint8_t data[16];
    std::memset(data, 0x55, sizeof data);
    // A zero length touches nothing and returns 0.
    EXPECT_EQ(tea_encrypt_buffer(data, 0, key), 0);
    for (uint8_t b : data) EXPECT_EQ(b, 0x55);
    // TEA works in 8-byte blocks, so 9 bytes become 16; after deciphering, bytes 9 to 15 show the
    // zero padding.
    EXPECT_EQ(tea_encrypt_buffer(data, 9, key), 16);
    EXPECT_EQ(tea_decrypt_buffer(data, 16, key), 16);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(data[i], 0x55);
    for (int i = 9; i < 16; ++i) EXPECT_EQ(data[i], 0);
}

TEST(Md5, Rfc1321Suite)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [input, digest] : cases) {
        EXPECT_EQ(password_digest(input), digest) << input;
        char text[33];
        // md5_hex writes 32 hex digits and a NUL into `text` and returns that same pointer.
        EXPECT_EQ(md5_hex(text, input.data(), input.size()), text);
        EXPECT_EQ(std::string(text), digest);
        // The same digest fed in pieces.
        md5_context ctx;
        uint8_t raw[16];
        md5_init(ctx);
        // Feeding one byte at a time must give the same digest as a whole-buffer call.
        for (char c : input) md5_update(ctx, &c, 1);
        md5_final(ctx, raw);
        EXPECT_EQ(tohex(raw, 16), digest);
    }
}

TEST(MailPassword, RoundTripsAndKeyFile)
{
    TempDir dir;
    for (size_t length : {0, 1, 31, 32}) {
        std::string password;
        // Passwords built from quotes, a backslash, a dollar sign, a space and non-ASCII bytes, so
        // the encoding cannot rely on plain text.
        for (size_t i = 0; i < length; ++i) password += static_cast<char>("aZ9 \"\\$'\xC3\xA9"[i % 10]);
        const std::string stored = encode_password(password, dir.path());
        if (length == 0) {
            EXPECT_EQ(stored, "");
        } else {
            // Seven spaces mean eight numbers, whatever the password length from 1 to 32.
            EXPECT_EQ(std::count(stored.begin(), stored.end(), ' '), 7) << stored;
        }
        EXPECT_EQ(decode_password(stored, dir.path()), password) << length;
    }
    // Cut short it would no longer log in: refused instead.
    for (size_t length : {33, 40})
        EXPECT_THROW(encode_password(std::string(length, 'x'), dir.path()), std::length_error);

    struct stat st;
    ASSERT_EQ(stat(dir.file(kMailKeyFileName).c_str(), &st), 0);
    // The key file is made on first use with mode 0660 and exactly 32 bytes.
    EXPECT_EQ(st.st_mode & 07777, 0660u);
    EXPECT_EQ(st.st_size, 32);

    // Another folder has no key: a stored text does not decode there, and reading
    // it makes none.
    TempDir other;
    const std::string stored = encode_password("secret", dir.path());
    EXPECT_THROW(decode_password(stored, other.path()), EMailKeyError);
    // Decoding in a folder without a key throws and makes no key file there.
    EXPECT_FALSE(halvora::test::fileExists(other.file(kMailKeyFileName)));
}

// A stored password is read with the key it was made with, or not at all: never
// as other bytes that a mail server would be sent. The message says what to do.
TEST(MailPassword, AMissingForeignOrDamagedKeyAsksForThePasswordAgain)
{
    TempDir dir;
    const std::string key_file = dir.file(kMailKeyFileName);
    // A refused decode must throw EMailKeyError whose message asks for the password again and
    // names the key file's path; any returned text fails the test.
    const auto expect_asked_again = [&](const std::string& stored, const std::string& what) {
        try {
            const std::string decoded = decode_password(stored, dir.path());
            ADD_FAILURE() << what << ": decoded to " << decoded.size() << " bytes";
        } catch (const EMailKeyError& e) {
            EXPECT_NE(std::string(e.what()).find("enter the mail password again"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(key_file), std::string::npos) << e.what();
        }
    };
    const std::vector<std::string> passwords = {"p", "fifteen bytes!!", "sixteen bytes!!!", "mail-pass-of-twenty-four",
                                                std::string(31, 'x')};
    // A known key is put in place first, so every stored text below is made with it.
    halvora::test::writeFile(key_file, std::string(32, '\x11'));
    std::vector<std::string> stored;
    for (const auto& password : passwords) stored.push_back(encode_password(password, dir.path()));

    ASSERT_EQ(::unlink(key_file.c_str()), 0);
    for (const auto& text : stored) expect_asked_again(text, "missing key");
    EXPECT_FALSE(halvora::test::fileExists(key_file)) << "no new key in place of the lost one";
    // An empty or non-numeric text decodes to an empty password without needing a key.
    EXPECT_EQ(decode_password("", dir.path()), "");
    EXPECT_EQ(decode_password("not numbers", dir.path()), "");
    EXPECT_FALSE(halvora::test::fileExists(key_file));

    // Another machine's key, as when the catalogue moved without its key file.
    halvora::test::writeFile(key_file, std::string(32, '\x22'));
    for (size_t i = 0; i < stored.size(); ++i) expect_asked_again(stored[i], passwords[i]);

    // A damaged key file, cut short or emptied.
    for (const std::string& damaged : {std::string(31, '\x11'), std::string()}) {
        halvora::test::writeFile(key_file, damaged);
        expect_asked_again(stored[0], "a key of " + std::to_string(damaged.size()) + " bytes");
    }
    // A folder in its place.
    ASSERT_EQ(::unlink(key_file.c_str()), 0);
    ASSERT_EQ(::mkdir(key_file.c_str(), 0700), 0);
    expect_asked_again(stored[0], "a folder");
    ASSERT_EQ(::rmdir(key_file.c_str()), 0);

    // With its own key back, every one reads as it was typed.
    halvora::test::writeFile(key_file, std::string(32, '\x11'));
    // The original key reads every stored text back exactly, lengths from 1 to 31 bytes included.
    for (size_t i = 0; i < stored.size(); ++i) EXPECT_EQ(decode_password(stored[i], dir.path()), passwords[i]);
}

TEST(MailPassword, KeyLivesInTheDataFolder)
{
    halvora::test::ScopedDataFolder data;
    // The overloads without a folder use the data folder, where the key file is made.
    EXPECT_EQ(encode_password(""), "");
    const std::string stored = encode_password("agent and manager");
    EXPECT_EQ(decode_password(stored), "agent and manager");
    EXPECT_TRUE(halvora::test::fileExists(data.dataFolder() + kMailKeyFileName));
    EXPECT_EQ(decode_password(stored, data.dataFolder()), "agent and manager");
}

TEST(MailPassword, OnlyEightUnsignedNumbersDecode)
{
    TempDir dir;
    // Longer than one block, so the sixth and seventh numbers carry password bytes.
    const std::string password = "mail-pass-of-twenty-four";
    const std::string stored = encode_password(password, dir.path());
    ASSERT_EQ(decode_password(stored, dir.path()), password);
    // Leading spaces and trailing whitespace around the eight numbers are accepted.
    EXPECT_EQ(decode_password("  " + stored + " \n", dir.path()), password);

    std::vector<std::string> numbers;
    for (size_t start = 0, end; start < stored.size(); start = end + 1) {
        end = stored.find(' ', start);
        if (end == std::string::npos) end = stored.size();
        numbers.push_back(stored.substr(start, end - start));
    }
    ASSERT_EQ(numbers.size(), 8u);
    auto join = [](const std::vector<std::string>& v) {
        std::string s;
        for (const auto& n : v) s += (s.empty() ? "" : " ") + n;
        return s;
    };
    auto with = [&](int index, const std::string& value) {
        auto v = numbers;
        v[index] = value;
        return join(v);
    };
    // Each malformed text decodes to an empty password instead of throwing: a wrong count, a sign,
    // a value of 2^32 or larger, trailing letters, or commas.
    const std::vector<std::string> rejected = {
        join({numbers.begin(), numbers.begin() + 7}),  // seven numbers
        join(numbers) + " 5",                          // nine
        with(2, "+" + numbers[2]),
        with(2, "-1"),
        with(3, "4294967296"),  // 2^32
        with(3, "99999999999999999999999"),
        with(4, "12a"),
        with(0, "x"),
        join(numbers) + " junk",
        "1,2,3,4,5,6,7,8",
    };
    for (const auto& text : rejected) EXPECT_EQ(decode_password(text, dir.path()), "") << text;
    // Eight numbers that were not made from the password: refused, or other bytes.
    const auto never_the_password = [&](const std::string& text) {
        try {
            return decode_password(text, dir.path()) != password;
        } catch (const EMailKeyError&) {
            return true;
        }
    };
    // 4294967295 is the largest value that parses, so the text gets past the parser but must not
    // yield the password.
    EXPECT_TRUE(never_the_password(with(3, "4294967295")));

    auto swapped = numbers;
    // Swapping the sixth and seventh numbers, which carry password bytes, must not yield the same
    // password.
    std::swap(swapped[5], swapped[6]);
    EXPECT_TRUE(never_the_password(join(swapped)));
}

TEST(MailPassword, KeyIsMadeOnceUnderConcurrentFirstUse)
{
    TempDir dir;
    std::vector<std::array<uint8_t, 32>> keys(8);
    std::vector<std::thread> threads;
    // Eight threads load the key at the same time from a folder that has none; all of them must
    // get the same 32 bytes.
    for (auto& key : keys) threads.emplace_back([&key, &dir] { key = load_mail_key(dir.path()); });
    for (auto& t : threads) t.join();
    for (const auto& key : keys) EXPECT_EQ(key, keys[0]);
    // A trailing slash on the folder finds the same key file.
    EXPECT_EQ(load_mail_key(dir.path() + "/"), keys[0]);

    TempDir damaged;
    halvora::test::writeFile(damaged.file(kMailKeyFileName), "short");
    // A 5-byte key file is refused both when loading and when encoding, not replaced.
    EXPECT_THROW(load_mail_key(damaged.path()), EMailKeyError);
    EXPECT_THROW(encode_password("x", damaged.path()), EMailKeyError);
    // A folder that does not exist raises the same error instead of creating a key.
    EXPECT_THROW(load_mail_key(damaged.file("missing-folder")), EMailKeyError);
}
