/*
 * Implements the stateless text helpers declared in the header: search, error text, digit
 * grouping, random identifiers, joining, line splitting, trimming, cleaning and strict integer
 * reading. Each function stands alone; new_guid_text draws on the system's random source, and
 * last_error_text reads errno.
 */
#include "platform/text_utils.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/random.h>

int last_char_pos(const std::string& text, char c)
{
    const auto pos = text.rfind(c);
    // Adding one makes the position 1-based, so 0 is free to mean absent: in "a/b" rfind finds '/'
    // at 1, and 2 is returned.
    return pos == std::string::npos ? 0 : static_cast<int>(pos) + 1;
}

void last_error_text(std::string& text, uint32_t& code)
{
    // errno is copied before any other call can change it, so the code and the message describe
    // the same error.
    const int err = errno;
    code = static_cast<uint32_t>(err);
    char buf[1024] = {};
    text = strerror_r(err, buf, sizeof buf);
}

std::string format_thousands(int64_t value)
{
    const bool negative = value < 0;
    // Negate in unsigned arithmetic so the smallest value survives.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    const std::string digits = std::to_string(magnitude);
    std::string text = negative ? "-" : "";
    const size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
        text += digits[i];
        // A comma follows a digit when the digits still to come are a positive multiple of three:
        // for "1234567" (n = 7), six remain after i = 0 and three after i = 3, giving "1,234,567".
        if (i + 1 < n && (n - i - 1) % 3 == 0) text += ',';
    }
    return text;
}

std::string new_guid_text()
{
    unsigned char b[16];
    // A failed or short read gives an empty text rather than a partly random identifier.
    if (getrandom(b, sizeof b, 0) != static_cast<ssize_t>(sizeof b)) return {};
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4 (random)
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // variant 1
    char text[39];
    // Sixteen bytes make 32 hex digits; with four hyphens, two braces and the terminator, that
    // fills all 39 chars.
    std::snprintf(text, sizeof text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return text;
}

std::string join_string_list(const std::vector<std::string>& list)
{
    std::string text;
    for (const auto& item : list) {
        // An empty first item leaves text empty, so the next item gets no leading comma: ["", "a"]
        // gives "a", while ["a", "", "b"] gives "a,,b".
        if (text.empty())
            text = item;
        else
            text += "," + item;
    }
    return text;
}

std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.push_back(text.substr(start, i - start));
        // A CR directly followed by LF is one break, so "a\r\nb" gives two lines while "a\r\rb"
        // gives three, the middle one empty.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // Only a non-empty remainder becomes a last line, so "a\n" gives one line and "" gives none.
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::string trim_text(const std::string& text)
{
    // As the platform trimmed: every control character and blank counts.
    size_t first = 0, last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
    return text.substr(first, last - first);
}

std::string control_characters_cleaned(std::string text)
{
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '_';
    return text;
}

bool text_to_int(const std::string& text, int32_t& value)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    size_t j = i;
    if (j < text.size() && (text[j] == '-' || text[j] == '+')) ++j;
    const size_t digits = j;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
    // At least one digit, nothing after the digits (a trailing blank fails), and at most ten
    // digits, so strtoll cannot overflow.
    if (j == digits || j != text.size() || j - digits > 10) return false;
    const long long v = std::strtoll(text.c_str() + i, nullptr, 10);
    // Ten digits can still exceed 32 bits: "2147483648" passes the checks above and is refused
    // here.
    if (v < INT32_MIN || v > INT32_MAX) return false;
    value = static_cast<int32_t>(v);
    return true;
}

std::string invalid_integer_text(const std::string& text) { return "'" + text + "' is not a valid integer value"; }
