#pragma once
// Small text helpers shared by every program.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Lowered byte by byte as the C locale does: names, server replies, addresses.
// Inline, as is the next, so the separately loaded mail library can use them
// without linking this layer.
inline std::string lower_text(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}
// Equal but for case, byte by byte as lower_text sees them.
inline bool same_text_nocase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}
// Below, equal to or above 0 as `a` sorts before, with or after `b`, case aside.
inline int compare_text_nocase(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int x = std::tolower(static_cast<unsigned char>(a[i]));
        const int y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y) return x - y;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// 1-based position of the last `c` in `text`, 0 when absent.
int last_char_pos(const std::string& text, char c);
// The calling thread's errno and its message.
void last_error_text(std::string& text, uint32_t& code);
// 1234567 -> "1,234,567".
std::string format_thousands(int64_t value);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case; empty on failure.
std::string new_guid_text();
// Splits at CR LF, LF or CR; a final line break does not make an empty line.
std::vector<std::string> split_lines(const std::string& text);
// Without leading and trailing blanks and control characters.
std::string trim_text(const std::string& text);
// Every control character (below 0x20, and DEL) as "_": a name from outside that
// can neither break a line nor hide in one.
std::string control_characters_cleaned(std::string text);
// Items joined by "," with no blanks.
std::string join_string_list(const std::vector<std::string>& list);
// A 32-bit decimal as the platform's StrToInt read it: leading blanks, an optional
// sign, digits and nothing after them; false for anything else.
bool text_to_int(const std::string& text, int32_t& value);
// The platform's message for a text that is no integer.
std::string invalid_integer_text(const std::string& text);
