/*
 * Matches names against case-insensitive file masks and splits filter text into database and table
 * masks. A mask must pass a check for closed sets and then parse into tokens, each run of stars
 * being one token and every other element a one-character test. The tokens are then walked against
 * the name, backing up only to the last star seen. A mask that fails either check matches no name.
 */
#include "catalog/filter_mask.h"

#include "catalog/settings_texts.h"
#include "platform/text_utils.h"

#include <cctype>
#include <utility>
#include <vector>

namespace {

// Goes through unsigned char so bytes above 127 never reach tolower as negative values.
unsigned char fold(char c) { return static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c))); }

// One element of a mask: "*", or something that matches exactly one character.
struct MaskToken {
    enum Kind { kStar, kAny, kChar, kSet } kind = kChar;
    unsigned char c = 0;                                          // kChar, folded
    bool negate = false;                                          // kSet
    std::vector<std::pair<unsigned char, unsigned char>> ranges;  // kSet, folded

    bool matches(char n) const
    {
        const unsigned char f = fold(n);
        switch (kind) {
        case kAny: return true;
        case kChar: return f == c;
        case kSet: {
            bool found = false;
            // Example: "[a-c]" holds the range (a,c); "B" folds to "b" and lies inside, so the
            // plain set matches and "[!a-c]" does not.
            for (const auto& [low, high] : ranges) found = found || (f >= low && f <= high);
            return found != negate;
        }
        default: return false;
        }
    }
};

// Reads "[...]" at mask[m]; a "]" right after "[" or "[!" belongs to the set. False
// when the set is not closed.
bool parse_set(const std::string& mask, size_t& m, MaskToken& token)
{
    token.kind = MaskToken::kSet;
    ++m;  // past "["
    if (m < mask.size() && mask[m] == '!') {
        token.negate = true;
        ++m;
    }
    bool first = true;
    // The first-character exception lets "[]a]" hold both "]" and "a".
    while (m < mask.size() && (mask[m] != ']' || first)) {
        first = false;
        unsigned char low = fold(mask[m]), high = low;
        // A "-" makes a range only when a character other than "]" follows it; in "[a-]" the "-"
        // is a member of its own.
        if (m + 2 < mask.size() && mask[m + 1] == '-' && mask[m + 2] != ']') {
            high = fold(mask[m + 2]);
            m += 2;
        }
        token.ranges.emplace_back(low, high);
        ++m;
    }
    if (m >= mask.size()) return false;
    ++m;  // past "]"
    return true;
}

bool parse_mask(const std::string& mask, std::vector<MaskToken>& tokens)
{
    size_t m = 0;
    while (m < mask.size()) {
        MaskToken token;
        if (mask[m] == '*') {
            token.kind = MaskToken::kStar;
            while (m < mask.size() && mask[m] == '*') ++m;
        } else if (mask[m] == '?') {
            token.kind = MaskToken::kAny;
            ++m;
        } else if (mask[m] == '[') {
            if (!parse_set(mask, m, token)) return false;
        } else {
            token.c = fold(mask[m]);
            ++m;
        }
        tokens.push_back(std::move(token));
    }
    return true;
}

bool mask_is_valid(const std::string& mask)
{
    size_t m = 0;
    while (m < mask.size()) {
        if (mask[m] == '[') {
            // Searching from m + 2 skips the character right after "[", in line with parse_set
            // taking a "]" there as a member.
            const size_t close = mask.find(']', m + 2);
            if (close == std::string::npos) return false;
            m = close;
        }
        ++m;
    }
    return true;
}

// Every token but "*" takes exactly one character, so on a mismatch only the last
// "*" needs to take one character more: earlier stars can gain nothing by taking
// more. The time is bounded by mask length times name length, whatever the stars.
bool match_tokens(const std::vector<MaskToken>& tokens, const std::string& name)
{
    size_t t = 0, n = 0;
    size_t star = std::string::npos, star_n = 0;
    while (n < name.size()) {
        if (t < tokens.size() && tokens[t].kind == MaskToken::kStar) {
            // The star first takes no characters; star_n records where its run begins.
            star = t++;
            star_n = n;
        } else if (t < tokens.size() && tokens[t].matches(name[n])) {
            ++t;
            ++n;
        } else if (star != std::string::npos) {
            // Example: "a*c" against "abcd": the star takes nothing, then "b", and "c" matches;
            // "d" is left over, so the star takes "bc", then "bcd", and the name runs out with "c"
            // unmatched, giving false.
            t = star + 1;
            n = ++star_n;
        } else {
            return false;
        }
    }
    while (t < tokens.size() && tokens[t].kind == MaskToken::kStar) ++t;
    // Stars left at the end may take nothing, so "abc*" matches "abc".
    return t == tokens.size();
}

}  // namespace

bool matches_mask(const std::string& mask, const std::string& name)
{
    std::vector<MaskToken> tokens;
    if (!mask_is_valid(mask) || !parse_mask(mask, tokens)) return false;
    return match_tokens(tokens, name);
}

TFilterPattern parse_filter_line(const std::string& line)
{
    TFilterPattern pattern;
    const size_t dot = line.find('.');
    // With no ".", substr(0, npos) keeps the whole line as the database mask and has_table_mask
    // stays false; "db.t.x" gives the table mask "t.x".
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
