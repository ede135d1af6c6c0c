// The calls of the system that belong to platform, held against what every
// other static library leaves for the linker to find: a declaration may arrive
// through any standard header (<memory> brings <unistd.h>), the call still shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "include_rules.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

struct TUndefined {
    std::string member;  // the object file: "backup_job.cpp.o"
    std::string symbol;
};

// What `file` (an archive or an object) leaves undefined, by member.
std::vector<TUndefined> undefined_symbols(const std::string& file)
{
    const halvora::test::RunResult nm = halvora::test::run({HALVORA_NM, "-u", "-A", file});
    EXPECT_EQ(nm.exitCode, 0) << file << ": " << nm.err;
    // "lib.a:member.o:   U name", or "file.o:   U name" for an object.
    static const std::regex line(R"(^(?:[^:]*:)?([^:]+):\s+U\s+(\S+)$)");
    std::vector<TUndefined> symbols;
    std::istringstream lines(nm.out);
    for (std::string text; std::getline(lines, text);) {
        std::smatch m;
        if (std::regex_match(text, m, line)) symbols.push_back({fs::path(m[1].str()).filename().string(), m[2]});
    }
    return symbols;
}

// The call a C symbol stands for: "fcntl64" is fcntl, the fortified
// "__read_chk" and "__open_2" are read and open. Empty for a C++ name.
std::string call_of(std::string symbol)
{
    if (symbol.rfind("_Z", 0) == 0) return "";
    for (const char* fortified : {"_chk", "_2"}) {
        const std::string suffix = fortified;
        if (symbol.rfind("__", 0) == 0 && symbol.size() > suffix.size() + 2 &&
            symbol.compare(symbol.size() - suffix.size(), suffix.size(), suffix) == 0)
            symbol = symbol.substr(2, symbol.size() - suffix.size() - 2);
    }
    if (symbol.size() > 2 && symbol.compare(symbol.size() - 2, 2, "64") == 0) symbol.resize(symbol.size() - 2);
    return symbol;
}

bool is_listed(const std::vector<std::string>& calls, const std::string& call)
{
    return std::any_of(calls.begin(), calls.end(), [&](const std::string& listed) {
        return listed.back() == '*' ? call.rfind(listed.substr(0, listed.size() - 1), 0) == 0 : call == listed;
    });
}

// One line per call of the platform's in the library of `folder`:
// "<folder>/<source>: <call>". The listed loaders may call the dl ones.
std::vector<std::string> platform_call_faults(const TLayerRules& rules, const std::string& folder,
                                              const std::vector<TUndefined>& symbols)
{
    std::vector<std::string> faults;
    for (const TUndefined& undefined : symbols) {
        const std::string call = call_of(undefined.symbol);
        if (call.empty() || !is_listed(rules.platform_calls, call)) continue;
        std::string source = folder + "/" + undefined.member;
        if (source.size() > 2 && source.compare(source.size() - 2, 2, ".o") == 0) source.resize(source.size() - 2);
        if (call.rfind("dl", 0) == 0 && rules.system_header_exceptions.count(source) != 0) continue;
        const std::string fault = source + ": " + call + " (a call of the platform's)";
        if (std::find(faults.begin(), faults.end(), fault) == faults.end()) faults.push_back(fault);
    }
    std::sort(faults.begin(), faults.end());
    return faults;
}

TLayerRules document_rules()
{
    return read_rules(halvora::test::readFile(std::string(HALVORA_SOURCE_DIR) + "/docs/ARCHITECTURE.md"));
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

TEST(PlatformCalls, EachSpellingOfACallIsNamed)
{
    const TLayerRules rules = document_rules();
    const std::vector<TUndefined> agent = {
        {"backup_job.cpp.o", "fork"},
        {"backup_job.cpp.o", "fcntl64"},
        {"backup_job.cpp.o", "__read_chk"},
        {"backup_job.cpp.o", "__open_2"},
        {"backup_job.cpp.o", "fork"},  // once per file
        {"job_log.cpp.o", "execvp"},
        {"job_log.cpp.o", "posix_spawnp"},
        // What the standard library's own inline code calls, and C++ names.
        {"tool_runner.cpp.o", "nanosleep"},
        {"job_thread.cpp.o", "pthread_mutex_lock"},
        {"job_thread.cpp.o", "remove"},
        {"job_thread.cpp.o", "_Z4forkv"},
    };
    EXPECT_EQ(joined(platform_call_faults(rules, "agent", agent)),
              "agent/backup_job.cpp: fcntl (a call of the platform's)\n"
              "agent/backup_job.cpp: fork (a call of the platform's)\n"
              "agent/backup_job.cpp: open (a call of the platform's)\n"
              "agent/backup_job.cpp: read (a call of the platform's)\n"
              "agent/job_log.cpp: execvp (a call of the platform's)\n"
              "agent/job_log.cpp: posix_spawnp (a call of the platform's)\n");
    // A loader opens its library itself, and does nothing else of the platform's.
    const std::vector<TUndefined> backupset = {
        {"sevenzip_library.cpp.o", "dlopen"},
        {"sevenzip_library.cpp.o", "dlsym"},
        {"sevenzip_library.cpp.o", "fork"},
        {"my7zip.cpp.o", "dlsym"},
    };
    EXPECT_EQ(joined(platform_call_faults(rules, "backupset", backupset)),
              "backupset/my7zip.cpp: dlsym (a call of the platform's)\n"
              "backupset/sevenzip_library.cpp: fork (a call of the platform's)\n");
}

// An engine that reaches the system through standard headers alone, compiled
// and read as the libraries are.
TEST(PlatformCalls, ACallThroughAStandardHeaderIsNamed)
{
    halvora::test::TempDir dir;
    halvora::test::writeFile(dir.file("backup_job.cpp"), "#include <cstdio>\n#include <cstdlib>\n#include <memory>\n"
                                                         "int spawn() { return fork(); }\n"
                                                         "int run() { return std::system(\"true\"); }\n"
                                                         "FILE* read_from() { return popen(\"true\", \"r\"); }\n");
    const halvora::test::RunResult compiled = halvora::test::run(
        {HALVORA_CXX, "-std=c++20", "-c", dir.file("backup_job.cpp"), "-o", dir.file("backup_job.cpp.o")});
    ASSERT_EQ(compiled.exitCode, 0) << compiled.err;
    EXPECT_EQ(joined(platform_call_faults(document_rules(), "agent", undefined_symbols(dir.file("backup_job.cpp.o")))),
              "agent/backup_job.cpp: fork (a call of the platform's)\n"
              "agent/backup_job.cpp: popen (a call of the platform's)\n"
              "agent/backup_job.cpp: system (a call of the platform's)\n");
}

TEST(PlatformCalls, NoLibraryButThePlatformCallsTheSystem)
{
    const TLayerRules rules = document_rules();
    ASSERT_GE(rules.platform_calls.size(), 20u) << "the calls of docs/ARCHITECTURE.md were not read";
    std::map<std::string, std::string> folders;  // by target
    for (const auto& [folder, row] : rules.folders) folders[row.target] = folder;
    std::istringstream libraries(HALVORA_STATIC_LIBRARIES);
    int read = 0;
    for (std::string entry; std::getline(libraries, entry, '|');) {
        const std::string target = entry.substr(0, entry.find('='));
        const std::string file = entry.substr(entry.find('=') + 1);
        ASSERT_EQ(folders.count(target), 1u) << target << " has no row in docs/ARCHITECTURE.md";
        const std::string& folder = folders[target];
        if (folder == "platform" || folder == "platform/qt") continue;
        ++read;
        EXPECT_EQ(joined(platform_call_faults(rules, folder, undefined_symbols(file))), "") << target;
    }
    EXPECT_GE(read, 12);
}

}  // namespace
