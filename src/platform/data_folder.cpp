#include "platform/data_folder.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fd_io.h"
#include "platform/file_copy.h"
#include "platform/text_utils.h"

namespace {

// Copies source into a new, exclusively created file beside target; returns its name.
std::string copyToTemporary(const std::string& source, const std::string& target)
{
    const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return {};
    struct stat st;
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(in);
        return {};
    }
    std::string temp = target + ".XXXXXX";
    const int out = mkostemp(temp.data(), O_CLOEXEC);
    if (out < 0) {
        close(in);
        return {};
    }
    bool ok = fchmod(out, st.st_mode & 07777) == 0 && copy_descriptor_content(in, out, {}) == 0;
    // The source is deleted afterwards: the copy must be on disk first.
    ok = ok && fsync(out) == 0;
    ok = close(out) == 0 && ok;
    close(in);
    if (!ok) {
        unlink(temp.c_str());
        return {};
    }
    return temp;
}

// Puts temp at target only when nothing is there; never replaces.
bool placeWithoutReplacing(const std::string& temp, const std::string& target)
{
    if (link(temp.c_str(), target.c_str()) == 0) {
        unlink(temp.c_str());
        return true;
    }
    if (errno == EEXIST) return false;
    // File systems without hard links.
    return renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0;
}

}  // namespace

bool path_exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

void restrict_new_files_to_group() { ::umask(007); }

std::string get_shared_data_path(const std::string& sub_path)
{
    const char* profile = std::getenv("ALLUSERSPROFILE");
    std::string path = profile && *profile ? profile : "/var/lib";
    if (path.back() != '/') path += '/';
    path += sub_path;
    if (!path_exists(path) && !create_dir_tree(path)) {
        std::error_code ignored;
        std::filesystem::create_directories(path, ignored);
    }
    add_trailing_backslash(path);
    return path;
}

bool create_dir_tree(const std::string& path)
{
    if (path.empty()) return false;
    std::string dir = path;
    if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (path_exists(dir)) return true;
    const int pos = last_char_pos(dir, '/');
    if (pos > 1 && !create_dir_tree(dir.substr(0, static_cast<size_t>(pos - 1)))) return false;
    if (mkdir(dir.c_str(), 0700) != 0) return errno == EEXIST && path_exists(dir);  // another process was first
    // mkdir ignores the set-group-id bit and applies the umask: set the mode itself.
    return chmod(dir.c_str(), kSharedFolderMode) == 0;
}

void add_trailing_backslash(std::string& text)
{
    if (!text.empty() && text.back() != '/') text += '/';
}

int64_t get_file_size(const std::string& file_name)
{
    struct stat st;
    if (stat(file_name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    return static_cast<int64_t>(st.st_size);
}

bool move_file_no_replace(const std::string& source, const std::string& target)
{
    if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EINVAL || errno == ENOSYS) {
        // A file system without that rename: a link fails on an existing target too.
        if (link(source.c_str(), target.c_str()) != 0) return false;
        unlink(source.c_str());
        return true;
    }
    if (errno != EXDEV) return false;
    // Another file system: a copy placed beside the target, then the source goes.
    if (path_exists(target)) {
        errno = EEXIST;
        return false;
    }
    const std::string temp = copyToTemporary(source, target);
    if (temp.empty()) return false;
    if (!placeWithoutReplacing(temp, target)) {
        const int error = errno;
        unlink(temp.c_str());
        errno = error;
        return false;
    }
    return unlink(source.c_str()) == 0;
}

void move_file_if_missing(const std::string& source, const std::string& target)
{
    if (path_exists(target) || !path_exists(source)) return;
    const std::string temp = copyToTemporary(source, target);
    if (temp.empty()) return;
    if (placeWithoutReplacing(temp, target))
        unlink(source.c_str());
    else
        unlink(temp.c_str());
}
