#pragma once
// The output forms of a backup, for every layer that writes, reads or converts one.
#include <cstdint>
#include <string_view>

// Stored as its code in `backup_format` (only the catalogue reads and writes the
// code). Every switch on it names each form and has no default, so that the
// compiler shows where a new form must go.
enum class TBackupFormat : int32_t { Set = 0, Plain = 1, Gzip = 2, SevenZip = 3, Zip = 4 };

struct TBackupExtension {
    std::string_view extension;  // lower case, with its dot
    TBackupFormat format;
};

// The extension of each form's files, in the order a name is searched for them,
// so that ".sql.gz" is gzip.
inline constexpr TBackupExtension kBackupExtensions[] = {{".bak", TBackupFormat::Set},
                                                         {".7z", TBackupFormat::SevenZip},
                                                         {".zip", TBackupFormat::Zip},
                                                         {".gz", TBackupFormat::Gzip},
                                                         {".sql", TBackupFormat::Plain}};

// The extension of the form's files in kBackupExtensions.
constexpr std::string_view backup_extension(TBackupFormat format)
{
    for (const TBackupExtension& known : kBackupExtensions)
        if (known.format == format) return known.extension;
    return {};
}
static_assert(!backup_extension(TBackupFormat::Set).empty() && !backup_extension(TBackupFormat::Plain).empty() &&
                  !backup_extension(TBackupFormat::Gzip).empty() &&
                  !backup_extension(TBackupFormat::SevenZip).empty() && !backup_extension(TBackupFormat::Zip).empty(),
              "every form has its extension");
