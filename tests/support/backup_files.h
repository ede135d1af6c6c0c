#pragma once
// Backup files as the agent's writers make them, through the library's own
// writers: the sources of the restore and conversion tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "backupset/backup_set.h"
#include "backupset/gz_stream.h"
#include "backupset/my7zip.h"
#include "backupset/stream.h"
#include "platform/datetime.h"

namespace halvora::test {

// A backup set of one entry named as the file; enciphered when `password` is set.
inline void write_set(const std::string& file, const std::string& dump, bool compress, const std::string& password,
                      int level = 6)
{
    TBackupSet set;
    const bool encrypt = !password.empty();
    set.CreateForWrite(file, compress, level, password, encrypt ? 1 : 0, encrypt ? 256 : 0);
    set.BeginEntry(file.substr(file.rfind('/') + 1), Now());
    constexpr size_t kPiece = 1 << 20;
    for (size_t at = 0; at < dump.size(); at += kPiece) {
        const int n = static_cast<int>(std::min(kPiece, dump.size() - at));
        ASSERT_EQ(set.WriteEntry(dump.data() + at, n), n);
    }
    set.EndEntry();
    set.Close();
}

inline void write_gzip(const std::string& file, const std::string& data)
{
    TFileStream out(file, fmCreate);
    GZ_STREAM* gz = gz_stream_open(&out, "dump.sql", "wb");
    ASSERT_NE(gz, nullptr);
    ASSERT_EQ(gz_stream_write(gz, data.data(), static_cast<unsigned>(data.size())), static_cast<int>(data.size()));
    ASSERT_EQ(gz_stream_close(gz), 0);
    out.Close();
}

// A 7z or zip archive holding "dump.sql".
inline void write_archive(const std::string& file, const std::string& data, bool zip, const std::string& password = "")
{
    TMemoryStream source;
    source.Write(data.data(), static_cast<int64_t>(data.size()));
    source.SetPosition(0);
    TZipStreamData item;
    item.Stream = &source;
    item.FileName = archive_wide_text("dump.sql");
    zip_resources(file, password, {item}, zip);
}

// The ways disks, copies and people damage a backup file: cut short, random bytes of
// the same size (the same bytes on every run), emptied.
struct BackupDamage {
    const char* name;
    std::string (*damage)(const std::string& bytes);
};
inline const std::vector<BackupDamage>& backup_damages()
{
    static const std::vector<BackupDamage> damages = {
        {"cut", [](const std::string& b) { return b.substr(0, b.size() / 2); }},
        {"random",
         [](const std::string& b) {
             std::mt19937 rng(45);
             std::string r(b.size(), '\0');
             for (char& c : r) c = static_cast<char>(rng());
             return r;
         }},
        {"empty", [](const std::string&) { return std::string(); }},
    };
    return damages;
}

}  // namespace halvora::test
