#pragma once
// Loading the archive library and holding its objects. The library is loaded once per
// path for the life of the process and never unloaded: objects it created may still be
// released late, and unloading code that threads of its own may run is not safe.
#include "backupset/sevenzip_abi.h"

#include <stdexcept>
#include <string>

class ESevenZipError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The archive is encrypted and no password was given.
class ESevenZipPasswordNeeded : public ESevenZipError {
public:
    using ESevenZipError::ESevenZipError;
};

// The archive is encrypted and the password given does not read it: a wrong
// password, as far as the library can tell.
class ESevenZipWrongPassword : public ESevenZipError {
public:
    using ESevenZipError::ESevenZipError;
};

// The library file; "/usr/lib/p7zip/7z.so" unless set otherwise.
std::string sevenzip_library_path();
void set_sevenzip_library_path(const std::string& path);

namespace sevenzip {

struct Library {
    std::string path;
    CreateObjectFunc CreateObject = nullptr;
    SysAllocStringFunc SysAllocString = nullptr;
    SysFreeStringFunc SysFreeString = nullptr;
    VariantClearFunc VariantClear = nullptr;

    // Text handed to the library must come from its own allocator.
    BSTR AllocString(const std::wstring& text) const;
};

// Loads the library at `path` or returns the one already loaded. Raises ESevenZipError
// "Error loading library %s" or "%s is not a 7z library".
const Library& load_library(const std::string& path);

// Owns one reference to an object of the library; only Release ever frees it.
template <class Vtbl>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() { reset(); }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;

    void reset()
    {
        if (p_) {
            Interface<Vtbl>* p = p_;
            p_ = nullptr;
            reinterpret_cast<const IUnknownVtbl*>(p->vtbl)->Release(p);
        }
    }
    void** put()
    {
        reset();
        return reinterpret_cast<void**>(&p_);
    }
    Interface<Vtbl>* get() const { return p_; }
    const Vtbl* operator->() const { return p_->vtbl; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    Interface<Vtbl>* p_ = nullptr;
};

// UTF-8 to the library's 4-byte wide text; bytes that are not UTF-8 pass as Latin-1.
std::wstring wide_text(const std::string& text);

// A readable text for a failed call.
std::string hresult_text(HRESULT code);

}  // namespace sevenzip
