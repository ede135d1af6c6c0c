#pragma once
// Backup files as the agent's writers make them, through the library's own
// writers: the sources of the restore and conversion tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "backupset/backup_set.h"
#include "backupset/gz_stream.h"
#include "backupset/md5.h"
#include "backupset/my7zip.h"
#include "backupset/stream.h"
#include "platform/datetime.h"
#include "support/test_support.h"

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

// A backup form written around a dump, the sets and the 7z archive enciphered with
// "key" where the name says so.
struct BackupForm {
    std::string name;
    TBackupFormat format;
    std::function<void(const std::string&)> write;
};
inline std::vector<BackupForm> backup_forms(const std::string& dump)
{
    return {
        {"set.bak", TBackupFormat::Set, [=](const std::string& p) { write_set(p, dump, false, ""); }},
        {"setgz.bak", TBackupFormat::Set, [=](const std::string& p) { write_set(p, dump, true, ""); }},
        {"setaes.bak", TBackupFormat::Set, [=](const std::string& p) { write_set(p, dump, false, "key"); }},
        {"setgzaes.bak", TBackupFormat::Set, [=](const std::string& p) { write_set(p, dump, true, "key"); }},
        {"plain.sql", TBackupFormat::Plain, [=](const std::string& p) { writeFile(p, dump); }},
        {"gzip.sql.gz", TBackupFormat::Gzip, [=](const std::string& p) { write_gzip(p, dump); }},
        {"key.sql.7z", TBackupFormat::SevenZip, [=](const std::string& p) { write_archive(p, dump, false, "key"); }},
        {"plain.sql.zip", TBackupFormat::Zip, [=](const std::string& p) { write_archive(p, dump, true, ""); }},
    };
}

// What the dump tools write to their error output ahead of a dump made with "2>&1":
// MySQL's warning about a password on the command line, MariaDB 11's about the
// tool's old name, and a warning in lower case.
struct DumpLead {
    const char* name;
    const char* lines;
};
inline const std::vector<DumpLead>& dump_leads()
{
    static const std::vector<DumpLead> leads = {
        {"password", "mysqldump: [Warning] Using a password on the command line interface can be insecure.\n"},
        {"deprecated", "mysqldump: Deprecated program name. It will be removed in a future release, use "
                       "'/usr/bin/mariadb-dump' instead\n"},
        {"lower", "warning: column statistics not supported by the server.\n"},
    };
    return leads;
}

// Lines people and scripts put on top of a dump, which no dump tool writes: a comment,
// the statements a dump would begin with, and the error page a web download saved.
inline const std::vector<DumpLead>& first_lines()
{
    static const std::vector<DumpLead> lines = {
        {"cron", "-- exported by cron\n"},
        {"setnames", "SET NAMES utf8mb4;\n"},
        {"versioned", "/*!40101 SET NAMES utf8mb4 */;\n"},
        {"html", "<html><head><title>502 Bad Gateway</title></head><body>502 Bad Gateway</body></html>\n"},
    };
    return lines;
}

// A dump damaged before any container took it: what a dump tool that died half way
// leaves, behind its own messages and lines put on top too, and files that hold no
// dump. `says` is in the
// line that refuses it.
struct DumpDamage {
    const char* name;
    std::string (*damage)(const std::string& dump);
    const char* says;
};
inline const std::vector<DumpDamage>& dump_damages()
{
    static const std::vector<DumpDamage> damages = {
        {"cutdump", [](const std::string& d) { return d.substr(0, d.size() / 2); }, "Dump completed"},
        {"blanks", [](const std::string&) { return std::string(5000, ' '); }, "the backup is empty"},
        {"bomcut", [](const std::string& d) { return "\xEF\xBB\xBF" + d.substr(0, d.size() / 2); }, "Dump completed"},
        {"warningscut",
         [](const std::string& d) {
             std::string warnings;
             while (warnings.size() <= 5000) warnings += "-- Warning: column statistics not supported.\n";
             return warnings + d.substr(0, d.size() / 2);
         },
         "Dump completed"},
        {"zeros", [](const std::string& d) { return std::string(d.size(), '\0'); }, "a zero byte at offset 0,"},
        {"passwordcut", [](const std::string& d) { return dump_leads()[0].lines + d.substr(0, d.size() / 2); },
         "Dump completed"},
        {"deprecatedcut", [](const std::string& d) { return dump_leads()[1].lines + d.substr(0, d.size() / 2); },
         "Dump completed"},
        {"lowercut", [](const std::string& d) { return dump_leads()[2].lines + d.substr(0, d.size() / 2); },
         "Dump completed"},
        {"croncut", [](const std::string& d) { return first_lines()[0].lines + d.substr(0, d.size() / 2); },
         "Dump completed"},
        {"setnamescut", [](const std::string& d) { return first_lines()[1].lines + d.substr(0, d.size() / 2); },
         "Dump completed"},
        {"versionedcut", [](const std::string& d) { return first_lines()[2].lines + d.substr(0, d.size() / 2); },
         "Dump completed"},
        {"htmlcut", [](const std::string& d) { return first_lines()[3].lines + d.substr(0, d.size() / 2); },
         "Dump completed"},
    };
    return damages;
}

// A set's "backup.conf" damaged under its sound TAR header: the Compress value (at
// 24 of the settings), the EncryptMode value (at 88), the length of the first name.
struct ConfDamage {
    const char* name;
    size_t at;
    char value;
};
inline const std::vector<ConfDamage>& conf_damages()
{
    static const std::vector<ConfDamage> damages = {
        {"compressflipped", 24, 1}, {"encryptflipped", 88, 1}, {"namelength", 4, 9}};
    return damages;
}
inline std::string damage_conf(std::string set, const ConfDamage& damage)
{
    char& byte = set[512 + damage.at];
    // A flip: 0 becomes the value, anything else 0.
    byte = byte == 0 ? damage.value : 0;
    return set;
}

// One record of "backup.conf": a name and its value as stored.
struct ConfRecord {
    std::string name;
    std::string value;
};
inline std::string conf_int(int32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
// The records our writer makes for a set of that kind.
inline std::vector<ConfRecord> writer_settings(bool compress, const std::string& password)
{
    const bool encrypt = !password.empty();
    return {{"Compress", conf_int(compress)},
            {"Compresslevel", conf_int(6)},
            {"EncryptMode", conf_int(encrypt)},
            {"KeyLen", conf_int(encrypt ? 256 : 0)},
            {"Password", password_digest(password)}};
}

// The set with its "backup.conf" made of these records, under a sound TAR header.
inline std::string with_settings(const std::string& set, const std::vector<ConfRecord>& records)
{
    std::string settings;
    for (const ConfRecord& r : records)
        settings += conf_int(0) + conf_int(static_cast<int32_t>(r.name.size())) + r.name + conf_int(1) +
                    conf_int(static_cast<int32_t>(r.value.size())) + r.value;
    std::string header = set.substr(0, 512);
    const size_t oldSize = std::stoul(header.substr(124, 11), nullptr, 8);
    char field[16];
    std::snprintf(field, sizeof field, "%11o ", static_cast<unsigned>(settings.size()));
    header.replace(124, 12, field, 12);
    header.replace(148, 8, 8, ' ');
    unsigned sum = 0;
    for (char c : header) sum += static_cast<unsigned char>(c);
    std::snprintf(field, sizeof field, "%6o ", sum);
    header.replace(148, 8, std::string(field, 7) + '\0');
    const auto padded = [](size_t n) { return (n + 511) / 512 * 512; };
    settings.resize(padded(settings.size()), '\0');
    return header + settings + set.substr(512 + padded(oldSize));
}

// "backup.conf" as another writer may make it around a whole dump member, which
// every reader of sets reads as it reads ours: the records it would make for the
// set's kind, or none where the variant does not fit the kind.
struct ConfVariant {
    const char* name;
    std::vector<ConfRecord> (*settings)(bool compress, const std::string& password);
};
inline const std::vector<ConfVariant>& conf_variants()
{
    static const std::vector<ConfVariant> variants = {
        // A key length that is no integer is passed over: the default makes the same key.
        {"keylen2",
         [](bool compress, const std::string& password) {
             auto records = writer_settings(compress, password);
             records[3].value = std::string(password.empty() ? "\0\0" : "\0\1", 2);
             return records;
         }},
        // The first record of a name counts.
        {"twice",
         [](bool compress, const std::string& password) {
             auto records = writer_settings(compress, password);
             records.push_back({"Compress", conf_int(!compress)});
             records.push_back({"EncryptMode", conf_int(password.empty() ? 1 : 0)});
             records.push_back({"KeyLen", conf_int(2)});
             records.push_back({"Password", password_digest("other")});
             return records;
         }},
        {"unknown",
         [](bool compress, const std::string& password) {
             auto records = writer_settings(compress, password);
             records.insert(records.begin(), {"Origin", "another writer"});
             records.push_back({"Comment", conf_int(7)});
             return records;
         }},
        // The level is only a record of the writer's.
        {"level99",
         [](bool compress, const std::string& password) {
             auto records = writer_settings(compress, password);
             records[1].value = conf_int(99);
             return records;
         }},
        {"nocompress",
         [](bool compress, const std::string& password) {
             auto records = writer_settings(compress, password);
             if (compress) return std::vector<ConfRecord>{};
             records.erase(records.begin());
             return records;
         }},
        {"capitals",
         [](bool compress, const std::string& password) {
             auto records = writer_settings(compress, password);
             if (!password.empty()) return std::vector<ConfRecord>{};
             for (char& c : records[4].value) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
             return records;
         }},
    };
    return variants;
}

// Whole files made outside the program from one database's dumps (`dump` with the
// tool's comments, `compact` and `skipComments` without) and a hand-written one:
// what a user may import, and must be able to restore and convert.
struct OutsideFile {
    std::string name;
    TBackupFormat format;
    std::string bytes;
    std::string text;  // the dump the file holds
};
inline std::vector<OutsideFile> outside_files(const std::string& dump, const std::string& compact,
                                              const std::string& skipComments, const std::string& handWritten,
                                              const TempDir& dir)
{
    auto without_line_end = [](std::string text) {
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        return text;
    };
    std::string crlf;
    for (char c : dump) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    auto gzip_of = [&](const std::string& text) {
        write_gzip(dir.file("piece.gz"), text);
        return readFile(dir.file("piece.gz"));
    };
    writeFile(dir.file("named.sql"), dump);
    const RunResult named = run({"gzip", "-9", "-N", "-c", dir.file("named.sql")});
    EXPECT_EQ(named.exitCode, 0) << named.err;
    const std::string members = gzip_of(dump.substr(0, dump.size() / 2)) + gzip_of(dump.substr(dump.size() / 2));
    return {
        {"compact.sql", TBackupFormat::Plain, without_line_end(compact), without_line_end(compact)},
        {"skipcomments.sql", TBackupFormat::Plain, skipComments, skipComments},
        {"hand.sql", TBackupFormat::Plain, handWritten, handWritten},
        {"crlf.sql", TBackupFormat::Plain, crlf, crlf},
        {"bom.sql", TBackupFormat::Plain, "\xEF\xBB\xBF" + dump, "\xEF\xBB\xBF" + dump},
        {"nolineend.sql", TBackupFormat::Plain, without_line_end(dump), without_line_end(dump)},
        {"members.sql.gz", TBackupFormat::Gzip, members, dump},
        {"named.sql.gz", TBackupFormat::Gzip, named.out, dump},
        {"crlf.sql.gz", TBackupFormat::Gzip, gzip_of(crlf), crlf},
    };
}

}  // namespace halvora::test
