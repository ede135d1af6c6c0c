/*
 * Inspects other processes through /proc and kills one only when it runs as our effective user and
 * a caller's test accepts its program and arguments. kill_own_process_if takes a pidfd before
 * reading anything, then checks the owner of /proc/<pid>, reads the program and arguments, and
 * signals through that pidfd. read_own_small_file reads a small regular file owned by our user,
 * refusing links, other file types and files over the given size.
 */
#include "platform/own_process.h"

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/process_spawn.h"

namespace {

std::vector<std::string> process_arguments(int pid)
{
    // The arguments are NUL-separated; text after the last NUL is dropped, so an unreadable or
    // empty file yields no arguments.
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::vector<std::string> args;
    std::string text = s.str(), current;
    for (char c : text) {
        if (c == '\0') {
            args.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    return args;
}

std::string process_program(int pid)
{
    char buffer[4096];
    // readlink writes no terminating NUL; n <= 0 means the link could not be read, so the program
    // is empty.
    ssize_t n = ::readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    std::string path(buffer, static_cast<size_t>(n));
    // The kernel appends this suffix to the link when the running program's file has been removed
    // or replaced.
    const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
        path.resize(path.size() - deleted.size());
    return path;
}

}  // namespace

bool kill_own_process_if(
    int pid,
    const std::function<bool(const std::string& program, const std::vector<std::string>& arguments)>& is_target)
{
    int pidfd = open_process_fd(pid);
    if (pidfd < 0) return false;
    struct stat st {};
    // Ownership is judged by the uid of the /proc/<pid> directory against our effective uid.
    bool same_owner = ::stat(("/proc/" + std::to_string(pid)).c_str(), &st) == 0 && st.st_uid == ::geteuid();
    bool killed = false;
    if (same_owner && is_target(process_program(pid), process_arguments(pid)))
        killed = ::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0) == 0;
    ::close(pidfd);
    return killed;
}

std::optional<std::string> read_own_small_file(const std::string& path, size_t max_size)
{
    // O_NONBLOCK keeps opening a FIFO from hanging; S_ISREG below then rejects it.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        st.st_size > static_cast<off_t>(max_size)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string text(max_size, '\0');
    // A single read: a short read yields fewer bytes than the file holds.
    ssize_t n = ::read(fd, text.data(), max_size);
    ::close(fd);
    if (n <= 0) return std::nullopt;
    text.resize(static_cast<size_t>(n));
    return text;
}
