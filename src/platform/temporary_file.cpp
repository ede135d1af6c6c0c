/*
 * Makes and cleans up hidden part files beside a final path. TTemporaryBeside::Create picks a
 * random ".<6 characters>.part" name and claims it through claim_part_file. It keeps that
 * descriptor as a lock and hands the caller a duplicate to write to. remove_dead_temporaries later
 * deletes such names whose lock is no longer held. publish_whole_file writes a file under a
 * temporary name and links it into place, and create_private_temporary_folder makes a fresh folder
 * under TMPDIR.
 */
#include "platform/temporary_file.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fd_io.h"
#include "platform/file_names.h"
#include "platform/part_files.h"

namespace {

constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr size_t kLetterCount = 52;
constexpr int kSuffixLength = 6;
constexpr int kAttempts = 100;
constexpr char kPartExtension[] = ".part";

// The first character is a letter, so the suffix never reads as a backup part's
// ".<job id>.part", and the two clean-ups never take each other's files.
bool random_suffix(std::string& suffix)
{
    unsigned char bytes[kSuffixLength];
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) return false;
    suffix = ".";
    for (int i = 0; i < kSuffixLength; ++i)
        suffix += kLetters[bytes[i] % (i == 0 ? kLetterCount : sizeof kLetters - 1)];
    suffix += kPartExtension;
    return true;
}

// The final name a temporary file's name stands for; empty for any other name.
std::string final_name_of(const std::string& name)
{
    // tail is the dot, the 6 characters and ".part", which makes 12. For example,
    // "x.tar.aB3c9z.part" has 17 characters, so at is 5. name[5] is the dot, 'a' is a letter and
    // "B3c9z" is alphanumeric, so "x.tar" is returned.
    const size_t tail = 1 + kSuffixLength + sizeof kPartExtension - 1;
    if (name.size() <= tail || !name.ends_with(kPartExtension)) return "";
    const size_t at = name.size() - tail;
    if (name[at] != '.' || !std::isalpha(static_cast<unsigned char>(name[at + 1]))) return "";
    for (size_t i = at + 2; i < at + 1 + kSuffixLength; ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return "";
    return name.substr(0, at);
}

bool is_ours(const std::string& final_name, const std::vector<std::string>& extensions)
{
    if (final_name.empty()) return false;
    for (const std::string& extension : extensions)
        if (final_name.ends_with(extension)) return true;
    return part_name_was_cut(final_name);
}

}  // namespace

TTemporaryBeside::~TTemporaryBeside() { Release(); }

int TTemporaryBeside::Create(const std::string& final_path)
{
    Release();
    std::string suffix;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (!random_suffix(suffix)) return -1;
        path_ = part_name_beside(final_path, suffix);
        int fd = -1, error = 0;
        const TPartClaim claim = claim_part_file(path_, fd, error);
        if (claim == TPartClaim::kFailed) {
            errno = error;
            return -1;
        }
        // Any other claim means the name is in use, so another random name is tried, up to
        // kAttempts times before EEXIST.
        if (claim != TPartClaim::kTaken) continue;
        // The lock stays with its own descriptor while the writer closes its copy.
        const int writer = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (writer < 0) {
            error = errno;
            ::unlink(path_.c_str());
            ::close(fd);
            errno = error;
            return -1;
        }
        lock_ = fd;
        return writer;
    }
    errno = EEXIST;
    return -1;
}

void TTemporaryBeside::Release() { close_and_clear(lock_); }

std::vector<std::string> remove_dead_temporaries(const std::string& folder, const std::vector<std::string>& extensions)
{
    std::vector<std::string> removed;
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    for (const std::string& name : folder_names(folder).value_or(std::vector<std::string>{})) {
        const std::string path = prefix + name;
        if (is_ours(final_name_of(name), extensions) && remove_unheld_part_file(path)) removed.push_back(path);
    }
    return removed;
}

int publish_whole_file(const std::string& path, const char* data, size_t size, unsigned mode)
{
    // Cut as the part names are, so that any name the file system takes can be published.
    std::string temp = part_name_beside(path, ".XXXXXX");
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    int error = 0;
    // fchmod is needed because mkostemp creates the file 0600. fsync makes the content durable
    // before the name appears.
    if (::fchmod(fd, static_cast<mode_t>(mode)) != 0 || !write_all(fd, data, size) || ::fsync(fd) != 0)
        error = errno ? errno : EIO;
    if (::close(fd) != 0 && !error) error = errno;
    // Unlike rename, link never replaces a file already at path. An existing file is left in place
    // and the call still returns 0.
    if (!error && ::link(temp.c_str(), path.c_str()) != 0 && errno != EEXIST) error = errno;
    ::unlink(temp.c_str());
    return error;
}

std::string create_private_temporary_folder(const std::string& prefix)
{
    const char* tmp = std::getenv("TMPDIR");
    // TMPDIR counts only when it is absolute. mkdtemp makes the folder 0700, and an empty string
    // means it failed.
    std::string path = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/" + prefix + "XXXXXX";
    return mkdtemp(path.data()) ? path : std::string();
}
