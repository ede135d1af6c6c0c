// The layer rules of docs/ARCHITECTURE.md, read from the document itself and held
// against every #include of src/: a library includes only its own headers and those
// of the libraries it links, a Qt-free library no Qt header, a Qt Core library no
// widget header, and only platform a Linux system header (but the listed files).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

struct TLibraryRow {
    std::string target;
    std::vector<std::string> links;  // halvora_* targets only
    std::string qt;                  // "none", "Core" or "Widgets"
};

struct TLayerRules {
    std::map<std::string, TLibraryRow> folders;      // "agent/window" -> its row
    std::map<std::string, std::string> programs;     // "agent/main_runner.cpp" -> target it links
    std::set<std::string> system_header_exceptions;  // "backupset/sevenzip_library.cpp"
};

std::string read_text(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> backticked(const std::string& cell, const std::string& prefix)
{
    std::vector<std::string> out;
    static const std::regex word("`([^`]+)`");
    for (std::sregex_iterator it(cell.begin(), cell.end(), word), end; it != end; ++it)
        if ((*it)[1].str().rfind(prefix, 0) == 0) out.push_back((*it)[1].str());
    return out;
}

TLayerRules read_rules(const std::string& document)
{
    TLayerRules rules;
    static const std::regex row(R"(^\| `([a-z/]+)` \| `(halvora_\w+)`[^|]*\|([^|]*)\|\s*(\w+)[^|]*\|\s*$)");
    std::istringstream lines(document);
    std::string line;
    bool in_exceptions = false;
    while (std::getline(lines, line)) {
        std::smatch m;
        if (std::regex_match(line, m, row)) {
            rules.folders[m[1]] = {m[2], backticked(m[3], "halvora_"), m[4]};
            continue;
        }
        if (line.rfind("## ", 0) == 0) in_exceptions = false;
        if (line.find("<!-- system header exceptions -->") != std::string::npos) in_exceptions = true;
        if (in_exceptions && line.rfind("- `", 0) == 0) rules.system_header_exceptions.insert(backticked(line, "")[0]);
    }
    static const std::regex program(R"(\(`([a-z/_]+/main\w*\.cpp)`,\s+(?:links\s+)?`(halvora_\w+)`\))");
    for (std::sregex_iterator it(document.begin(), document.end(), program), end; it != end; ++it)
        rules.programs[(*it)[1]] = (*it)[2];
    return rules;
}

// The library folder a file of src/ belongs to: the longest folder of the table
// that holds it.
std::string folder_of(const TLayerRules& rules, const std::string& file)
{
    std::string best;
    for (const auto& [folder, row] : rules.folders)
        if (file.rfind(folder + "/", 0) == 0 && folder.size() > best.size()) best = folder;
    return best;
}

std::string folder_of_target(const TLayerRules& rules, const std::string& target)
{
    for (const auto& [folder, row] : rules.folders)
        if (row.target == target) return folder;
    return {};
}

// The folders a target may include from: its own and all it links, through the
// libraries it links.
std::set<std::string> reachable(const TLayerRules& rules, const std::string& target)
{
    std::set<std::string> seen;
    std::vector<std::string> open{target};
    while (!open.empty()) {
        const std::string folder = folder_of_target(rules, open.back());
        open.pop_back();
        if (folder.empty() || !seen.insert(folder).second) continue;
        for (const std::string& link : rules.folders.at(folder).links) open.push_back(link);
    }
    return seen;
}

bool is_linux_header(const std::string& header)
{
    static const std::set<std::string> names{"unistd.h", "fcntl.h",  "spawn.h",   "signal.h",   "csignal",
                                             "dlfcn.h",  "poll.h",   "pthread.h", "dirent.h",   "termios.h",
                                             "pwd.h",    "grp.h",    "syslog.h",  "sched.h",    "netdb.h",
                                             "ftw.h",    "mntent.h", "link.h",    "semaphore.h"};
    for (const char* prefix : {"sys/", "linux/", "asm/", "netinet/", "arpa/"})
        if (header.rfind(prefix, 0) == 0) return true;
    return names.count(header) != 0;
}

bool is_qt_header(const std::string& header) { return std::regex_match(header, std::regex(R"((Qt\w*/)?Q\w+(\.h)?)")); }

// Widgets and GUI classes, told from Core ones by Qt's own header folders.
bool is_qt_core_header(const std::string& header, const std::vector<std::string>& qt_core_dirs)
{
    if (header.rfind("QtCore/", 0) == 0) return true;
    if (header.find('/') != std::string::npos) return false;
    for (const std::string& dir : qt_core_dirs)
        if (fs::exists(fs::path(dir) / header)) return true;
    return false;
}

// One line per broken rule: "<file>: <include> (<why>)".
std::vector<std::string> check_tree(const fs::path& src, const TLayerRules& rules,
                                    const std::vector<std::string>& qt_core_dirs)
{
    std::vector<std::string> faults;
    static const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(src))
        if (entry.is_regular_file() && std::regex_match(entry.path().extension().string(), std::regex(R"(\.(h|cpp))")))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::set<std::string> excepted;  // exceptions that include a system header
    for (const fs::path& path : files) {
        const std::string file = fs::relative(path, src).generic_string();
        const std::string folder = folder_of(rules, file);
        if (folder.empty()) {
            faults.push_back(file + ": in no library folder of the table");
            continue;
        }
        const TLibraryRow& row = rules.folders.at(folder);
        const auto program = rules.programs.find(file);
        const std::set<std::string> allowed = reachable(rules,
                                                        program != rules.programs.end() ? program->second : row.target);
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            std::smatch m;
            if (!std::regex_search(line, m, include)) continue;
            const std::string header = m[2];
            if (m[1] == "\"") {
                const std::string target = folder_of(rules, header);
                if (target.empty())
                    faults.push_back(file + ": " + header + " (in no library folder of the table)");
                else if (allowed.count(target) == 0)
                    faults.push_back(file + ": " + header + " (" + row.target + " does not link " +
                                     rules.folders.at(target).target + ")");
                continue;
            }
            if (is_qt_header(header)) {
                if (row.qt == "none")
                    faults.push_back(file + ": <" + header + "> (a Qt header in a Qt-free library)");
                else if (row.qt == "Core" && program == rules.programs.end() &&
                         !is_qt_core_header(header, qt_core_dirs))
                    faults.push_back(file + ": <" + header + "> (beyond Qt Core)");
            } else if (is_linux_header(header) && folder != "platform" && folder != "platform/qt") {
                if (rules.system_header_exceptions.count(file) != 0)
                    excepted.insert(file);
                else
                    faults.push_back(file + ": <" + header + "> (a system header outside platform)");
            }
        }
    }
    // A stale entry would let the next system header in through that file unseen.
    for (const std::string& file : rules.system_header_exceptions)
        if (excepted.count(file) == 0) faults.push_back(file + ": listed as an exception, includes no system header");
    return faults;
}

std::vector<std::string> qt_core_dirs()
{
    std::vector<std::string> dirs;
    std::istringstream list(HALVORA_QT_CORE_DIRS);
    std::string dir;
    while (std::getline(list, dir, ','))
        if (!dir.empty()) dirs.push_back(dir);
    return dirs;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

const char* const kSmallDocument = R"(
| folder | target | links | Qt |
| --- | --- | --- | --- |
| `platform` | `halvora_platform` | Threads | none |
| `platform/qt` | `halvora_platform_qt` | `halvora_platform`, Qt Widgets | Widgets |
| `backupset` | `halvora_backupset` | `halvora_platform`, zlib | none |
| `agent` | `halvora_agent` | `halvora_backupset` | Core |
| `agent/window` | `halvora_agent_window` | `halvora_agent`, `halvora_platform_qt` | Widgets |

Programs: `HalvoraRunner` (`agent/main_runner.cpp`, links
`halvora_agent_window`).

## Layer rules

<!-- system header exceptions -->
- `backupset/loader.cpp`: its dlopen.
)";

class IncludeGraphTest : public ::testing::Test {
protected:
    void write(const std::string& file, const std::string& text)
    {
        const fs::path path = fs::path(src.path()) / file;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    std::vector<std::string> faults() { return check_tree(src.path(), read_rules(kSmallDocument), qt_core_dirs()); }

    halvora::test::TempDir src;
};

TEST_F(IncludeGraphTest, ReadsTheTableTheProgramsAndTheExceptions)
{
    const TLayerRules rules = read_rules(kSmallDocument);
    ASSERT_EQ(rules.folders.size(), 5u);
    EXPECT_EQ(rules.folders.at("agent/window").links,
              (std::vector<std::string>{"halvora_agent", "halvora_platform_qt"}));
    EXPECT_EQ(rules.folders.at("agent").qt, "Core");
    EXPECT_EQ(rules.programs.at("agent/main_runner.cpp"), "halvora_agent_window");
    EXPECT_EQ(rules.system_header_exceptions, std::set<std::string>{"backupset/loader.cpp"});
    EXPECT_EQ(reachable(rules, "halvora_agent"), (std::set<std::string>{"agent", "backupset", "platform"}));
}

TEST_F(IncludeGraphTest, KeptRulesPass)
{
    write("platform/lock.cpp", "#include <fcntl.h>\n#include <sys/file.h>\n#include \"platform/lock.h\"\n");
    write("backupset/loader.cpp", "#include <dlfcn.h>\n#include \"platform/lock.h\"\n");
    write("agent/job.cpp", "#include <QObject>\n#include <QtCore/QString>\n#include \"backupset/set.h\"\n");
    write("agent/window/window.cpp", "#include <QWidget>\n#include \"platform/qt/seam.h\"\n#include \"agent/job.h\"\n");
    write("agent/main_runner.cpp", "#include \"agent/window/window.h\"\n#include <QApplication>\n");
    EXPECT_EQ(joined(faults()), "");
}

TEST_F(IncludeGraphTest, EachBrokenRuleIsNamed)
{
    write("platform/up.cpp", "#include \"platform/qt/seam.h\"\n");  // a library above
    write("backupset/window.cpp", "#include \"agent/job.h\"\n#include <QString>\n#include <unistd.h>\n");
    write("agent/job.cpp", "  #  include <QWidget>\n#include \"agent/window/window.h\"\n#include \"nowhere/x.h\"\n");
    write("agent/other.cpp", "#include <csignal>\n");
    write("backupset/loader.cpp", "#include \"platform/lock.h\"\n");  // listed, but needs no exception
    write("stray/file.h", "");
    EXPECT_EQ(joined(faults()),
              "agent/job.cpp: <QWidget> (beyond Qt Core)\n"
              "agent/job.cpp: agent/window/window.h (halvora_agent does not link halvora_agent_window)\n"
              "agent/job.cpp: nowhere/x.h (in no library folder of the table)\n"
              "agent/other.cpp: <csignal> (a system header outside platform)\n"
              "backupset/window.cpp: agent/job.h (halvora_backupset does not link halvora_agent)\n"
              "backupset/window.cpp: <QString> (a Qt header in a Qt-free library)\n"
              "backupset/window.cpp: <unistd.h> (a system header outside platform)\n"
              "platform/up.cpp: platform/qt/seam.h (halvora_platform does not link halvora_platform_qt)\n"
              "stray/file.h: in no library folder of the table\n"
              "backupset/loader.cpp: listed as an exception, includes no system header\n");
}

TEST(IncludeGraph, SourceTreeKeepsTheDocumentedLayers)
{
    const fs::path root = HALVORA_SOURCE_DIR;
    const TLayerRules rules = read_rules(read_text(root / "docs/ARCHITECTURE.md"));
    ASSERT_GE(rules.folders.size(), 16u) << "the library table of docs/ARCHITECTURE.md was not read";
    ASSERT_EQ(rules.programs.size(), 4u);
    EXPECT_EQ(joined(check_tree(root / "src", rules, qt_core_dirs())), "");
}

}  // namespace
