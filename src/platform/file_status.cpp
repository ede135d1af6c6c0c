/*
 * Answers questions about paths with stat, which follows links, so a link reports its target's
 * kind, identity and time.
 */
#include "platform/file_status.h"

#include <sys/stat.h>

namespace {

bool status_of(const std::string& path, struct stat& st) { return ::stat(path.c_str(), &st) == 0; }

}  // namespace

bool folder_exists(const std::string& path)
{
    struct stat st {};
    return status_of(path, st) && S_ISDIR(st.st_mode);
}

bool file_exists(const std::string& path)
{
    struct stat st {};
    return status_of(path, st) && S_ISREG(st.st_mode);
}

bool is_same_file(const std::string& a, const std::string& b)
{
    struct stat sa {};
    struct stat sb {};
    // Two paths name one file when device and inode numbers both match, which also holds for two
    // hard links.
    return status_of(a, sa) && status_of(b, sb) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::optional<std::time_t> file_modified_time(const std::string& path)
{
    struct stat st {};
    if (!status_of(path, st)) return std::nullopt;
    return st.st_mtime;
}
