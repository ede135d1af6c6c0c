#include "platform/report_files.h"

#include "platform/data_folder.h"

std::string reports_folder() { return get_shared_data_path(kDataSubPath) + "Reports/"; }

std::string report_file_path(const std::string& filename)
{
    const size_t slash = filename.find_last_of("/\\");
    const std::string base = slash == std::string::npos ? filename : filename.substr(slash + 1);
    if (base.empty() || base == "." || base == "..") return {};
    return reports_folder() + base;
}
