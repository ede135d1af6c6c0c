/*
 * Writes and reads the line texts a job keeps in tbljob. Each text has a writer and a reader that
 * mirror each other: selection lines go through selection_line and parse_selection_line, dump
 * options through dump_options_text and read_dump_options, and line lists through join_lines and
 * split_lines. Nothing here touches the catalogue: callers store and load the strings themselves.
 */
#include "catalog/settings_texts.h"
#include "platform/text_utils.h"

#include <cstdio>

const char* const kDefaultNameRule = "0[server]_[database]_[table]_[datetime]";

std::string join_lines(const std::vector<std::string>& lines)
{
    std::string text;
    // Every line gets CR LF, the last one too, so an empty list gives an empty string and
    // {"a","b"} gives "a\r\nb\r\n".
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

TDatabaseSelection parse_selection_line(const std::string& line)
{
    TDatabaseSelection item;
    const size_t open = line.find('[');
    if (open == std::string::npos) {
        item.database = line;
        return item;
    }
    item.database = line.substr(0, open);
    // The first "]" is searched from the start of the line, not after "[". In "a]b[c" it comes
    // before "[", so the item keeps database "a" with no tables, just as when "]" is missing.
    const size_t close = line.find(']');
    if (close == std::string::npos || close < open) return item;
    const std::string list = line.substr(open + 1, close - open - 1);
    size_t start = 0;
    // The list is split on every comma and empty pieces are kept: "db[t1,,t2]" gives three names
    // with an empty one in the middle, and "db[]" gives one empty name.
    for (;;) {
        const size_t comma = list.find(',', start);
        item.tables.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return item;
}

std::vector<TDatabaseSelection> parse_database_selection(const std::string& text)
{
    std::vector<TDatabaseSelection> items;
    for (const auto& line : split_lines(text)) items.push_back(parse_selection_line(line));
    return items;
}

std::string selection_line(const TDatabaseSelection& item)
{
    if (item.tables.empty()) return item.database;
    std::string line = item.database + "[";
    // Tables are joined with commas and no blanks. An item read from "db[]" has one empty table
    // and is written back as "db[]", not as "db".
    for (size_t i = 0; i < item.tables.size(); ++i) line += (i ? "," : "") + item.tables[i];
    return line + "]";
}

std::string database_selection_text(const std::vector<TDatabaseSelection>& items)
{
    std::vector<std::string> lines;
    for (const auto& item : items) lines.push_back(selection_line(item));
    return join_lines(lines);
}

int read_dump_options(const std::string& text, TDumpOptions& options)
{
    // The caller's current values are the starting point, so sscanf replaces only the numbers it
    // read. "5 16" gives bits 5 and packet size 16 and keeps the old buffer length.
    int values[3] = {options.option_bits, options.packet_size, options.net_buffer_length};
    const int read = std::sscanf(text.c_str(), "%d %d %d", &values[0], &values[1], &values[2]);
    options.option_bits = values[0];
    options.packet_size = values[1];
    options.net_buffer_length = values[2];
    // sscanf returns EOF, a negative value, for a text with nothing to read, such as an empty
    // string. That case is reported as zero numbers read.
    return read < 0 ? 0 : read;
}

TDumpOptions parse_dump_options(const std::string& text)
{
    TDumpOptions options;
    read_dump_options(text, options);
    return options;
}

std::string dump_options_text(int32_t option_bits, int32_t packet_size, int32_t net_buffer_length)
{
    return std::to_string(option_bits) + " " + std::to_string(packet_size) + " " + std::to_string(net_buffer_length);
}

std::string name_rule_text(bool custom, const std::string& pattern)
{
    // A default rule ignores `pattern` and always stores the fixed text "0" plus the default
    // pattern.
    return custom ? "1" + pattern : std::string(kDefaultNameRule);
}

// An empty text counts as custom, and so does any first character other than "0".
// name_rule_pattern gives an empty pattern for an empty text.
bool name_rule_is_custom(const std::string& text) { return text.empty() || text[0] != '0'; }

std::string name_rule_pattern(const std::string& text) { return text.empty() ? "" : text.substr(1); }

std::string extra_options_switches(const std::string& text)
{
    std::string switches;
    // The whole text is trimmed before it is split, so blank lines at its start or end add
    // nothing. "--a\r\n  --b " gives " --a --b".
    for (const auto& line : split_lines(trim_text(text))) switches += " " + trim_text(line);
    return switches;
}

std::vector<std::string> parse_password_list(const std::string& text) { return split_lines(text); }

std::string password_list_text(const std::vector<std::string>& passwords) { return join_lines(passwords); }

std::string display_item_text(const TDisplayItem& item)
{
    // Only level 1 shows the table. Every other level, including values that match neither 0 nor
    // 1, shows only server and database.
    if (item.level == 1) return "[" + item.servername + "->" + item.dbname + "->" + item.tablename + "]";
    return "[" + item.servername + "->" + item.dbname + "]";
}

std::string display_text(const std::vector<TDisplayItem>& items)
{
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) text += (i ? "," : "") + display_item_text(items[i]);
    return text;
}
