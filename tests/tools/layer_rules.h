#pragma once
// The layer rules of docs/ARCHITECTURE.md, read from the document itself: the
// library table, the header rules, the calls of the platform.
#include <map>
#include <set>
#include <string>
#include <vector>

struct TLibraryRow {
    std::string target;
    std::vector<std::string> links;  // halvora_* targets only
    std::string qt;                  // "none", "Core" or "Widgets"
    std::string links_text;          // the whole cell: outside libraries and Qt modules by name
};

// A header that only some files include.
struct THeaderRule {
    std::vector<std::string> headers;  // "<QProcess>", "agent/job_thread.h"; empty: any Qt header
    std::string qt_folder;             // with no headers: the library folder the rule holds for
    std::vector<std::string> only_by;  // files, or folders ending in "/"
    std::string why;
};

struct TLayerRules {
    std::map<std::string, TLibraryRow> folders;                       // "agent/window" -> its row
    std::map<std::string, std::string> programs;                      // "agent/main_runner.cpp" -> target it links
    std::set<std::string> system_header_exceptions;                   // "backupset/sevenzip_library.cpp"
    std::set<std::string> system_standard_headers;                    // "csignal"
    std::map<std::string, std::vector<std::string>> outside_headers;  // "zlib" -> {"zlib.h"}
    std::vector<THeaderRule> header_rules;
    std::vector<std::string> platform_calls;  // "fork", "exec*": a name, or the start of names
    // Calls of a library that only the files that may include its header make:
    // "sqlite3_*" -> "platform/sqlite_db.h".
    std::map<std::string, std::string> header_calls;
    // Folders built apart from ours, which call the system themselves: "mail/postrider/".
    std::vector<std::string> own_system_callers;
};

TLayerRules read_rules(const std::string& document);

// The library folder a file under src lies in: "agent/window" for
// "agent/window/agent_window.cpp"; empty when none.
std::string folder_of(const TLayerRules& rules, const std::string& file);

// The library folder of a target of the table: "agent/window" for
// "halvora_agent_window"; empty when none.
std::string folder_of_target(const TLayerRules& rules, const std::string& target);

// Whether the rule lets `file` (a path under src) have its headers. A folder
// entry holds for the files of that library folder, not of those below it.
bool allowed_by(const TLayerRules& rules, const THeaderRule& rule, const std::string& file);

// The folders a target may include from: its own and all it links, through the
// libraries it links.
std::set<std::string> reachable(const TLayerRules& rules, const std::string& target);

// The lines, each ended by a line break: a whole report to compare at once.
std::string joined(const std::vector<std::string>& lines);
