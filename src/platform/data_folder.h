#pragma once
// Where the shared data folder is, and the folder and file helpers every program
// uses around it.
#include <cstdint>
#include <string>

// Every program asks for its data folder below the all-users profile with this.
inline constexpr const char* kDataSubPath = "Velmar/Halvora";

// Mode of every folder the system creates: the manager, agents and service run as
// different users of one group, so owner and group get full access, others none.
inline constexpr unsigned kSharedFolderMode = 02770;

// Files and folders the process creates from now on get no access for others
// (umask 007), as kSharedFolderMode.
void restrict_new_files_to_group();
// $ALLUSERSPROFILE (default /var/lib) + "/" + sub_path + "/"; created when missing.
std::string get_shared_data_path(const std::string& sub_path);
// True when the folder exists or was created with all missing parents.
bool create_dir_tree(const std::string& path);
// The name after the last "/", or the whole path. Inline, as are the next, so the
// separately loaded mail library can use them without linking this layer.
inline std::string file_part(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
// Everything up to and including the last "/"; empty when there is none.
inline std::string folder_part(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
// Whether anything exists at the path.
bool path_exists(const std::string& path);
// Appends "/" to a non-empty text that does not end with one.
void add_trailing_backslash(std::string& text);
// Size of a regular file in bytes; 0 on any failure.
int64_t get_file_size(const std::string& file_name);
// Renames or moves a file (also to another file system) but never over an
// existing file; false with errno set (EEXIST when the target is there).
bool move_file_no_replace(const std::string& source, const std::string& target);
// Moves source to target unless target exists; never replaces a file that
// appears at the target meanwhile. Failures are silent.
void move_file_if_missing(const std::string& source, const std::string& target);
