#include "platform/report_files.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/data_folder.h"

std::string reports_folder() { return get_shared_data_path(kDataSubPath) + "Reports/"; }

std::string report_file_path(const std::string& filename)
{
    const size_t slash = filename.find_last_of("/\\");
    const std::string base = slash == std::string::npos ? filename : filename.substr(slash + 1);
    if (base.empty() || base == "." || base == "..") return {};
    return reports_folder() + base;
}

std::string create_report_file(const std::string& folder, const std::string& stem)
{
    for (int n = 1; n < 10000; ++n) {
        const std::string path = folder + stem + (n == 1 ? "" : " (" + std::to_string(n) + ")") + ".log";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST) break;
    }
    return folder + stem + ".log";
}
