/*
 * Inspects and removes names with lstat, unlink and rmdir, so links are never followed, and lists
 * folders through one opendir loop that skips the dot entries.
 */
#include "platform/file_names.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool name_exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool remove_name(const std::string& path) { return ::unlink(path.c_str()) == 0; }

namespace {

// Calls `each` with the folder's descriptor and every name but "." and "..".
template <typename Each>
bool for_each_name(const std::string& folder, Each each)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return false;
    while (const dirent* entry = ::readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            each(::dirfd(dir), entry->d_name);
    ::closedir(dir);
    return true;
}

}  // namespace

bool list_folder(const std::string& folder, std::vector<TFolderEntry>& entries)
{
    return for_each_name(folder, [&](int dir, const char* name) {
        struct stat st {};
        // The name is looked up relative to the open folder's descriptor; one gone between readdir
        // and fstatat, or failing stat otherwise, is skipped.
        if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
        entries.push_back({name, S_ISDIR(st.st_mode), static_cast<int64_t>(st.st_mtime)});
    });
}

bool remove_folder_name(const std::string& path) { return ::rmdir(path.c_str()) == 0; }

bool is_folder_name(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_file_name(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::vector<std::string>> folder_names(const std::string& folder)
{
    std::vector<std::string> names;
    // Nothing when the folder cannot be opened; an empty vector for an empty folder.
    if (!for_each_name(folder, [&](int, const char* name) { names.emplace_back(name); })) return std::nullopt;
    return names;
}

std::string name_start_within(const std::string& name, size_t max_bytes)
{
    if (name.size() <= max_bytes) return name;
    size_t keep = max_bytes;
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    return name.substr(0, keep);
}
