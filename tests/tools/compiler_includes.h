#pragma once
// The includes of a translation unit as the compiler took them: its -H tree
// (every file it opened, under the file whose directive opened it) and its -v
// list of include folders, whatever the directive's spelling or the path's links.
#include <string>
#include <vector>

struct TOpenedFile {
    std::string by;    // the file with the directive, as the compiler wrote its path
    std::string file;  // the file it opened
};

struct TCompilerIncludes {
    std::vector<std::string> search;  // the folders the compiler searched, in order
    std::vector<TOpenedFile> opened;
};

// From the error output of the preprocessor run with -H -v on `unit`.
TCompilerIncludes compiler_includes(const std::string& unit, const std::string& errors);

// The flags that make the preprocessor report what compiler_includes reads.
std::vector<std::string> include_report_flags();
