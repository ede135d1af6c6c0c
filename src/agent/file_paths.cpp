/*
 * Cuts the file name from a path at its last slash, and tests existence with stat.
 */
#include "agent/file_paths.h"

#include <sys/stat.h>

std::string file_part(const std::string& path)
{
    size_t cut = path.rfind('/');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool path_exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}
