#pragma once
// The line-based texts a job keeps in tbljob: the database selection, the dump
// options, the name rule, extra dump options, the restore password list and the
// display text of restore and synchronisation jobs. Written with CR LF line ends;
// read with CR LF, LF or CR.
#include <cstdint>
#include <string>
#include <vector>

// Every line ended by CR LF, the last one too.
std::string join_lines(const std::vector<std::string>& lines);

// One line of the database selection: a database alone (whole) or with tables.
struct TDatabaseSelection {
    std::string database;
    std::vector<std::string> tables;  // empty: the whole database
};

// "db" or "db[t1,t2]"; a line without "[" names a whole database, "db[]" one
// empty table name, and "db[x" (no "]") a whole database.
TDatabaseSelection parse_selection_line(const std::string& line);
std::vector<TDatabaseSelection> parse_database_selection(const std::string& text);
std::string selection_line(const TDatabaseSelection& item);
std::string database_selection_text(const std::vector<TDatabaseSelection>& items);

// `backupoptions`: "%d %d %d" = option bits, packet size in MB, network buffer length.
struct TDumpOptions {
    int32_t option_bits = 0;
    int32_t packet_size = 8;
    int32_t net_buffer_length = 200;
};
// Up to three numbers are read; missing ones keep the agent's 0, 8, 200.
TDumpOptions parse_dump_options(const std::string& text);
// Reads up to three numbers into `options` in order and tells how many were read.
int read_dump_options(const std::string& text, TDumpOptions& options);
std::string dump_options_text(int32_t option_bits, int32_t packet_size, int32_t net_buffer_length);
// The dump options panel's defaults: bits 2, 10 and 14; 8 MB; 4096.
constexpr int32_t kDefaultOptionBits = (1 << 2) | (1 << 10) | (1 << 14);
constexpr int32_t kPanelPacketSize = 8;
constexpr int32_t kPanelNetBufferLength = 4096;

// `namerule`: "0" + the default pattern, or "1" + the user's pattern.
extern const char* const kDefaultNameRule;  // "0[server]_[database]_[table]_[datetime]"
std::string name_rule_text(bool custom, const std::string& pattern);
// The editor shows the default rule when the first character is "0", otherwise
// the custom rule with name_rule_pattern.
bool name_rule_is_custom(const std::string& text);
// What the agent applies: the text after its first character, whatever that is.
std::string name_rule_pattern(const std::string& text);

// `extra_options`: every trimmed line with one blank before it (" --a --b").
std::string extra_options_switches(const std::string& text);

// `descryptpwdlist`: one password a line.
std::vector<std::string> parse_password_list(const std::string& text);
std::string password_list_text(const std::vector<std::string>& passwords);

// `databases` of restore and synchronisation jobs, shown in the job lists:
// "[server->db]" or "[server->db->table]" joined by ",".
struct TDisplayItem {
    std::string servername;
    std::string dbname;
    std::string tablename;
    int32_t level = 0;  // 1 = table item
};
std::string display_item_text(const TDisplayItem& item);
std::string display_text(const std::vector<TDisplayItem>& items);
