#pragma once
// Loads libpostrider.so by full path for one use and unloads it when the object dies.
#include <string>

class TPostriderLibrary {
public:
    static const char* const FileName;  // "libpostrider.so"
    // The library in the program folder.
    static std::string DefaultPath();

    explicit TPostriderLibrary(const std::string& path = DefaultPath());
    ~TPostriderLibrary();
    TPostriderLibrary(const TPostriderLibrary&) = delete;
    TPostriderLibrary& operator=(const TPostriderLibrary&) = delete;

    bool Loaded() const { return handle_ != nullptr; }
    const std::string& LoadError() const { return loadError_; }
    // Null when the export is missing.
    void* Symbol(const char* name) const;
    template <class F>
    F Resolve(const char* name) const
    {
        return reinterpret_cast<F>(Symbol(name));
    }

private:
    void* handle_ = nullptr;
    std::string loadError_;
};
