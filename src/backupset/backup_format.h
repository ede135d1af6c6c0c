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

// Whether the value names a form. The switch names each form and has no
// default, and here a form it misses stops the build: a new form does not
// compile until it is named there, and then (below) not until it has its
// extension.
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wswitch"
constexpr bool is_backup_format(TBackupFormat format)
{
    switch (format) {
    case TBackupFormat::Set:
    case TBackupFormat::Plain:
    case TBackupFormat::Gzip:
    case TBackupFormat::SevenZip:
    case TBackupFormat::Zip: return true;
    }
    return false;
}
#pragma GCC diagnostic pop

// Every value a form may have, the catalogue's codes being small.
constexpr bool every_form_has_extension()
{
    for (int32_t code = 0; code < 256; ++code) {
        const auto format = static_cast<TBackupFormat>(code);
        if (is_backup_format(format) && backup_extension(format).empty()) return false;
    }
    return true;
}
static_assert(every_form_has_extension(), "every form has its extension");
