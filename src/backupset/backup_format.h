#pragma once
// The output forms of a backup, for every layer that writes, reads or converts one.
#include <cstdint>
#include <string_view>

// Stored as its code in `backup_format` (only the catalogue reads and writes the
// code). Every switch on it names each form and has no default, so that the
// compiler shows where a new form must go. Its codes are those of one byte, a
// range the check below walks whole: a code outside it does not compile.
enum class TBackupFormat : uint8_t { Set = 0, Plain = 1, Gzip = 2, SevenZip = 3, Zip = 4 };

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

// An extension as the names are searched for it: its dot, then lower-case
// letters and digits.
constexpr bool is_extension_form(std::string_view extension)
{
    if (extension.size() < 2 || extension[0] != '.') return false;
    for (const char c : extension.substr(1))
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

// Every value the type can hold, so no form is missed whatever its code.
constexpr bool every_form_has_extension()
{
    for (unsigned code = 0; code <= UINT8_MAX; ++code) {
        const auto format = static_cast<TBackupFormat>(code);
        if (is_backup_format(format) && !is_extension_form(backup_extension(format))) return false;
    }
    for (const TBackupExtension& known : kBackupExtensions)
        if (!is_extension_form(known.extension)) return false;
    return true;
}
static_assert(every_form_has_extension(), "every form has its extension, in lower case with its dot");
