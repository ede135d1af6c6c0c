/*
 * Parses the preprocessor's error output line by line: lines between a "search starts here" header
 * and "End of search list." give the include folders, and dotted lines give the -H tree, each file
 * paired with the file that opened it.
 */
#include "compiler_includes.h"

#include <sstream>

TCompilerIncludes compiler_includes(const std::string& unit, const std::string& errors)
{
    TCompilerIncludes includes;
    std::vector<std::string> open{unit};  // the file at each depth of the tree
    bool in_search = false;
    std::istringstream lines(errors);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("#include ", 0) == 0 && line.find("search starts here") != std::string::npos) {
            in_search = true;
            continue;
        }
        if (line == "End of search list.") in_search = false;
        if (in_search && line.size() > 1 && line[0] == ' ') {
            includes.search.push_back(line.substr(1, line.find(" (framework directory)") - 1));
            continue;
        }
        const size_t depth = line.find_first_not_of('.');
        if (depth == 0 || depth == std::string::npos || line[depth] != ' ' || depth > open.size()) continue;
        const std::string file = line.substr(depth + 1);
        // Depth d keeps the first d open files, so the parent is the last: ". a.h" then ".. b.h"
        // records a.h by the unit, then b.h by a.h.
        open.resize(depth);
        includes.opened.push_back({open.back(), file});
        open.push_back(file);
    }
    return includes;
}

std::vector<std::string> include_report_flags() { return {"-E", "-H", "-v", "-o", "/dev/null"}; }
