#include "platform/file_names.h"

#include <sys/stat.h>
#include <unistd.h>

bool name_exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool remove_name(const std::string& path) { return ::unlink(path.c_str()) == 0; }
