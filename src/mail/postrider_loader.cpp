#include "mail/postrider_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace {

std::string executable_folder()
{
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "./";
    std::string exe(path, static_cast<size_t>(n));
    return exe.substr(0, exe.find_last_of('/') + 1);
}

}  // namespace

const char* const TPostriderLibrary::FileName = "libpostrider.so";

std::string TPostriderLibrary::DefaultPath() { return executable_folder() + FileName; }

TPostriderLibrary::TPostriderLibrary(const std::string& path)
{
    // A full path only: the library search order never decides which code sends mail.
    if (path.empty() || path.front() != '/') {
        loadError_ = "not a full path: " + path;
        return;
    }
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = dlerror();
        loadError_ = why ? why : path;
    }
}

TPostriderLibrary::~TPostriderLibrary()
{
    if (handle_) dlclose(handle_);
}

void* TPostriderLibrary::Symbol(const char* name) const
{
    return handle_ ? dlsym(handle_, name) : nullptr;
}
