#pragma once
// What a path names, links followed: its kind, its identity, its time.
#include <ctime>
#include <optional>
#include <string>

// Whether the path is a folder, or a link to one.
bool folder_exists(const std::string& path);
// Whether the path is a regular file, or a link to one.
bool file_exists(const std::string& path);
// Whether both paths name one file; false when either is missing.
bool is_same_file(const std::string& a, const std::string& b);
// When the file was last changed; nothing when it is not there.
std::optional<std::time_t> file_modified_time(const std::string& path);
