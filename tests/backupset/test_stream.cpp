/*
 * Checks TFileStream and TMemoryStream: on a full disk Write reports a short count while
 * WriteBuffer raises, open and create failures raise exceptions carrying the system's reason, and
 * bytes survive a memory to file to memory copy.
 */
#include "backupset/stream.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using halvora::test::TempDir;

// Every write to /dev/full fails for lack of space.
TEST(Stream, FullDiskIsAShortWriteAndWriteBufferRaises)
{
    TFileStream full("/dev/full", fmOpenWrite);
    const char data[4096] = {};
    EXPECT_LT(full.Write(data, sizeof data), static_cast<int64_t>(sizeof data));
    EXPECT_THROW(full.WriteBuffer(data, sizeof data), EWriteError);
}

TEST(Stream, OpenAndCreateFailuresRaiseWithTheReason)
{
    TempDir dir;
    try {
        TFileStream missing(dir.file("nope"), fmOpenRead);
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_NE(std::string(e.what()).find("No such file"), std::string::npos);
    }
    EXPECT_THROW(TFileStream(dir.path(), fmCreate), EFCreateError);
    {
        TFileStream first(dir.file("x"), fmCreateExclusive);
    }
    EXPECT_THROW(TFileStream(dir.file("x"), fmCreateExclusive), EFCreateError);
}

TEST(Stream, MemoryAndFileCopyRoundTrip)
{
    TempDir dir;
    TMemoryStream mem;
    std::string text(300000, 'q');
    // A NUL inside shows the copy goes by length, not by a terminator.
    text[12345] = '\0';
    mem.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
    mem.SaveToFile(dir.file("a"));
    TMemoryStream back;
    back.LoadFromFile(dir.file("a"));
    EXPECT_EQ(back.ToString(), text);
    EXPECT_EQ(back.Position(), 0);
    char buf[10];
    back.SetPosition(back.Size() - 5);
    // Read gives the 5 bytes left of the 10 asked; ReadBuffer demands its full count, so even one
    // byte at the end raises.
    EXPECT_EQ(back.Read(buf, 10), 5);
    EXPECT_THROW(back.ReadBuffer(buf, 1), EReadError);
}
