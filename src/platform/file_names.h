#pragma once
// A name in the file system as itself: a link is looked at and removed, never
// followed.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Whether the name is taken; false with errno set (ENOENT when it is free).
bool name_exists(const std::string& path);
// Removes a file or a link (never a folder); false with errno set.
bool remove_name(const std::string& path);

struct TFolderEntry {
    std::string name;
    bool is_folder = false;     // a link to a folder is not one
    int64_t modified_unix = 0;  // seconds since 1970
};
// What lies in `folder` (not below it), without "." and ".."; a name removed while
// listed is left out. False with errno set when the folder cannot be read.
bool list_folder(const std::string& folder, std::vector<TFolderEntry>& entries);
// Removes an empty folder; false with errno set.
bool remove_folder_name(const std::string& path);
// Whether the name is a folder itself (a link to one is not).
bool is_folder_name(const std::string& path);
// Whether the name is a regular file itself (a link to one is not).
bool is_file_name(const std::string& path);
// The names in a folder, without "." and ".."; nothing when it cannot be read.
std::optional<std::vector<std::string>> folder_names(const std::string& folder);

// The longest start of `name` of at most `max_bytes` bytes that ends between two
// UTF-8 letters, so a name cut to fit a limit stays valid where it was.
std::string name_start_within(const std::string& name, size_t max_bytes);
