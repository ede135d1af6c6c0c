/*
 * Keeps one instance per name. The constructor builds the lock path from user_runtime_folder,
 * opens the file and tries a whole-file lock without waiting. It keeps the descriptor only when it
 * gets the lock.
 */
#include "platform/single_instance.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_lock.h"

namespace {

// A folder of our own that nobody else can write to or replace.
bool private_folder(const std::string& path)
{
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    // lstat does not follow links, so a symlink planted at the path fails S_ISDIR. The folder must
    // also belong to this user and have no group or other permission bits.
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

}  // namespace

std::string user_runtime_folder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    if (runtime && *runtime == '/' && stat(runtime, &st) == 0 && S_ISDIR(st.st_mode)) return runtime;
    const std::string fallback = "/tmp/halvora-" + std::to_string(getuid());
    return private_folder(fallback) ? fallback : std::string();
}

std::string TSingleInstance::LockPath(const std::string& name)
{
    const std::string folder = user_runtime_folder();
    if (folder.empty()) return {};
    return folder + (folder.back() == '/' ? "" : "/") + name + ".lock";
}

TSingleInstance::TSingleInstance(const std::string& name) : path_(LockPath(name))
{
    if (path_.empty()) return;
    fd_ = open_lock_file(path_, 0600);
    if (fd_ < 0) return;
    if (lock_whole_file(fd_, TLockWait::kNoWait)) {
        state_ = State::Held;
        return;
    }
    // Any failure other than a lock held elsewhere leaves the program to run unguarded.
    state_ = errno == EWOULDBLOCK ? State::HeldElsewhere : State::Unavailable;
    close_lock_file(fd_);
    fd_ = -1;
}

TSingleInstance::~TSingleInstance() { close_lock_file(fd_); }
