#pragma once
// Filter patterns of backup and synchronisation jobs (`filters`): one pattern a
// line, a database mask optionally followed by "." and a table mask.
#include <string>
#include <vector>

// The platform's file-mask rules, without regard to letter case: "*" any run of
// characters, "?" one character, "[abc]" / "[a-z]" one of a set, "[!a-z]" one
// not in it. A mask with an unclosed "[" matches nothing.
bool matches_mask(const std::string& mask, const std::string& name);

struct TFilterPattern {
    std::string database_mask;
    bool has_table_mask = false;
    std::string table_mask;
};

// Split at the first "."; blank lines are skipped.
TFilterPattern parse_filter_line(const std::string& line);
std::vector<TFilterPattern> parse_filters(const std::string& text);
std::string filters_text(const std::vector<std::string>& lines);
