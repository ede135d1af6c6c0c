// The queue between the dump tool's drain and the archive library: the producer
// never waits for a stalled consumer, the bytes come out as they went in, and what
// does not fit in memory passes through the spill file, deflated and enciphered.
#include "backupset/spill_buffer.h"
#include "backupset/spill_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <thread>

#include "support/test_support.h"

using namespace halvora::test;
using namespace std::chrono_literals;

namespace {

std::string pattern(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string data(size, '\0');
    for (char& c : data) c = static_cast<char>(random());
    return data;
}

std::string spillFile(const TempDir& dir)
{
    const std::string path = dir.file("dump.spill");
    std::ofstream(path).close();
    return path;
}

// Writes `data` in pieces of varying size, as the pipe gives them.
void produce(TSpillBuffer& buffer, const std::string& data, unsigned seed)
{
    std::mt19937 random(seed);
    for (size_t at = 0; at < data.size();) {
        const size_t piece = std::min<size_t>(data.size() - at, 1 + random() % 70000);
        ASSERT_TRUE(buffer.Write(data.data() + at, static_cast<int64_t>(piece))) << buffer.FailureText();
        at += piece;
    }
    buffer.Finish();
}

std::string consume(TSpillBuffer& buffer, int64_t readSize, std::chrono::microseconds pause = 0us)
{
    std::string out;
    std::vector<char> piece(static_cast<size_t>(readSize));
    for (int64_t n; (n = buffer.Read(piece.data(), readSize)) > 0;) {
        out.append(piece.data(), static_cast<size_t>(n));
        if (pause > 0us) std::this_thread::sleep_for(pause);
    }
    return out;
}

// SQL text as a dump holds it: rows that deflate well.
std::string dumpText(int rows)
{
    std::string text;
    for (int n = 1; n <= rows; ++n)
        text += "INSERT INTO `orders` VALUES (" + std::to_string(n) + ",'customer " + std::to_string(n % 977) +
                "','2024-03-" + std::to_string(10 + n % 20) + "',\"note\\n " + std::to_string(n * 7919) + "\");\n";
    return text;
}

bool holds(const std::string& haystack, const std::string& needle)
{
    return haystack.find(needle) != std::string::npos;
}

}  // namespace

TEST(SpillBuffer, TheFileHoldsNoByteInClear)
{
    const std::string data = dumpText(120000);  // about 9 MB
    std::string files[2];
    for (std::string& file : files) {
        TempDir dir;
        TSpillBuffer buffer(spillFile(dir), 1 << 20);
        produce(buffer, data, 5);
        EXPECT_TRUE(consume(buffer, 65536) == data);
        // The consumer came late: every frame still lies in the file as written.
        file = readFile(dir.file("dump.spill"));
        EXPECT_EQ(static_cast<int64_t>(file.size()), buffer.StoredBytes());
        EXPECT_GE(buffer.SpilledBytes(), static_cast<int64_t>(data.size()) - (1 << 20));
        for (const char* text : {"INSERT INTO", "customer ", "2024-03-", "VALUES ("})
            EXPECT_FALSE(holds(file, text)) << text;
    }
    // A key of each buffer's own: the same bytes spilled twice look alike nowhere.
    size_t same = 0, compared = std::min(files[0].size(), files[1].size());
    for (size_t i = 0; i < compared; ++i) same += files[0][i] == files[1][i];
    EXPECT_LT(same, compared / 100);
}

TEST(SpillFile, AFrameIsDeflatedAndEncipheredAndComesBackWhole)
{
    TempDir dir;
    TSpillFile file(spillFile(dir));
    TSpillCoder packer(file), taker(file);
    const std::string text = dumpText(3000).substr(0, TSpillBuffer::kFrameSize);
    const std::string noise = pattern(TSpillBuffer::kFrameSize, 8);
    struct Case {
        const std::string& bytes;
        bool deflate;
        bool shrinks;
    } cases[] = {{text, true, true}, {text, false, false}, {noise, true, false}};
    int64_t offset = 0;
    uint64_t position = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(position));
        TSpillFrame frame = packer.Pack(c.bytes.data(), static_cast<int64_t>(c.bytes.size()), position, c.deflate);
        frame.offset = offset;
        EXPECT_EQ(frame.deflated, c.shrinks);
        // Deflated to a fraction of its room where that helps; never grown.
        if (c.shrinks)
            EXPECT_LT(frame.stored * 4, frame.raw);
        else
            EXPECT_EQ(frame.stored, frame.raw);
        std::string error;
        ASSERT_TRUE(packer.Put(frame, error)) << error;
        const std::string stored = readFile(dir.file("dump.spill")).substr(static_cast<size_t>(offset));
        EXPECT_FALSE(holds(stored, "INSERT INTO"));
        EXPECT_FALSE(holds(stored, c.bytes.substr(1000, 16)));
        std::vector<char> back;
        ASSERT_TRUE(taker.Take(frame, back, error)) << error;
        EXPECT_TRUE(std::string(back.begin(), back.end()) == c.bytes);
        offset += frame.stored;
        position += static_cast<uint64_t>(frame.raw);
    }
}

TEST(SpillBuffer, TheProducerNeverWaitsForAStalledConsumer)
{
    TempDir dir;
    const std::string path = spillFile(dir);
    TSpillBuffer buffer(path, 1 << 20);
    const std::string data = pattern(24 << 20, 1);
    // Nobody reads until the producer is done: it must get there on its own.
    auto producer = std::async(std::launch::async, [&] { produce(buffer, data, 2); });
    ASSERT_EQ(producer.wait_for(20s), std::future_status::ready) << "the producer waited for the consumer";
    producer.get();
    EXPECT_GE(buffer.SpilledBytes(), static_cast<int64_t>(data.size()) - (1 << 20));
    EXPECT_EQ(consume(buffer, 65536), data);
}

TEST(SpillBuffer, BytesComeOutInOrderWhateverThePace)
{
    struct Case {
        int64_t memory;
        int64_t readSize;
        std::chrono::microseconds pause;  // the consumer's, between reads
    } cases[] = {
        {1 << 20, 65536, 0us},    // both at full speed: memory and file take turns
        {1 << 20, 4096, 200us},   // a slow consumer: most of it goes through the file
        {256 << 20, 65536, 0us},  // everything fits in memory: no file at all
        {1, 7, 0us},              // every byte spills, read in odd pieces
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memory);
        TempDir dir;
        TSpillBuffer buffer(spillFile(dir), c.memory);
        const std::string data = pattern(c.memory == 1 ? 300000 : 6 << 20, 3);
        std::thread producer([&] { produce(buffer, data, 4); });
        const std::string out = consume(buffer, c.readSize, c.pause);
        producer.join();
        EXPECT_EQ(out.size(), data.size());
        EXPECT_TRUE(out == data);
        if (c.memory > static_cast<int64_t>(data.size())) EXPECT_EQ(buffer.SpilledBytes(), 0);
        // Drained backlogs are written over: the file never holds more than one.
        EXPECT_LE(std::filesystem::file_size(dir.file("dump.spill")), data.size());
    }
}

TEST(SpillBuffer, AbandonStopAndFailuresEndTheWaits)
{
    TempDir dir;
    {
        // A consumer waiting on a silent producer.
        TSpillBuffer buffer(spillFile(dir), 1024);
        auto reader = std::async(std::launch::async, [&] {
            char byte;
            return buffer.Read(&byte, 1);
        });
        std::this_thread::sleep_for(50ms);
        buffer.Abandon();
        ASSERT_EQ(reader.wait_for(10s), std::future_status::ready);
        EXPECT_EQ(reader.get(), -1);
        EXPECT_FALSE(buffer.Write("x", 1));
    }
    {
        // Cancel seen by a waiting consumer.
        TSpillBuffer buffer(spillFile(dir), 1024);
        std::atomic<bool> stop{false};
        auto reader = std::async(std::launch::async, [&] {
            char byte;
            return buffer.Read(&byte, 1, [&] { return stop.load(); });
        });
        stop = true;
        ASSERT_EQ(reader.wait_for(10s), std::future_status::ready);
        EXPECT_EQ(reader.get(), -1);
    }
    {
        // A spill file that cannot be written: what is in memory is not handed out
        // as if it were all.
        TSpillBuffer buffer(dir.path(), 4);
        EXPECT_TRUE(buffer.Write("abcd", 4));
        EXPECT_FALSE(buffer.Write("efgh", 4));
        EXPECT_NE(buffer.FailureText(), "");
        char piece[8];
        EXPECT_EQ(buffer.Read(piece, 8), -1);
    }
    {
        // A full disk: the frame's write fails, and so does the consumer's read.
        TSpillBuffer buffer("/dev/full", 1024);
        const std::string data = pattern(TSpillBuffer::kFrameSize * 3, 6);
        for (size_t at = 0; at < data.size() && buffer.Write(data.data() + at, 4096); at += 4096) {
        }
        buffer.Finish();
        char piece[8];
        EXPECT_EQ(buffer.Read(piece, 8), -1);
        EXPECT_EQ(buffer.FailureText(), "Cannot write the spill file \"/dev/full\": No space left on device");
    }
}

TEST(SpillBuffer, BytesGatheredForTheFileReachTheConsumerOnAFlush)
{
    // The producer's source falls silent with part of a frame gathered: the
    // consumer gets it without waiting for more or for the end.
    TempDir dir;
    TSpillBuffer buffer(spillFile(dir), 1024);
    const std::string data = pattern(10000, 7);
    ASSERT_TRUE(buffer.Write(data.data(), static_cast<int64_t>(data.size())));
    buffer.Flush();
    std::string out(data.size(), '\0');
    auto deadline = std::chrono::steady_clock::now() + 20s;
    int64_t n = buffer.Read(out.data(), static_cast<int64_t>(out.size()),
                            [&] { return std::chrono::steady_clock::now() > deadline; });
    ASSERT_EQ(n, static_cast<int64_t>(data.size()));
    EXPECT_TRUE(out == data);
}
