/*
 * Provides the converter's helpers for a single file. recast_file_kind maps a path's last
 * extension to a backup format through kBackupExtensions, ignoring case. backup_structure_lines
 * walks a file as a TAR archive, one member at a time, and turns each member's name, size,
 * position and checksum state into job-log lines. copy_backup_header copies the leading block of
 * one file into another. The three share no state and may be called in any order.
 */
#include "converter/backup_tools.h"

#include <memory>

#include "backupset/stream.h"
#include "backupset/tar_archive.h"
#include "conversion/conversion_thread.h"
#include "conversion/convert_line.h"
#include "platform/data_folder.h"
#include "platform/job_line.h"
#include "platform/text_utils.h"

namespace {

const std::string kMemberDashes(37, '-');

// The settings member of a set holds a few short records; a larger one is not ours.
constexpr int64_t kSettingsSizeLimit = 1024;

}  // namespace

std::optional<TBackupFormat> recast_file_kind(const std::string& path, std::string& extension)
{
    const std::string name = file_part(path);
    const size_t dot = name.rfind('.');
    // Only the file part is searched, so a dot in a folder name is ignored. "set.Tar.GZ" gives
    // ".GZ", which lower-cases to ".gz", and a name without a dot gives an empty extension.
    extension = dot == std::string::npos ? std::string() : name.substr(dot);
    const std::string lower = lower_text(extension);
    for (const auto& [known, format] : kBackupExtensions)
        if (lower == known) return format;
    return std::nullopt;
}

std::vector<std::string> backup_structure_lines(const std::string& path)
{
    TMyTarArchive archive(path, fmOpenRead);
    std::vector<std::string> lines = {convert_line(kInfoLine, "backup structure as following : "),
                                      convert_line(kInfoLine, "%s", kMemberDashes.c_str())};
    TTarDirRec rec;
    // A damaged archive ends the listing where it can no longer be followed.
    try {
        while (archive.FindNext(rec)) {
            // A negative size or position means the record cannot place a member, so the listing
            // stops there without printing it.
            if (rec.Size < 0 || rec.FilePos < 0) break;
            lines.push_back(convert_line(kInfoLine, "file name : %s", rec.Name.c_str()));
            lines.push_back(convert_line(kInfoLine, "file size : %lld", static_cast<long long>(rec.Size)));
            lines.push_back(convert_line(kInfoLine, "file pos : %lld", static_cast<long long>(rec.FilePos)));
            lines.push_back(convert_line(kInfoLine, "checksum state: %s", rec.ChecksumOK ? "OK" : "Failed"));
            lines.push_back(convert_line(kInfoLine, "%s", kMemberDashes.c_str()));
            // The warning comes after the member's own block. With the 1024-byte limit, a
            // 1025-byte backup.conf is flagged and a 1024-byte one is not.
            if (rec.Name == "backup.conf" && rec.Size > kSettingsSizeLimit)
                lines.push_back(convert_line(kErrorLine, "incorrect file size of backup.conf. *suspect*"));
        }
    } catch (const EStreamError&) {
    }
    return lines;
}

int64_t copy_backup_header(const std::string& source, const std::string& target)
{
    TFileStream in(source, fmOpenRead);
    std::unique_ptr<char[]> buffer(new char[kBackupHeaderSize]);
    // For a short file, Read returns fewer bytes than asked, and only those n bytes are written: a
    // 10-byte source gives a 10-byte target.
    const int64_t n = in.Read(buffer.get(), kBackupHeaderSize);
    TFileStream out(target, fmCreate);
    out.WriteBuffer(buffer.get(), n);
    out.Close();
    return n;
}
