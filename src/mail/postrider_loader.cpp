/*
 * Opens libpostrider.so by absolute path and keeps the handle for Symbol lookups until
 * destruction. A failed load leaves handle_ null with the reason in loadError_, and Symbol then
 * returns null.
 */
#include "mail/postrider_loader.h"

#include "platform/program_path.h"

#include <dlfcn.h>

const char* const TPostriderLibrary::FileName = "libpostrider.so";

std::string TPostriderLibrary::DefaultPath() { return program_folder() + FileName; }

TPostriderLibrary::TPostriderLibrary(const std::string& path)
{
    // A full path only: the library search order never decides which code sends mail.
    if (path.empty() || path.front() != '/') {
        loadError_ = "not a full path: " + path;
        return;
    }
    // RTLD_NOW resolves every symbol at load, so a missing dependency fails here instead of at a
    // later call.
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

void* TPostriderLibrary::Symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }
