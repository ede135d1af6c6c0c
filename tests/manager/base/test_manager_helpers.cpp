// The manager's helper functions: colour texts, the CRC with its odd polynomial,
// the password encoder against the agent's decoder, folder moves and versions.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "manager/base/manager_helpers.h"
#include "manager/base/text_crc.h"
#include "platform/datetime.h"
#include "platform/program_path.h"
#include "support/test_support.h"

namespace {

using namespace halvora::test;
namespace fs = std::filesystem;

// Tests the manager's standalone helpers: colour text parsing, the CRC table and its two entry
// points, and password encoding checked against decode_password. It also covers moving a folder's
// files, version texts, file dates and job state names. The tests share no state, except that the
// CRC test rebuilds the table with kCrcPolynomial at its end so that later CRC calls see the usual
// values.
TEST(ManagerHelpers, ColourTexts)
{
    // A #rrggbb text comes back with red in the low byte, so #ff0000 gives 0x0000FF. Any other
    // length after # and any unknown name give 0xFFFFFF. Names match without case and may contain
    // a blank; white gives kNoColor.
    const std::pair<const char*, uint32_t> cases[] = {
        {"#ff0000", 0x0000FF},        {"#408080", 0x808040},   {"#0000FF", 0xFF0000},   {"#ff000", 0xFFFFFF},
        {"#ff00000", 0xFFFFFF},       {"#", 0xFFFFFF},         {"silver", 0xC0C0C0},    {"white", kNoColor},
        {"WHITE", kNoColor},          {"Navy Blue", 0x800000}, {"Dark Gray", 0x808080}, {"", 0xFFFFFF},
        {"no such colour", 0xFFFFFF},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(text_to_color(text), value) << text;
    EXPECT_EQ(color_from_name("yellow"), 0x00FFFFu);
    // A # text of the right length that holds a non-hex character throws instead of falling back.
    EXPECT_THROW(text_to_color("#gg0000"), std::invalid_argument);
    EXPECT_THROW(text_to_color("#00 000"), std::invalid_argument);
}

TEST(ManagerHelpers, CrcOfTheOddPolynomial)
{
    // Before the table exists and after it was built again: the same values.
    EXPECT_EQ(calc_crc("abc", 3), 0x3A06543Eu);
    // calc_crc already gave the right value before this call, so the table does not need an
    // explicit build first.
    make_crc_table(kCrcPolynomial);
    EXPECT_EQ(calc_crc("abc", 3), 0x3A06543Eu);
    EXPECT_EQ(text_crc32("abc"), 0x3A06543E);
    EXPECT_EQ(text_crc32(""), 0);
    EXPECT_EQ(calc_crc("a", 1), 0xA862DB20u);
    // text_crc32 returns the same 32 bits as a signed int: 0xA862DB20 reads as -1469916384.
    EXPECT_EQ(text_crc32("a"), -1469916384);
    // The CRC of one byte is that byte's table entry.
    EXPECT_EQ(calc_crc("\x01", 1), kCrcPolynomial);
    EXPECT_EQ(calc_crc("\xff", 1), 0xB1F880B4u);
    // Not the common polynomial: its CRC of "abc" would differ.
    make_crc_table(0x04C11DB7);
    EXPECT_NE(calc_crc("abc", 3), 0x3A06543Eu);
    // Rebuilt with kCrcPolynomial so that later tests see the usual table.
    make_crc_table(kCrcPolynomial);
}

TEST(ManagerHelpers, PasswordsRoundTripThroughTheAgentsDecoder)
{
    // The password functions run inside a temporary data folder.
    ScopedDataFolder data;
    EXPECT_EQ(encode_password(""), "");
    for (size_t length : {1, 31, 32}) {
        std::string password;
        // Cycles over an 11-byte sample holding a two-byte UTF-8 character, a quote, a backslash,
        // a dollar and an apostrophe. Lengths count bytes, so a cut may split the two-byte
        // character, and the round trip must still hold.
        for (size_t i = 0; i < length; ++i) password += "p\xC3\xA4ss \"w\\$'"[i % 11];
        const std::string stored = encode_password(password);
        // The stored text has seven blanks for every length tried, from 1 to 32 bytes.
        EXPECT_EQ(std::count(stored.begin(), stored.end(), ' '), 7) << stored;
        EXPECT_EQ(decode_password(stored), password) << length;
    }
    // Passwords longer than kMaxMailPasswordBytes throw length_error.
    for (size_t length : {33, 64}) EXPECT_THROW(encode_password(std::string(length, 'x')), std::length_error);
    EXPECT_EQ(kMaxMailPasswordBytes, 32u);
}

// Only files directly in the source move. A file already in the target blocks its move, so both
// copies stay; subfolders stay in the source, and a missing source does nothing.
TEST(ManagerHelpers, MoveFolderFilesLeavesFoldersAndExistingFiles)
{
    TempDir dir;
    const std::string source = dir.file("Reports/"), target = dir.file("data/Reports/");
    fs::create_directories(source + "sub");
    fs::create_directories(target);
    writeFile(source + "a.log", "a");
    writeFile(source + "b.log", "b new");
    writeFile(source + "sub/c.log", "c");
    writeFile(target + "b.log", "b old");
    move_folder_files(source, target);
    EXPECT_EQ(readFile(target + "a.log"), "a");
    EXPECT_FALSE(fileExists(source + "a.log"));
    EXPECT_EQ(readFile(target + "b.log"), "b old");
    EXPECT_EQ(readFile(source + "b.log"), "b new");
    EXPECT_TRUE(fileExists(source + "sub/c.log"));
    EXPECT_FALSE(fileExists(target + "sub"));
    move_folder_files(dir.file("missing/"), target);  // nothing to enumerate: silent
}

TEST(ManagerHelpers, VersionsFileDatesAndJobStates)
{
    // Keeps at most the first three dot-separated parts.
    EXPECT_EQ(short_version_text("6.0.4.5790"), "6.0.4");
    EXPECT_EQ(short_version_text("6"), "6");
    EXPECT_EQ(short_version_text(""), "");
    const std::string self = program_file_path();
    const std::string version = get_file_version_text(self);
    // The test program's own version text has four parts and starts with HALVORA_VERSION; a
    // missing file gives empty texts.
    EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 3) << version;
    EXPECT_EQ(version.rfind(HALVORA_VERSION, 0), 0u);
    EXPECT_EQ(get_short_version_text(self), short_version_text(version));
    EXPECT_EQ(get_file_version_text("/no/such/file"), "");
    EXPECT_EQ(get_short_version_text("/no/such/file"), "");

    TempDir dir;
    writeFile(dir.file("f"), "x");
    const TDateTime when = EncodeDateTime({2021, 3, 4, 5, 6, 7});
    // Both times are set to the same instant, so get_file_date returns it whichever of the two it
    // reads.
    const timespec times[2] = {{UnixFromDateTime(when), 0}, {UnixFromDateTime(when), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.file("f").c_str(), times, 0), 0);
    EXPECT_EQ(DateTimeText(get_file_date(dir.file("f"))), "2021-03-04 05:06:07");

    const char* states[] = {"Succeeded", "Partial Succeeded", "Failed", "Canceled"};
    // Codes 0 to 3 map to these names, and any other code gives an empty string.
    for (int code = 0; code < 4; ++code) EXPECT_EQ(job_state_text(code), states[code]);
    EXPECT_EQ(job_state_text(-1), "");
    EXPECT_EQ(job_state_text(4), "");
}

}  // namespace
