#include "catalog/filter_mask.h"

#include "catalog/settings_texts.h"
#include "platform/text_utils.h"

#include <cctype>

namespace {

unsigned char fold(char c) { return static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c))); }

// Matches one "[...]" set at mask[m] against c; m moves past the set. False with
// `valid` cleared when the set is not closed.
bool match_set(const std::string& mask, size_t& m, char c, bool& valid)
{
    ++m;   // past "["
    bool negate = false;
    if (m < mask.size() && mask[m] == '!') {
        negate = true;
        ++m;
    }
    bool found = false;
    bool first = true;
    while (m < mask.size() && (mask[m] != ']' || first)) {
        first = false;
        unsigned char low = fold(mask[m]), high = low;
        if (m + 2 < mask.size() && mask[m + 1] == '-' && mask[m + 2] != ']') {
            high = fold(mask[m + 2]);
            m += 2;
        }
        if (fold(c) >= low && fold(c) <= high) found = true;
        ++m;
    }
    if (m >= mask.size()) {
        valid = false;
        return false;
    }
    ++m;   // past "]"
    return found != negate;
}

bool match_from(const std::string& mask, size_t m, const std::string& name, size_t n, bool& valid)
{
    while (m < mask.size()) {
        const char c = mask[m];
        if (c == '*') {
            while (m < mask.size() && mask[m] == '*') ++m;
            if (m == mask.size()) return true;
            for (size_t k = n; k <= name.size(); ++k)
                if (match_from(mask, m, name, k, valid)) return true;
            return false;
        }
        if (n >= name.size()) return false;
        if (c == '?') {
            ++m;
        } else if (c == '[') {
            if (!match_set(mask, m, name[n], valid)) return false;
        } else {
            if (fold(c) != fold(name[n])) return false;
            ++m;
        }
        ++n;
    }
    return n == name.size();
}

bool mask_is_valid(const std::string& mask)
{
    size_t m = 0;
    while (m < mask.size()) {
        if (mask[m] == '[') {
            const size_t close = mask.find(']', m + 2);
            if (close == std::string::npos) return false;
            m = close;
        }
        ++m;
    }
    return true;
}

}  // namespace

bool matches_mask(const std::string& mask, const std::string& name)
{
    if (!mask_is_valid(mask)) return false;
    bool valid = true;
    return match_from(mask, 0, name, 0, valid) && valid;
}

TFilterPattern parse_filter_line(const std::string& line)
{
    TFilterPattern pattern;
    const size_t dot = line.find('.');
    pattern.database_mask = line.substr(0, dot);
    if (dot != std::string::npos) {
        pattern.has_table_mask = true;
        pattern.table_mask = line.substr(dot + 1);
    }
    return pattern;
}

std::vector<TFilterPattern> parse_filters(const std::string& text)
{
    std::vector<TFilterPattern> patterns;
    for (const auto& line : split_lines(text))
        if (!trim_text(line).empty()) patterns.push_back(parse_filter_line(line));
    return patterns;
}

std::string filters_text(const std::vector<std::string>& lines) { return join_lines(lines); }
