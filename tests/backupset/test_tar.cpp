/*
 * Tests writing and reading tar archives: TMyTarWriter writes headers, data padded to 512-byte
 * records and an end record, and TTarArchive and TMyTarArchive list members and read their data
 * back. Results are also checked against GNU tar and Python's tarfile, run as outside programs.
 * SparseStream keeps only nonzero 512-byte blocks, so members of several GiB are written and read
 * in memory. Failure cases cover write errors, a stream that cannot seek back for the header
 * rewrite, a source shorter than it claims, truncation, damaged headers and sizes too large to
 * trust.
 */
#include "backupset/tar_archive.h"
#include "backupset/tar_writer.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <unistd.h>

using halvora::test::run;
using halvora::test::TempDir;

namespace {

// A function, not a global: the date functions' own constants may not be set up yet
// while globals of this file are.
TDateTime when() { return EncodeDate(2020, 4, 4) + EncodeTime(10, 20, 30); }

// Letters a to z repeating, so a misplaced byte shows as the wrong letter.
std::string pattern(size_t size)
{
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + i % 26);
    return s;
}

// Keeps only the bytes that are not zero, so members of many GiB cost no memory.
class SparseStream : public TStream {
public:
    // Writes from this buffer are known to be zero and are not looked at.
    static const std::string& zeros()
    {
        static const std::string z(1 << 20, '\0');
        return z;
    }

    // Returns zeros except where a stored block overlaps [pos_, pos_+n); a block at key k covers k
    // to k+511, so the search starts at pos_-511. With pos_ 1000 it starts at 489, finding the
    // block at 512 but not the one at 0.
    int64_t Read(void* buffer, int64_t count) override
    {
        const int64_t n = std::max<int64_t>(0, std::min(count, size_ - pos_));
        std::memset(buffer, 0, static_cast<size_t>(n));
        for (auto it = blocks_.lower_bound(pos_ - 511); it != blocks_.end() && it->first < pos_ + n; ++it)
            for (int64_t i = 0; i < 512; ++i) {
                const int64_t at = it->first + i;
                if (at >= pos_ && at < pos_ + n) static_cast<char*>(buffer)[at - pos_] = it->second[i];
            }
        pos_ += n;
        return n;
    }
    // Only writes from the shared zero buffer over a range no stored block touches take the fast
    // path of moving the position; other writes go byte by byte, nonzero bytes creating or filling
    // blocks and zero bytes clearing bytes of existing blocks.
    int64_t Write(const void* buffer, int64_t count) override
    {
        const char* p = static_cast<const char*>(buffer);
        // Equal bounds mean no block key lies in [pos_-511, pos_+count), so the range already
        // reads as zeros.
        if (p == zeros().data() && blocks_.lower_bound(pos_ - 511) == blocks_.lower_bound(pos_ + count)) {
            pos_ += count;
            size_ = std::max(size_, pos_);
            return count;
        }
        for (int64_t i = 0; i < count; ++i)
            if (p[i]) {
                std::string& block = blocks_[(pos_ + i) / 512 * 512];
                block.resize(512);
                block[(pos_ + i) % 512] = p[i];
            } else if (auto it = blocks_.find((pos_ + i) / 512 * 512); it != blocks_.end()) {
                it->second[(pos_ + i) % 512] = 0;
            }
        pos_ += count;
        size_ = std::max(size_, pos_);
        return count;
    }
    // No bound check: past the end, Read clamps n to zero.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override
    {
        pos_ = (origin == TSeekOrigin::soBeginning ? 0 : origin == TSeekOrigin::soCurrent ? pos_ : size_) + offset;
        return pos_;
    }

private:
    std::map<int64_t, std::string> blocks_;
    int64_t pos_ = 0, size_ = 0;
};

std::string header_at(const std::string& archive, size_t pos) { return archive.substr(pos, 512); }

}  // namespace

// Checks the header at the ustar offsets: name 0, mode 100, uid 108, gid 116, size 124, time 136,
// checksum 148, type flag 156, magic 257. The backslash in the name comes out as a slash.
TEST(Tar, HeaderBytesAsTheSetsHoldThem)
{
    TMemoryStream out;
    {
        TMyTarWriter writer(out);
        writer.BeginEntry("folder\\backup.conf", when());
        writer.Write("abc", 3);
        writer.EndEntry();
        writer.Finalize();
    }
    const std::string a = out.ToString();
    // One header, one data record for the 3 bytes, and one zero end record.
    ASSERT_EQ(a.size(), 512u * 3);
    const std::string h = header_at(a, 0);
    EXPECT_EQ(h.substr(0, 18), std::string("folder/backup.conf"));
    // Mode 777 octal is 511, the value Python prints for members below.
    EXPECT_EQ(h.substr(100, 8), std::string("   777 \0", 8));
    EXPECT_EQ(h.substr(108, 8), std::string("     0 \0", 8));
    EXPECT_EQ(h.substr(116, 8), std::string("     0 \0", 8));
    EXPECT_EQ(h.substr(124, 12), std::string("          3 "));
    // The time field must hold these seconds as eleven octal digits and a space.
    const auto seconds = static_cast<long long>(std::llround((when() - 25569.0) * 86400));
    char octal[16];
    std::snprintf(octal, sizeof octal, "%11llo ", seconds);
    EXPECT_EQ(h.substr(136, 12), octal);
    EXPECT_EQ(h[156], '0');
    EXPECT_EQ(h.substr(257, 8), "ustar   ");
    // Bytes 329 to 344 are the device numbers; from 345, the prefix and the record's tail, 167
    // bytes, stay zero.
    EXPECT_EQ(h.substr(329, 16), std::string("     0 \0     0 \0", 16));
    EXPECT_EQ(h.substr(345), std::string(167, '\0'));
    unsigned sum = 0;
    // The checksum sums all 512 unsigned bytes with its own eight counted as spaces, written as
    // six octal digits, a space and a NUL.
    for (int i = 0; i < 512; ++i) sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(h[i]);
    std::snprintf(octal, sizeof octal, "%6o ", sum);
    EXPECT_EQ(h.substr(148, 8), std::string(octal) + '\0');
    EXPECT_EQ(a.substr(512, 3), "abc");
    // 509 padding zeros finish the data record, then comes the 512-byte end record.
    EXPECT_EQ(a.substr(515), std::string(512 + 509, '\0'));

    out.SetPosition(0);
    TTarArchive reader(out);
    TTarDirRec rec;
    ASSERT_TRUE(reader.FindNext(rec));
    EXPECT_EQ(rec.Name, "folder/backup.conf");
    EXPECT_EQ(rec.Size, 3);
    EXPECT_TRUE(rec.ChecksumOK);
    EXPECT_EQ(rec.Permissions, kAllPermissions);
    EXPECT_EQ(rec.Magic, "ustar");
    EXPECT_EQ(rec.FileType, TFileType::ftNormal);
    EXPECT_EQ(rec.FilePos, 0);
    EXPECT_NEAR(rec.DateTime, when(), 1.0 / 86400);
    EXPECT_FALSE(reader.FindNext(rec));
}

TEST(Tar, TarAndPythonListWhatWeWrite)
{
    TempDir dir;
    const std::string path = dir.file("set.bak");
    const std::string conf = pattern(1000), dump = pattern(1024);
    {
        TMyTarWriter writer(path, fmCreateExclusive);
        TMemoryStream settings;
        settings.WriteBuffer(conf.data(), 1000);
        settings.SetPosition(0);
        writer.AddStream(settings, "backup.conf", when());
        writer.BeginEntry("[db01]_[shop]_[2020-04-04-10-20-30].sql", when());
        for (size_t i = 0; i < dump.size(); i += 100)
            writer.Write(dump.data() + i, std::min<size_t>(100, dump.size() - i));
        writer.EndEntry();
        writer.Finalize();
    }
    // 1,000 bytes: three records with 24 zeros; 1,024: exactly three; then the end record.
    const std::string a = halvora::test::readFile(path);
    EXPECT_EQ(a.size(), 512u * 7);
    EXPECT_EQ(a.substr(512 + 1000, 24), std::string(24, '\0'));

    // GNU tar must list both members with size and time and extract the first unchanged.
    auto t = run({"tar", "tvf", path});
    ASSERT_EQ(t.exitCode, 0) << t.err;
    EXPECT_NE(t.out.find("1000 2020-04-04 10:20 backup.conf"), std::string::npos) << t.out;
    EXPECT_NE(t.out.find("1024 2020-04-04 10:20 [db01]_[shop]_[2020-04-04-10-20-30].sql"), std::string::npos) << t.out;
    t = run({"tar", "xOf", path, "backup.conf"});
    EXPECT_EQ(t.out, conf);

    const auto py = run({"/usr/bin/python3", "-c",
                         "import tarfile,sys\n"
                         "for m in tarfile.open(sys.argv[1]): print(m.name, m.size, m.mode, m.isfile())",
                         path});
    ASSERT_EQ(py.exitCode, 0) << py.err;
    EXPECT_EQ(py.out, "backup.conf 1000 511 True\n[db01]_[shop]_[2020-04-04-10-20-30].sql 1024 511 True\n");

    TMyTarArchive reader(path, fmOpenRead);
    TTarDirRec rec;
    ASSERT_TRUE(reader.FindNext(rec));
    TMemoryStream copy;
    reader.ReadFile(copy);
    EXPECT_EQ(copy.ToString(), conf);
    ASSERT_TRUE(reader.FindNext(rec));
    // The second header follows the first member's header and two data records.
    EXPECT_EQ(rec.FilePos, 512 * 3);
    ASSERT_TRUE(reader.ComputePadding());
    std::string got(2000, '\0');
    EXPECT_EQ(reader.ReadData(got.data(), 100), 100);  // left mid-member: the next header is still found
    EXPECT_FALSE(reader.FindNext(rec));
    reader.Reset();
    ASSERT_TRUE(reader.FindNext(rec));
    ASSERT_TRUE(reader.FindNext(rec));
    ASSERT_TRUE(reader.ComputePadding());
    EXPECT_EQ(reader.ReadData(got.data(), 2000), 1024);
    // Once the member's 1024 bytes are out, ReadData returns 0 rather than reading into the
    // padding.
    EXPECT_EQ(reader.ReadData(got.data(), 2000), 0);
    EXPECT_EQ(got.substr(0, 1024), dump);
    reader.SkipPadding();
    EXPECT_FALSE(reader.FindNext(rec));
}

// BeginEntry writes the header before the size is known and EndEntry writes it again; only the
// size field, bytes 124 to 135, and the checksum, 148 to 155, may change.
TEST(Tar, RewrittenHeaderDiffersOnlyInSizeAndChecksum)
{
    TMemoryStream out;
    TMyTarWriter writer(out);
    writer.BeginEntry("dump.sql", when());
    const std::string before = out.ToString();
    const std::string data = pattern(70000);
    EXPECT_EQ(writer.Write(data.data(), 70000), 70000);
    writer.EndEntry();
    const std::string after = header_at(out.ToString(), 0);
    ASSERT_EQ(before.size(), 512u);
    for (int i = 0; i < 512; ++i)
        if (!(i >= 124 && i < 136) && !(i >= 148 && i < 156)) {
            EXPECT_EQ(before[i], after[i]) << i;
        }
    // 70000 is 210560 in octal; it fills 137 records, the last holding 368 bytes.
    EXPECT_EQ(after.substr(124, 12), "     210560 ");
    EXPECT_NE(before.substr(148, 8), after.substr(148, 8));
    EXPECT_EQ(out.Size(), 512 + 137 * 512);
    // After the rewrite the writer is back at the end of the stream.
    EXPECT_EQ(out.Position(), out.Size());
}

TEST(Tar, NamesDamageAndTheEndRecord)
{
    TMemoryStream out;
    TMyTarWriter writer(out);
    const std::string longName(100, 'n');
    // A 100-character name fills the name field with no terminator; a 120-character one is cut to
    // 100.
    for (const std::string& name : {longName, std::string(120, 'm'), std::string("second")}) {
        writer.BeginEntry(name, when());
        writer.Write("x", 1);
        writer.EndEntry();
    }
    writer.Finalize();
    std::string a = out.ToString();
    // Records 0 to 3 hold the first two members, so 512*4 is the third header, and byte 140 lies
    // in its time field.
    a[512 * 4 + 140] ^= 1;       // damage the time field of "second"
    a += std::string(512, 'z');  // data after the end record is not a member

    TMemoryStream in;
    in.WriteBuffer(a.data(), static_cast<int64_t>(a.size()));
    TTarArchive reader(in);
    TTarDirRec rec;
    ASSERT_TRUE(reader.FindNext(rec));
    EXPECT_EQ(rec.Name, longName);  // never runs on into the mode field
    EXPECT_TRUE(rec.ChecksumOK);
    ASSERT_TRUE(reader.FindNext(rec));
    EXPECT_EQ(rec.Name, std::string(100, 'm'));
    ASSERT_TRUE(reader.FindNext(rec));
    EXPECT_EQ(rec.Name, "second");
    // The flipped time bit leaves the member listed, but with a checksum that does not match.
    EXPECT_FALSE(rec.ChecksumOK);
    EXPECT_FALSE(reader.FindNext(rec));

    // A truncated archive: the listing ends at the short record, and reading
    // a member cut off inside its data raises.
    TMemoryStream cut;
    // Only the first header is kept, so its data record is missing.
    cut.WriteBuffer(a.data(), 512);
    TMyTarArchive partial(cut);
    ASSERT_TRUE(partial.FindNext(rec));
    char buf[8];
    EXPECT_THROW(partial.ReadData(buf, 1), EReadError);
    partial.Reset();
    ASSERT_TRUE(partial.FindNext(rec));
    EXPECT_FALSE(partial.FindNext(rec));
}

TEST(Tar, WriteFailuresRaise)
{
    EXPECT_THROW(
        {
            TTarWriter full("/dev/full", fmOpenWrite);
            TMemoryStream source;
            source.WriteBuffer("abc", 3);
            source.SetPosition(0);
            full.AddStream(source, "a", when());
        },
        EWriteError);

    // A stream that cannot go back: the header rewrite must not fail silently.
    class NoRewind : public TMemoryStream {
    public:
        // Refuses any seek from the start to a point before the end, which is what the header
        // rewrite in EndEntry needs.
        int64_t Seek(int64_t offset, TSeekOrigin origin) override
        {
            if (origin == TSeekOrigin::soBeginning && offset < Size()) return -1;
            return TMemoryStream::Seek(offset, origin);
        }
    } forward;
    TMyTarWriter writer(forward);
    writer.BeginEntry("a", when());
    writer.Write("abc", 3);
    EXPECT_THROW(writer.EndEntry(), EWriteError);

    // A source shorter than it said: the member would lie about its size.
    class Shrinks : public TStream {
    public:
        // Hands out 3 bytes in all while a seek to the end claims 5000, so AddStream runs out of
        // data before the size it wrote.
        int64_t Read(void* b, int64_t n) override
        {
            n = std::min<int64_t>(n, 3 - given);
            std::memset(b, 's', static_cast<size_t>(n));
            given += n;
            return n;
        }
        int64_t Write(const void*, int64_t) override { return 0; }
        int64_t Seek(int64_t, TSeekOrigin origin) override { return origin == TSeekOrigin::soEnd ? 5000 : 0; }
        int64_t given = 0;
    } shrinks;
    TMemoryStream out;
    TTarWriter tar(out);
    EXPECT_THROW(tar.AddStream(shrinks, "a", when()), EReadError);

    TempDir dir;
    halvora::test::writeFile(dir.file("exists"), "");
    EXPECT_THROW(TMyTarWriter(dir.file("exists"), fmCreateExclusive), EFCreateError);
}

TEST(Tar, HugeSizesRoundTrip)
{
    // 2^30 fits eleven octal digits; 2^33 - 1 is the most they hold; 2^33 + 1 needs the base-256
    // form.
    for (int64_t size : {int64_t{1} << 30, (int64_t{1} << 33) - 1, (int64_t{1} << 33) + 1}) {
        SCOPED_TRACE(size);
        SparseStream sparse;
        {
            TMyTarWriter writer(sparse);
            writer.BeginEntry("big.sql", when());
            // Zero data costs nothing to keep; the last byte is marked.
            const std::string& zeros = SparseStream::zeros();
            int64_t left = size - 1;
            while (left > 0) {
                const int64_t n = std::min<int64_t>(left, static_cast<int64_t>(zeros.size()));
                ASSERT_EQ(writer.Write(zeros.data(), n), n);
                left -= n;
            }
            writer.Write("!", 1);
            writer.EndEntry();
            writer.Finalize();
        }
        // Header, data rounded up to whole records, and the end record.
        EXPECT_EQ(sparse.Size(), 512 + (size + 511) / 512 * 512 + 512);
        uint8_t header[512];
        sparse.SetPosition(0);
        sparse.ReadBuffer(header, 512);
        // Base-256 form: 0x80 in the first byte, then the size big-endian in the eleven bytes
        // after it.
        if (size >= (int64_t{1} << 33)) {
            EXPECT_EQ(header[124], 0x80);
            uint64_t stored = 0;
            for (int i = 125; i < 136; ++i) stored = stored << 8 | header[i];
            EXPECT_EQ(stored, static_cast<uint64_t>(size));
        } else {
            EXPECT_EQ(std::string(reinterpret_cast<char*>(header) + 124, 12),
                      size == (int64_t{1} << 30) ? "10000000000 " : "77777777777 ");
        }

        TMyTarArchive reader(sparse);
        TTarDirRec rec;
        ASSERT_TRUE(reader.FindNext(rec));
        EXPECT_EQ(rec.Size, size);
        EXPECT_TRUE(rec.ChecksumOK);
        ASSERT_TRUE(reader.ComputePadding());
        EXPECT_FALSE(reader.FindNext(rec));  // skips the data and finds the end record

        // The header as GNU tar and Python read it, over a sparse file.
        TempDir dir;
        const std::string path = dir.file("big.tar");
        {
            // Only the header is written; the file is then sized to the archive's length plus one
            // record, so the tools see the member's full length.
            TFileStream file(path, fmCreate);
            file.WriteBuffer(header, 512);
            file.SetSize(sparse.Size() + 512);
        }
        const auto t = run({"tar", "tvf", path});
        EXPECT_NE(t.out.find(" " + std::to_string(size) + " 2020-04-04 10:20 big.sql"), std::string::npos)
            << t.out << t.err;
        const auto py = run({"/usr/bin/python3", "-c",
                             "import tarfile,sys\nfor m in tarfile.open(sys.argv[1]): print(m.name, m.size)", path});
        EXPECT_EQ(py.out, "big.sql " + std::to_string(size) + "\n") << py.err;
    }
}

TEST(Tar, SizesBeyondAnyMemberReadAsADamagedHeader)
{
    // A crafted size near the top of the 64-bit range must neither be believed nor
    // overflow the sums that find the next header.
    for (int64_t size : {INT64_MAX, INT64_MAX - 511, kMaxTarMemberSize + 1, kMaxTarMemberSize}) {
        SCOPED_TRACE(size);
        TTarDirRec rec;
        ClearDirRec(rec);
        rec.Name = "crafted.sql";
        rec.Size = size;
        rec.Permissions = kAllPermissions;
        rec.Magic = "ustar";
        uint8_t header[kTarRecordSize];
        BuildTarHeader(rec, header);
        const uint8_t end[kTarRecordSize] = {};
        TMemoryStream archive;
        archive.Write(header, kTarRecordSize);
        archive.Write(end, kTarRecordSize);
        archive.SetPosition(0);

        TTarArchive reader(archive);
        TTarDirRec read;
        ASSERT_TRUE(reader.FindNext(read));
        if (size <= kMaxTarMemberSize) {
            EXPECT_TRUE(read.ChecksumOK);
            EXPECT_EQ(read.Size, size);
        } else {
            EXPECT_FALSE(read.ChecksumOK);
            EXPECT_EQ(read.Size, 0);
            EXPECT_FALSE(reader.FindNext(read)) << "the end record follows the damaged header";
        }
    }
}
