/*
 * Resolves report paths in the shared data folder, and creates each new report file under a name
 * of its own by trying names with rising numbers until one can be created.
 */
#include "platform/report_files.h"

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/data_folder.h"
#include "platform/fd_io.h"
#include "platform/file_names.h"

std::string reports_folder() { return get_shared_data_path(kDataSubPath) + "Reports/"; }

std::string report_file_path(const std::string& filename)
{
    // Both separators count: "a/b.log" and "..\\x.log" keep only "b.log" and "x.log".
    const size_t slash = filename.find_last_of("/\\");
    const std::string base = slash == std::string::npos ? filename : filename.substr(slash + 1);
    if (base.empty() || base == "." || base == "..") return {};
    return reports_folder() + base;
}

std::string create_report_file(const std::string& folder, const std::string& name, const std::string& stamp)
{
    // The longest number suffix and extension, 11 characters, are kept free beside the stamp.
    static const size_t kLongestTail = std::string(" (9999).log").size();
    // When the stamp and the tail alone exceed NAME_MAX, the name's share is zero instead of an
    // unsigned wrap.
    const std::string stem = name_start_within(name,
                                               NAME_MAX - std::min<size_t>(NAME_MAX, stamp.size() + kLongestTail)) +
                             stamp;
    for (int n = 1; n < 10000; ++n) {
        const std::string path = folder + stem + (n == 1 ? "" : " (" + std::to_string(n) + ")") + ".log";
        const int fd = open_for_writing(path, true, 0666);
        if (fd >= 0) {
            // Closed at once: the empty file only claims the name.
            close_fd(fd);
            return path;
        }
        // Any failure other than a taken name ends the search.
        if (errno != EEXIST) break;
    }
    // Reached after 9999 taken names or another error: the first name, without a file.
    return folder + stem + ".log";
}
