/*
 * Checks TEncryptStream by running data through it both ways and against the command-line openssl
 * tool. encrypt() writes data in uneven pieces into a stream whose OnWrite hands each chunk to a
 * Sink. decrypt() feeds a member back through OnRead in small pieces and collects what Read
 * returns. openssl_ecb() enciphers the same zero-padded data with a key given in hex, so a member
 * can be compared byte for byte. The tests cover which key each code takes, 65536-byte chunks that
 * are handed over only once data goes past them, padding to the cipher's block size, the begin and
 * end events, the byte counter, and short hand-overs.
 */
#include "backupset/encrypt_stream.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using halvora::test::run;

namespace {

// The same seed always gives the same bytes. Each char is the low byte of one generator output.
std::string random_bytes(size_t size, unsigned seed = 5)
{
    std::mt19937 rng(seed);
    std::string s(size, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

// Two lower-case digits per byte, high half first. For example, the byte 0x3F becomes "3f", the
// form openssl's -K takes.
std::string hex(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (unsigned char c : bytes) {
        s += digits[c >> 4];
        s += digits[c & 15];
    }
    return s;
}

// What the owner of a writing stream sees: the sizes and bytes of each hand-over.
struct Sink {
    std::string bytes;
    // The size offered by each OnWrite call, which is not always the amount taken.
    std::vector<int32_t> handOvers;
    int32_t limit = INT32_MAX;  // bytes it takes of one hand-over
    // How many times OnEnd fired.
    int ends = 0;

    void attach(TEncryptStream& s)
    {
        // Takes at most limit bytes of each hand-over and returns how many it took. The third
        // argument is ignored.
        s.OnWrite = [this](void* b, int32_t n, int32_t) {
            handOvers.push_back(n);
            const int32_t took = std::min(n, limit);
            bytes.append(static_cast<const char*>(b), static_cast<size_t>(took));
            return took;
        };
        s.OnEnd = [this](int32_t) { ++ends; };
    }
};

std::string encrypt(int32_t mode, const std::string& password, int32_t code, const std::string& data,
                    std::vector<int32_t>* handOvers = nullptr)
{
    Sink sink;
    {
        TEncryptStream s(mode, password, code);
        sink.attach(s);
        for (size_t done = 0; done < data.size();) {
            // Piece sizes change with the offset: 1000, then 2000, then 4000 once 3000 bytes are
            // done, and so on. Pieces therefore cross chunk boundaries in varying places.
            const size_t n = std::min<size_t>(data.size() - done, 1000 + done % 30000);
            EXPECT_EQ(s.Write(data.data() + done, static_cast<int64_t>(n)), static_cast<int64_t>(n));
            done += n;
        }
    }
    EXPECT_EQ(sink.ends, 1);
    if (handOvers) *handOvers = sink.handOvers;
    return sink.bytes;
}

std::string decrypt(int32_t mode, const std::string& password, int32_t code, const std::string& member,
                    size_t piece = 7777)
{
    size_t offered = 0;
    std::string out;
    TEncryptStream s(mode, password, code);
    // Returns 0 once every byte of the member has been given, which ends the reads.
    s.OnRead = [&](void* b, int32_t n, int32_t) {
        // Deliver in small bits: the stream must still decipher whole chunks.
        const size_t give = std::min<size_t>({static_cast<size_t>(n), member.size() - offered, 5000});
        std::memcpy(b, member.data() + offered, give);
        offered += give;
        return static_cast<int32_t>(give);
    };
    std::string buf(piece, '\0');
    int64_t n;
    while ((n = s.Read(buf.data(), static_cast<int64_t>(piece))) > 0) out.append(buf.data(), static_cast<size_t>(n));
    // Seeking to the end reports how many bytes the stream has delivered.
    EXPECT_EQ(s.Seek(0, TSeekOrigin::soEnd), static_cast<int64_t>(out.size()));
    return out;
}

// -nopad because the input is already padded to the block size. ECB needs no IV.
std::string openssl_ecb(const char* cipher, const std::string& key, const std::string& padded)
{
    // Through a file: run() feeds standard input in one blocking write, which a
    // child that answers as it reads would deadlock on.
    halvora::test::TempDir dir;
    halvora::test::writeFile(dir.file("in"), padded);
    const auto r = run({"openssl", "enc", cipher, "-nopad", "-K", hex(key), "-in", dir.file("in")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

}  // namespace

TEST(EncryptStream, AesMembersEqualOpensslOfTheZeroPaddedData)
{
    // A 20-byte password, so each code shows its own key length: 16 bytes are cut off, and 24 or
    // 32 bytes are padded with zeros.
    const std::string password = "twenty-char-password";  // 20 bytes
    ASSERT_EQ(password.size(), 20u);
    // Sizes below one 65536-byte chunk, exactly one chunk, between one and two, and three chunks
    // plus 5 bytes.
    for (size_t size : {100, 65536, 100000, 65536 * 3 + 5}) {
        SCOPED_TRACE(size);
        const std::string data = random_bytes(size);
        // Zeros up to the next multiple of 16. For example, 100 bytes get 12 zeros to make 112,
        // and 65536 gets none.
        const std::string padded = data + std::string((16 - size % 16) % 16, '\0');

        // The system's code 256: AES-128 with the first 16 bytes.
        const std::string member = encrypt(TEncryptStream::emAes, password, 256, data);
        EXPECT_TRUE(member == openssl_ecb("-aes-128-ecb", password.substr(0, 16), padded));
        // Reading returns the padded data: the zeros are not removed.
        EXPECT_TRUE(decrypt(TEncryptStream::emAes, password, 256, member) == padded);

        // Code 2: all 20 bytes and 12 zeros, AES-256. Code 1: 24 bytes, AES-192.
        EXPECT_TRUE(encrypt(TEncryptStream::emAes, password, 2, data) ==
                    openssl_ecb("-aes-256-ecb", password + std::string(12, '\0'), padded));
        EXPECT_TRUE(encrypt(TEncryptStream::emAes, password, 1, data) ==
                    openssl_ecb("-aes-192-ecb", password + std::string(4, '\0'), padded));
    }
    // A long password is cut at the key length.
    const std::string data = random_bytes(64);
    // Code 256 with a 40-byte password gives the same member as code 0 with its first 16 bytes.
    EXPECT_EQ(encrypt(TEncryptStream::emAes, std::string(40, 'k'), 256, data),
              encrypt(TEncryptStream::emAes, std::string(16, 'k'), 0, data));
}

TEST(EncryptStream, ChunksAreHandedOverOnlyWhenDataGoesBeyondThem)
{
    std::vector<int32_t> handOvers;
    // 100000 bytes make a full chunk of 65536 and a rest of 34464, which is already a multiple of
    // 16 and so takes no padding.
    EXPECT_EQ(encrypt(TEncryptStream::emAes, "pw", 256, random_bytes(100000), &handOvers).size(), 100000u);
    EXPECT_EQ(handOvers, (std::vector<int32_t>{65536, 34464}));
    EXPECT_EQ(encrypt(TEncryptStream::emAes, "pw", 256, random_bytes(100), &handOvers).size(), 112u);
    EXPECT_EQ(handOvers, (std::vector<int32_t>{112}));
    // Exactly one chunk gives one hand-over, with no empty one after it.
    encrypt(TEncryptStream::emAes, "pw", 256, random_bytes(65536), &handOvers);
    EXPECT_EQ(handOvers, (std::vector<int32_t>{65536}));
    encrypt(TEncryptStream::emTea, "pw", 256, random_bytes(100), &handOvers);
    // TEA pads to 8-byte blocks, so 100 bytes become 104.
    EXPECT_EQ(handOvers, (std::vector<int32_t>{104}));
    encrypt(TEncryptStream::emAes, "pw", 256, "", &handOvers);
    EXPECT_TRUE(handOvers.empty());
}

TEST(EncryptStream, EveryModeReadsBackWhatWasWritten)
{
    // 150001 leaves a remainder of 1 by both 8 and 16, so TEA adds 7 zeros and AES adds 15.
    const std::string data = random_bytes(150001);
    for (int32_t mode :
         {TEncryptStream::emNone, TEncryptStream::emChunked, TEncryptStream::emTea, TEncryptStream::emAes}) {
        SCOPED_TRACE(mode);
        const std::string member = encrypt(mode, "Geheimnis", 256, data);
        const size_t block = mode == TEncryptStream::emAes ? 16 : mode == TEncryptStream::emTea ? 8 : 1;
        const std::string padded = data + std::string((block - data.size() % block) % block, '\0');
        EXPECT_EQ(member.size(), padded.size());
        if (mode == TEncryptStream::emNone || mode == TEncryptStream::emChunked) {
            EXPECT_TRUE(member == data);
        }
        if (mode == TEncryptStream::emTea) {
            EXPECT_TRUE(member != padded);
        }
        // Pieces of a full chunk, of 100 bytes, and of more than one chunk.
        for (size_t piece : {size_t{1} << 16, size_t{100}, size_t{70000}})
            EXPECT_TRUE(decrypt(mode, "Geheimnis", 256, member, piece) == padded) << piece;
    }
    // A wrong password still reads bytes without a fault, but not the data that was written.
    EXPECT_NE(decrypt(TEncryptStream::emAes, "wrong", 256, encrypt(TEncryptStream::emAes, "right", 256, data)),
              data + std::string(15, '\0'));
}

TEST(EncryptStream, EventsCounterAndShortHandOvers)
{
    int begins = 0;
    {
        TEncryptStream s(TEncryptStream::emAes, "pw", 256);
        // With tag 0, one OnBegin call adds 1, so begins == 1 means it fired exactly once.
        s.OnBegin = [&](int32_t tag) { begins += 1 + tag; };
        Sink sink;
        sink.attach(s);
        const std::string data = random_bytes(70000);
        EXPECT_EQ(s.Write(data.data(), 70000), 70000);
        EXPECT_EQ(s.Write(data.data(), 10), 10);
        EXPECT_EQ(begins, 1);
        // After 70010 bytes, only the first full chunk has been handed over. The other 4474 bytes
        // are held back.
        EXPECT_EQ(s.Seek(0, TSeekOrigin::soEnd), 65536);  // what was handed over
        EXPECT_EQ(s.Size(), 65536);
        s.Close();
        // Close hands over the 4474 bytes padded to 4480. The seek then reports the total handed
        // over, whatever offset was asked.
        EXPECT_EQ(s.Seek(123, TSeekOrigin::soBeginning), 65536 + 4480);
        EXPECT_EQ(sink.ends, 1);
    }

    // A hand-over the owner takes only partly ends the write with what it took.
    Sink partial;
    partial.limit = 1000;
    TEncryptStream s(TEncryptStream::emAes, "pw", 256);
    partial.attach(s);
    const std::string data = random_bytes(200000);
    // The owner takes 1000 bytes of the first chunk, so Write stops there and returns 1000.
    EXPECT_EQ(s.Write(data.data(), 200000), 1000);

    // A last chunk the owner does not take whole is an error of Close, not silence.
    Sink full;
    full.limit = 0;
    TEncryptStream last(TEncryptStream::emAes, "pw", 256);
    full.attach(last);
    // 100 bytes stay below one chunk, so nothing is handed over until Close.
    EXPECT_EQ(last.Write(data.data(), 100), 100);
    EXPECT_THROW(last.Close(), EWriteError);
    EXPECT_EQ(full.ends, 1);

    // Mode 0 without OnWrite takes nothing; a reader with SkipFlush hands nothing over.
    TEncryptStream none(TEncryptStream::emNone, "", 0);
    // In mode 0 with no OnWrite set, Write takes none of the 10 bytes.
    EXPECT_EQ(none.Write(data.data(), 10), 0);
    Sink reader;
    {
        TEncryptStream r(TEncryptStream::emAes, "pw", 256);
        reader.attach(r);
        // With SkipFlush set, destruction hands none of the held bytes over, though OnEnd still
        // fires once.
        r.SkipFlush = true;
        EXPECT_EQ(r.Write(data.data(), 10), 10);
    }
    EXPECT_TRUE(reader.handOvers.empty());
    EXPECT_EQ(reader.ends, 1);
}
