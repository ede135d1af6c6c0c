#include "platform/temporary_file.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include "platform/data_folder.h"

namespace {

constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr int kSuffixLength = 6;
constexpr int kAttempts = 100;

bool random_suffix(std::string& suffix)
{
    unsigned char bytes[kSuffixLength];
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) return false;
    suffix.clear();
    for (unsigned char b : bytes) suffix += kLetters[b % (sizeof kLetters - 1)];
    return true;
}

}  // namespace

int create_temporary_beside(const std::string& final_path, std::string& temp_path)
{
    // A final name near the limit still leaves room for the suffix.
    std::string stem = file_part(final_path);
    if (stem.size() + 1 + kSuffixLength > NAME_MAX) stem.resize(NAME_MAX - 1 - kSuffixLength);
    stem = folder_part(final_path) + stem + ".";
    std::string suffix;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (!random_suffix(suffix)) return -1;
        temp_path = stem + suffix;
        const int fd = ::open(temp_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}
