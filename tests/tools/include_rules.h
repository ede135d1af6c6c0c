#pragma once
// The include rules of docs/ARCHITECTURE.md held against a source tree: as its
// files' directives read, and as the compiler opened its files.
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "layer_rules.h"

// Qt's headers as installed: the folder that holds QtCore, QtWidgets, ...
class TQtHeaders {
public:
    explicit TQtHeaders(std::filesystem::path root);
    struct TKind {
        bool qt = false;
        std::string module;  // "Core", "Widgets"; empty when no module of this Qt has it
        std::string name;    // "qwidget", the same for every spelling
        bool whole_module = false;
    };
    TKind Kind(const std::string& header) const;

private:
    TKind Look(const std::string& header) const;

    std::filesystem::path root_;
    std::vector<std::string> modules_;  // "QtCore", ...
    mutable std::map<std::string, TKind> kinds_;
};

// One line per broken rule: "<file>: <include> (<why>)".
std::vector<std::string> check_tree(const std::filesystem::path& src, const TLayerRules& rules, const TQtHeaders& qt);

struct TCompilerIncludes;

// The same rules held against what the compiler opened for each unit: a file is
// ours where it really lies under `src` (links resolved) and another's by its
// name under the folder the compiler found it in; only the includes of our
// own files are judged.
std::vector<std::string> check_compiled(const std::filesystem::path& src, const std::vector<TCompilerIncludes>& units,
                                        const TLayerRules& rules, const TQtHeaders& qt);

bool is_standard_header(const std::string& header);
