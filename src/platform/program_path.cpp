/*
 * Finds the running program's path through the /proc/self/exe link and derives its folder from it.
 */
#include "platform/program_path.h"

#include "platform/data_folder.h"

#include <climits>
#include <unistd.h>

std::string program_file_path()
{
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
    // A result that fills the whole buffer may be cut short, so it is treated as unknown.
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buf) return {};
    return std::string(buf, static_cast<size_t>(n));
}

std::string program_folder() { return folder_part(program_file_path()); }
