#pragma once
// Small text helpers shared by every program.
#include <cstdint>
#include <string>
#include <vector>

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
// Items joined by "," with no blanks.
std::string join_string_list(const std::vector<std::string>& list);
