#pragma once
// Small free helpers shared by every program: where the shared data folder is,
// folder creation, file size, number and list texts.
#include <cstdint>
#include <string>
#include <vector>

#include <pugixml.hpp>

// Every program asks for its data folder below the all-users profile with this.
inline constexpr const char* kDataSubPath = "Velmar/Halvora";

// Mode of every folder the system creates: the manager, agents and service run as
// different users of one group, so owner and group get full access, others none.
inline constexpr unsigned kSharedFolderMode = 02770;

// $ALLUSERSPROFILE (default /var/lib) + "/" + sub_path + "/"; created when missing.
std::string get_shared_data_path(const std::string& sub_path);
// True when the folder exists or was created with all missing parents.
bool create_dir_tree(const std::string& path);
// 1-based position of the last `c` in `text`, 0 when absent.
int last_char_pos(const std::string& text, char c);
// Appends "/" to a non-empty text that does not end with one.
void add_trailing_backslash(std::string& text);
// The calling thread's errno and its message.
void last_error_text(std::string& text, uint32_t& code);
// Size of a regular file in bytes; 0 on any failure.
int64_t get_file_size(const std::string& file_name);
// 1234567 -> "1,234,567".
std::string format_thousands(int64_t value);
// Text of the first direct child element named exactly `name`, else the default.
std::string xml_child_text(const pugi::xml_node& node, const char* name, const std::string& default_text);
// Moves source to target unless target exists; never replaces a file that
// appears at the target meanwhile. Failures are silent.
void move_file_if_missing(const std::string& source, const std::string& target);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case; empty on failure.
std::string new_guid_text();
// Splits at CR LF, LF or CR; a final line break does not make an empty line.
std::vector<std::string> split_lines(const std::string& text);
// Without leading and trailing blanks and control characters.
std::string trim_text(const std::string& text);
// Items joined by "," with no blanks.
std::string join_string_list(const std::vector<std::string>& list);
