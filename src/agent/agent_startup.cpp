#include "agent/agent_startup.h"

#include <cctype>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include "backupset/trace_log.h"
#include "platform/agent_command.h"
#include "platform/data_folder.h"
#include "platform/program_path.h"

namespace {

std::vector<std::string> process_arguments(pid_t pid)
{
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

std::string process_program(pid_t pid)
{
    char buffer[4096];
    ssize_t n = ::readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    std::string path(buffer, static_cast<size_t>(n));
    const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
        path.resize(path.size() - deleted.size());
    return path;
}

}  // namespace

std::string pid_folder_path()
{
    std::string folder = get_shared_data_path(kDataSubPath) + "PIDs/";
    create_dir_tree(folder);
    return folder;
}

std::string pid_file_path(const std::string& key)
{
    std::string name = key;
    for (char& c : name)
        if (c == '/') c = '_';
    return pid_folder_path() + name + ".pid";
}

std::string agent_limit_path() { return get_shared_data_path(kDataSubPath) + "max_halvora_agent_count.lock"; }

bool terminate_process_by_id(pid_t pid, const std::string& key)
{
    if (pid <= 1 || pid == ::getpid()) return false;
    int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) return false;
    // Checked after the pidfd was taken: the descriptor keeps naming this process
    // even if the id were reused later, so the signal reaches what was checked.
    struct stat st {};
    bool same_owner = ::stat(("/proc/" + std::to_string(pid)).c_str(), &st) == 0 && st.st_uid == ::geteuid();
    std::vector<std::string> args = process_arguments(pid);
    bool is_agent = file_part(process_program(pid)) == file_part(program_file_path()) && args.size() >= 2 &&
                    TJobSelector(args[1]).key() == key;
    bool killed = false;
    if (same_owner && is_agent) killed = ::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0) == 0;
    ::close(pidfd);
    return killed;
}

void kill_stale_agent(const std::string& key)
{
    int fd = ::open(pid_file_path(key).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_size > 4096) {
        ::close(fd);
        return;
    }
    char buffer[4097];
    ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (n <= 0) return;
    std::string first(buffer, static_cast<size_t>(n));
    first = first.substr(0, first.find_first_of("\r\n"));
    TRACE_LOG("[%s] already started , it may has errors, kill it to run new job.", key.c_str());
    bool digits = !first.empty() && first.size() < 10;
    for (char c : first) digits = digits && std::isdigit(static_cast<unsigned char>(c));
    terminate_process_by_id(digits ? static_cast<pid_t>(std::stol(first)) : 0, key);
}

void delete_pid_file(const std::string& key) { ::unlink(pid_file_path(key).c_str()); }
