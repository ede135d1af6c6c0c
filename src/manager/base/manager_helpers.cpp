/*
 * Turns colour texts into platform colour values, reads file dates, moves a folder's files, and
 * builds version and job-state texts. text_to_color sends "#rrggbb" texts through hex_pair and any
 * other text to color_from_name, which scans the colour table in order. All version texts come
 * from the compiled-in version padded to four parts; short_version_text then drops the last part.
 */
#include "manager/base/manager_helpers.h"

#include "manager/base/manager_texts.h"
#include "platform/data_folder.h"
#include "platform/file_names.h"
#include "platform/file_status.h"
#include "platform/text_utils.h"

#include <cctype>
#include <cstring>
#include <stdexcept>

namespace {

// One row of the colour table: a display name and its 0x00BBGGRR value.
struct NamedColor {
    const char* name;
    uint32_t value;
};

// Searched in this order; the first "White" is the platform's "no colour".
constexpr NamedColor kColors[] = {
    {"White", kNoColor},       {"Aqua", 0xFFFF00},       {"Black", 0x000000},  {"Blue", 0xFF0000},
    {"Dark Gray", 0x808080},   {"Fuchsia", 0xFF00FF},    {"Gray", 0x808080},   {"Green", 0x008000},
    {"Lime green", 0x00FF00},  {"Light Gray", 0xC0C0C0}, {"Maroon", 0x000080}, {"Navy blue", 0x800000},
    {"Olive green", 0x008080}, {"Purple", 0x800080},     {"Red", 0x0000FF},    {"Silver", 0xC0C0C0},
    {"Teal", 0x808000},        {"White", 0xFFFFFF},      {"Yellow", 0x00FFFF},
};

// The pair as the platform's integer conversion reads "0x" + pair.
uint32_t hex_pair(const std::string& pair)
{
    // Builds the value digit by digit, left to right: "8F" gives 8*16 + 15 = 143. text_to_color
    // always passes exactly two characters.
    uint32_t value = 0;
    for (char c : pair) {
        // Both letter cases pass. The message shows the pair with a "0x" prefix, worded like a
        // failed integer conversion of that text.
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            throw std::invalid_argument("'0x" + pair + "' is not a valid integer value");
        value = value * 16 + static_cast<uint32_t>(
                                 std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10);
    }
    return value;
}

std::string file_version()
{
    // HALVORA_VERSION has three parts; the file version carries a fourth.
    std::string version = HALVORA_VERSION;
    int dots = 0;
    for (char c : version) dots += c == '.';
    for (; dots < 3; ++dots) version += ".0";
    return version;
}

}  // namespace

uint32_t text_to_color(const std::string& text)
{
    std::string upper = text;
    // Upper-cased before either branch, so the name lookup also gets upper case; color_from_name
    // ignores case anyway.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper.empty() || upper[0] != '#') return color_from_name(upper);
    // Only exactly seven characters are parsed; "#FFF" gives 0xFFFFFF without reaching hex_pair.
    if (upper.size() != 7) return 0xFFFFFF;
    const uint32_t r = hex_pair(upper.substr(1, 2));
    const uint32_t g = hex_pair(upper.substr(3, 2));
    const uint32_t b = hex_pair(upper.substr(5, 2));
    // Red goes into the low byte: "#FF8000" gives r=255, g=128, b=0, so 0*65536 + 128*256 + 255 =
    // 0x0080FF.
    return b * 65536 + g * 256 + r;
}

uint32_t color_from_name(const std::string& name)
{
    // The first matching row wins, so a name listed twice always resolves to its earlier row.
    for (const NamedColor& color : kColors)
        if (same_text_nocase(color.name, name)) return color.value;
    return 0xFFFFFF;
}

TDateTime get_file_date(const std::string& file_name)
{
    const std::optional<std::time_t> modified = file_modified_time(file_name);
    // An unreadable time gives 0 rather than an error, so callers cannot tell it apart from a zero
    // date.
    return modified ? DateTimeFromUnix(*modified) : 0;
}

void move_folder_files(const std::string& source, const std::string& target)
{
    const std::optional<std::vector<std::string>> names = folder_names(source);
    // A source folder that cannot be listed moves nothing.
    if (!names) return;
    for (const std::string& name : *names)
        if (is_file_name(source + name)) move_file_if_missing(source + name, target + name);
}

// The file name only decides whether to answer at all; every existing file gets the same
// compiled-in version.
std::string get_file_version_text(const std::string& file_name) { return path_exists(file_name) ? file_version() : ""; }

std::string short_version_text(const std::string& version)
{
    // Cuts at the last dot: "1.0" gives "1". A text with no dot, including the empty text for a
    // missing file, comes back unchanged.
    const size_t dot = version.rfind('.');
    return dot == std::string::npos ? version : version.substr(0, dot);
}

std::string get_short_version_text(const std::string& file_name)
{
    return short_version_text(get_file_version_text(file_name));
}

// Negative codes and codes of 4 or more give an empty text instead of reading past kJobStates.
std::string job_state_text(int code) { return code >= 0 && code < 4 ? mtext::kJobStates[code] : ""; }
