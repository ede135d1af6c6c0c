/*
 * Manages files written under temporary names. claim_part_file creates a file exclusively and
 * holds an flock on it. remove_unheld_part_file deletes such a file only when its lock can be
 * taken. part_name_beside builds such a name and, where it would exceed NAME_MAX, shortens it with
 * a digest that part_name_was_cut recognises. Both writer and remover check, after locking, that
 * the path still names the file they hold.
 */
#include "platform/part_files.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/data_folder.h"
#include "platform/file_lock.h"
#include "platform/file_names.h"

namespace {

// 64 bits printed as 16 hex digits.
constexpr size_t kDigestLength = 16;

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// FNV-1a: stable across builds and runs, as the writer and its clean-up may be
// different programs of different versions.
std::string name_digest(const std::string& name)
{
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : name) hash = (hash ^ c) * 1099511628211ull;
    char text[kDigestLength + 1];
    // Sixteen lowercase hex digits, zero-padded; part_name_was_cut relies on exactly this shape.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

}  // namespace

TPartClaim claim_part_file(const std::string& path, int& fd, int& error, unsigned mode)
{
    // O_EXCL makes an existing name fail with EEXIST, reported as kExists and never opened.
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, static_cast<mode_t>(mode));
    if (fd < 0) {
        error = errno;
        return errno == EEXIST ? TPartClaim::kExists : TPartClaim::kFailed;
    }
    struct stat mine {};
    struct stat named {};
    // Waits because a clean-up may briefly hold the lock on the new file. On failure, the name
    // just created is removed so it leaves no leftover.
    if (!lock_whole_file(fd, TLockWait::kWait) || ::fstat(fd, &mine) != 0) {
        error = errno;
        ::close(fd);
        ::unlink(path.c_str());
        fd = -1;
        return TPartClaim::kFailed;
    }
    // A clean-up may take the lock of the new file first and remove it.
    if (::lstat(path.c_str(), &named) != 0 || !same_file(mine, named)) {
        ::close(fd);
        fd = -1;
        return TPartClaim::kLost;
    }
    return TPartClaim::kTaken;
}

bool remove_unheld_part_file(const std::string& path)
{
    // O_NONBLOCK keeps a FIFO placed at the name from blocking the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat held {};
    struct stat named {};
    // The steps run in order and stop at the first failure: a held lock fails at once, and lstat
    // runs only after locking, so a file renamed or replaced meanwhile is not removed.
    const bool removed = ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && lock_whole_file(fd, TLockWait::kNoWait) &&
                         ::lstat(path.c_str(), &named) == 0 && same_file(held, named) && ::unlink(path.c_str()) == 0;
    ::close(fd);
    return removed;
}

std::string part_name_beside(const std::string& path, const std::string& suffix)
{
    const std::string name = file_part(path);
    // For example, a 250-byte name with the suffix ".part" totals 255 bytes, which is within
    // NAME_MAX (255), so it stays whole.
    if (name.size() + suffix.size() <= NAME_MAX) return path + suffix;
    const std::string digest = "~" + name_digest(name);
    // For example, a 300-byte name with ".part" keeps a start of at most 255 - 5 - 17 = 233 bytes,
    // then "~", 16 hex digits and ".part".
    return folder_part(path) + name_start_within(name, NAME_MAX - suffix.size() - digest.size()) + digest + suffix;
}

bool part_name_was_cut(const std::string& name)
{
    // Needs at least 17 characters, with "~" just before the final 16, each of which must be 0-9
    // or a-f.
    if (name.size() <= kDigestLength || name[name.size() - kDigestLength - 1] != '~') return false;
    for (size_t i = name.size() - kDigestLength; i < name.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(name[i])) || std::isupper(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}
