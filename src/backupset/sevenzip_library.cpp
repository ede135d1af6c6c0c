/*
 * Loads the 7z shared library once per path into a process-wide map, and accepts it only if it
 * exports the five entry points and reports interface type 0. g_mutex guards both the configured
 * path and the map. load_library holds that lock across dlopen, so two threads asking for one path
 * load it once. The rest converts UTF-8 to wide text with a Latin-1 fallback and turns HRESULT
 * codes into messages.
 */
#include "backupset/sevenzip_library.h"

#include <cstdio>
#include <dlfcn.h>
#include <map>
#include <memory>
#include <mutex>

namespace {

std::mutex g_mutex;
std::string g_path = "/usr/lib/p7zip/7z.so";
// Entries are never erased, so references returned by load_library stay valid for the life of the
// process.
std::map<std::string, std::unique_ptr<sevenzip::Library>> g_loaded;

std::string format_path(const char* pattern, const std::string& path)
{
    std::string text(pattern);
    return text.replace(text.find("%s"), 2, path);
}

}  // namespace

std::string sevenzip_library_path()
{
    std::lock_guard lock(g_mutex);
    return g_path;
}

void set_sevenzip_library_path(const std::string& path)
{
    std::lock_guard lock(g_mutex);
    g_path = path;
}

namespace sevenzip {

BSTR Library::AllocString(const std::wstring& text) const
{
    BSTR s = SysAllocString(text.c_str());
    // A null result from the library's allocator becomes ESevenZipError, so callers never hold a
    // null BSTR.
    if (!s) throw ESevenZipError("Out of memory");
    return s;
}

const Library& load_library(const std::string& path)
{
    std::lock_guard lock(g_mutex);
    if (auto it = g_loaded.find(path); it != g_loaded.end()) return *it->second;

    // RTLD_NOW resolves every symbol here, so a broken library fails at load rather than at first
    // call. RTLD_LOCAL keeps its symbols out of the global namespace.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw ESevenZipError(format_path("Error loading library %s", path));

    auto lib = std::make_unique<Library>();
    lib->path = path;
    lib->CreateObject = reinterpret_cast<CreateObjectFunc>(::dlsym(handle, "CreateObject"));
    lib->SysAllocString = reinterpret_cast<SysAllocStringFunc>(::dlsym(handle, "SysAllocString"));
    lib->SysFreeString = reinterpret_cast<SysFreeStringFunc>(::dlsym(handle, "SysFreeString"));
    lib->VariantClear = reinterpret_cast<VariantClearFunc>(::dlsym(handle, "VariantClear"));
    auto getModuleProp = reinterpret_cast<GetModulePropFunc>(::dlsym(handle, "GetModuleProp"));

    // Our slot tables assume IUnknown without a virtual destructor; the library
    // states its own layout as interface type 0, and anything else is refused.
    bool usable = lib->CreateObject && lib->SysAllocString && lib->SysFreeString && lib->VariantClear && getModuleProp;
    if (usable) {
        PROPVARIANT prop{};
        const HRESULT rc = getModuleProp(kModulePropInterfaceType, &prop);
        usable = rc == S_OK && prop.vt == VT_UI4 && prop.ulVal == 0;
        lib->VariantClear(&prop);
    }
    if (!usable) {
        ::dlclose(handle);
        throw ESevenZipError(format_path("%s is not a 7z library", path));
    }
    // Only a library that passed the checks reaches the map. A refused one was closed, so a later
    // call with the same path tries again.
    return *g_loaded.emplace(path, std::move(lib)).first->second;
}

std::wstring wide_text(const std::string& text)
{
    std::wstring out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned c = s[i];
        // The lead byte sets how many continuation bytes follow: F0–F4 take three, C2–DF take one,
        // and E0 or any other byte from E0 up takes two. Bytes 80–C1 get zero and pass as single
        // characters.
        int extra = c >= 0xF0 && c < 0xF5 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : 0;
        // A sequence cut off by the end of the text is not decoded; its lead byte passes as one
        // Latin-1 character.
        if (c < 0x80 || extra == 0 || i + extra >= n) {
            out.push_back(static_cast<wchar_t>(c));
            ++i;
            continue;
        }
        // Keeps the lead byte's payload bits: 0x3F>>1 = 0x1F for a two-byte form. E.g. C3 A9 gives
        // 0x03, then (0x03<<6)|0x29 = 0xE9.
        uint32_t cp = c & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        const uint32_t minimum = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
        // Overlong forms, values past U+10FFFF and surrogates are rejected. Only the lead byte is
        // emitted and decoding resumes at the next byte, so each continuation byte then passes as
        // Latin-1 as well.
        if (!ok || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) {
            out.push_back(static_cast<wchar_t>(c));
            ++i;
            continue;
        }
        out.push_back(static_cast<wchar_t>(cp));
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

std::string hresult_text(HRESULT code)
{
    switch (code) {
    case S_FALSE: return "The file is not an archive of this kind";
    case E_NOTIMPL: return "Not implemented";
    case E_NOINTERFACE: return "Interface not supported";
    case E_ABORT: return "Operation aborted";
    case E_FAIL: return "Unspecified error";
    case E_OUTOFMEMORY: return "Out of memory";
    case E_INVALIDARG: return "Invalid argument";
    default: {
        char buf[32];
        // Any other code prints as eight hex digits of its unsigned value, e.g. -2 becomes "Error
        // 0xFFFFFFFE".
        std::snprintf(buf, sizeof buf, "Error 0x%08X", static_cast<unsigned>(code));
        return buf;
    }
    }
}

}  // namespace sevenzip
