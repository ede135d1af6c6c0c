#include "agent/backup_parts.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "backupset/stream.h"

namespace fs = std::filesystem;

namespace {

std::string part_suffix(int32_t jobid) { return "." + std::to_string(jobid) + ".part"; }

bool ends_with(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A rename that fails when the target exists; link and unlink where the file
// system has no such rename.
int rename_no_replace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    ::unlink(from.c_str());
    return 0;
}

}  // namespace

std::string backup_part_path(const std::string& final_path, int32_t jobid) { return final_path + part_suffix(jobid); }

std::string reserve_backup_part(const std::string& stem, const std::string& extension, int32_t jobid,
                                std::string& error)
{
    for (int n = 1; n < 10000; ++n) {
        std::string name = n == 1 ? stem + extension : stem + " (" + std::to_string(n) + ")" + extension;
        struct stat st {};
        if (::lstat(name.c_str(), &st) == 0) continue;
        if (errno != ENOENT) {
            error = system_error_text(errno);
            return "";
        }
        int fd = ::open(backup_part_path(name, jobid).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                        0666);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST) {
            error = system_error_text(errno);
            return "";
        }
    }
    error = system_error_text(EEXIST);
    return "";
}

bool publish_backup_part(const std::string& final_path, int32_t jobid, std::string& error)
{
    const std::string part = backup_part_path(final_path, jobid);
    int code = rename_no_replace(part, final_path);
    if (code == 0) return true;
    error = system_error_text(code);
    ::unlink(part.c_str());
    return false;
}

void discard_backup_part(const std::string& final_path, int32_t jobid)
{
    ::unlink(backup_part_path(final_path, jobid).c_str());
}

std::vector<std::string> remove_leftover_parts(const std::string& folder, int32_t jobid, int depth)
{
    std::vector<std::string> removed;
    const std::string suffix = part_suffix(jobid);
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it.depth() >= depth) it.disable_recursion_pending();
        if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
        const std::string path = it->path().string();
        if (ends_with(path, suffix) && ::unlink(path.c_str()) == 0) removed.push_back(path);
    }
    return removed;
}
