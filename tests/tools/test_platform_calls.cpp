// The calls of the system that belong to platform, held against what every
// object file of src leaves for the linker to find: a declaration may arrive
// through any standard header (<memory> brings <unistd.h>) or be the file's
// own, under any of glibc's names, the call still shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "layer_rules.h"
#include "support/compile_database.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

struct TUndefined {
    std::string source;  // the file under src it was compiled from: "agent/backup_job.cpp"
    std::string symbol;
};

// What `nm -u` says an object file compiled from `source` leaves undefined.
std::vector<TUndefined> undefined_in(const std::string& nm_output, const std::string& source)
{
    static const std::regex line(R"(^\s+U\s+(\S+)$)");
    std::vector<TUndefined> symbols;
    std::istringstream lines(nm_output);
    for (std::string text; std::getline(lines, text);) {
        std::smatch m;
        if (std::regex_match(text, m, line)) symbols.push_back({source, m[1]});
    }
    return symbols;
}

std::vector<std::string> nm_command(const std::string& object) { return {HALVORA_NM, "-u", object}; }

std::vector<TUndefined> undefined_symbols(const std::string& object, const std::string& source)
{
    const halvora::test::RunResult nm = halvora::test::run(nm_command(object));
    EXPECT_EQ(nm.exitCode, 0) << object << ": " << nm.err;
    return undefined_in(nm.out, source);
}

bool ends_with(const std::string& text, const std::string& end)
{
    return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The call a C symbol stands for, as glibc names it under its other names:
// "fork@GLIBC_2.2.5", "__fork" and "_Fork" are fork, "fcntl64" is fcntl, the
// fortified "__read_chk" and "__open_2" are read and open. Empty for a C++ name.
std::string call_of(std::string symbol)
{
    if (symbol.rfind("_Z", 0) == 0) return "";
    symbol = symbol.substr(0, symbol.find('@'));
    const size_t start = symbol.find_first_not_of('_');
    if (start == std::string::npos) return "";
    if (start > 0) {
        symbol = symbol.substr(start);
        for (const char* fortified : {"_chk", "_2"})
            if (ends_with(symbol, fortified)) symbol.resize(symbol.size() - std::string(fortified).size());
        std::transform(symbol.begin(), symbol.end(), symbol.begin(), [](unsigned char c) { return std::tolower(c); });
        if (symbol.rfind("libc_", 0) == 0) symbol = symbol.substr(5);
    }
    if (ends_with(symbol, "64")) symbol.resize(symbol.size() - 2);
    return symbol;
}

bool is_listed(const std::vector<std::string>& calls, const std::string& call)
{
    return std::any_of(calls.begin(), calls.end(), [&](const std::string& listed) {
        return listed.back() == '*' ? call.rfind(listed.substr(0, listed.size() - 1), 0) == 0 : call == listed;
    });
}

const THeaderRule* rule_of_header(const TLayerRules& rules, const std::string& header)
{
    for (const THeaderRule& rule : rules.header_rules)
        if (std::find(rule.headers.begin(), rule.headers.end(), header) != rule.headers.end()) return &rule;
    return nullptr;
}

// One line per call that the file of `symbols` may not make: "<source>: <call>".
// Outside platform no file calls the platform's calls (but the listed loaders
// the dl ones), and nowhere a library's whose header it may not include.
std::vector<std::string> platform_call_faults(const TLayerRules& rules, const std::vector<TUndefined>& symbols)
{
    std::vector<std::string> faults;
    auto add = [&](const std::string& fault) {
        if (std::find(faults.begin(), faults.end(), fault) == faults.end()) faults.push_back(fault);
    };
    for (const TUndefined& undefined : symbols) {
        const std::string call = call_of(undefined.symbol);
        if (call.empty()) continue;
        const std::string& source = undefined.source;
        const std::string folder = folder_of(rules, source);
        for (const auto& [calls, header] : rules.header_calls) {
            const THeaderRule* rule = rule_of_header(rules, header);
            if (is_listed({calls}, call) && (!rule || !allowed_by(rules, *rule, source)))
                add(source + ": " + call + " (a call of the library of " + header +
                    ", which only the files that may "
                    "include it make)");
        }
        if (folder == "platform" || folder == "platform/qt" || !is_listed(rules.platform_calls, call)) continue;
        if (std::any_of(rules.own_system_callers.begin(), rules.own_system_callers.end(),
                        [&](const std::string& folder) { return source.rfind(folder, 0) == 0; }))
            continue;
        if (call.rfind("dl", 0) == 0 && rules.system_header_exceptions.count(source) != 0) continue;
        add(source + ": " + call + " (a call of the platform's)");
    }
    std::sort(faults.begin(), faults.end());
    return faults;
}

TLayerRules document_rules()
{
    return read_rules(halvora::test::readFile(std::string(HALVORA_SOURCE_DIR) + "/docs/ARCHITECTURE.md"));
}

std::vector<TUndefined> in_file(const std::string& source, const std::vector<std::string>& symbols)
{
    std::vector<TUndefined> undefined;
    for (const std::string& symbol : symbols) undefined.push_back({source, symbol});
    return undefined;
}

TEST(PlatformCalls, EachSpellingOfACallIsNamed)
{
    const TLayerRules rules = document_rules();
    std::vector<TUndefined> agent = in_file("agent/backup_job.cpp",
                                            {"fork", "fcntl64", "__read_chk", "__open_2", "fork"});  // once per file
    for (const TUndefined& u : in_file("agent/job_log.cpp", {"execvp", "posix_spawnp"})) agent.push_back(u);
    // What the standard library's own inline code calls, and C++ names.
    for (const TUndefined& u : in_file("agent/tool_runner.cpp", {"nanosleep"})) agent.push_back(u);
    for (const TUndefined& u : in_file("agent/job_thread.cpp", {"pthread_mutex_lock", "remove", "_Z4forkv"}))
        agent.push_back(u);
    EXPECT_EQ(joined(platform_call_faults(rules, agent)),
              "agent/backup_job.cpp: fcntl (a call of the platform's)\n"
              "agent/backup_job.cpp: fork (a call of the platform's)\n"
              "agent/backup_job.cpp: open (a call of the platform's)\n"
              "agent/backup_job.cpp: read (a call of the platform's)\n"
              "agent/job_log.cpp: execvp (a call of the platform's)\n"
              "agent/job_log.cpp: posix_spawnp (a call of the platform's)\n");
    // The mail library links none of ours, so it calls the system itself.
    EXPECT_EQ(joined(platform_call_faults(rules, in_file("mail/postrider/mail_message.cpp", {"open", "getrandom"}))),
              "");
    EXPECT_EQ(joined(platform_call_faults(rules, in_file("mail/postrider_loader.cpp", {"open"}))),
              "mail/postrider_loader.cpp: open (a call of the platform's)\n");
    // A loader opens its library itself, and does nothing else of the platform's.
    std::vector<TUndefined> backupset = in_file("backupset/sevenzip_library.cpp", {"dlopen", "dlsym", "fork"});
    backupset.push_back({"backupset/my7zip.cpp", "dlsym"});
    EXPECT_EQ(joined(platform_call_faults(rules, backupset)),
              "backupset/my7zip.cpp: dlsym (a call of the platform's)\n"
              "backupset/sevenzip_library.cpp: fork (a call of the platform's)\n");
}

// glibc's other names of a call, and the calls that do the listed ones' work.
TEST(PlatformCalls, GlibcsOtherNamesAndTheRelativesAreNamed)
{
    const struct {
        const char* symbol;
        const char* call;  // nullptr: no call of the platform's
    } cases[] = {
        {"__fork", "fork"},
        {"_Fork", "fork"},
        {"__vfork", "vfork"},
        {"__clone", "clone"},
        {"clone3", "clone3"},
        {"fork@GLIBC_2.2.5", "fork"},
        {"execvp@@GLIBC_2.2.5", "execvp"},
        {"__open64", "open"},
        {"__open64_2", "open"},
        {"__write", "write"},
        {"__close", "close"},
        {"__xstat64", "xstat"},
        {"__libc_system", "system"},
        {"dlvsym", "dlvsym"},
        {"dlmopen", "dlmopen"},
        {"sigqueue", "sigqueue"},
        {"pthread_kill", "pthread_kill"},
        {"tgkill", "tgkill"},
        {"gsignal", "gsignal"},
        {"pidfd_send_signal", "pidfd_send_signal"},
        // What the sanitizers, the C++ runtime and the C library leave undefined in every file.
        {"__asan_report_load8", nullptr},
        {"__cxa_atexit", nullptr},
        {"__stack_chk_fail", nullptr},
        {"__errno_location", nullptr},
        {"_Unwind_Resume", nullptr},
        {"__libc_single_threaded", nullptr},
        {"_ZN5QFile4openE6QFlagsIN13QIODeviceBase12OpenModeFlagEE", nullptr},
    };
    const TLayerRules rules = document_rules();
    for (const auto& c : cases) {
        const std::string expected = c.call ? std::string("agent/backup_job.cpp: ") + c.call +
                                                  " (a call of the platform's)\n"
                                            : "";
        EXPECT_EQ(joined(platform_call_faults(rules, in_file("agent/backup_job.cpp", {c.symbol}))), expected)
            << c.symbol;
    }
    // The loaders may use the whole dl family, and no more.
    EXPECT_EQ(joined(platform_call_faults(
                  rules, in_file("backupset/sevenzip_library.cpp", {"dlvsym", "dlmopen", "__open64"}))),
              "backupset/sevenzip_library.cpp: open (a call of the platform's)\n");
}

// The SQLite library is called where its header may be included, and by no window.
TEST(PlatformCalls, OnlyTheCatalogueFilesCallSqlite)
{
    const TLayerRules rules = document_rules();
    const std::string why = " (a call of the library of platform/sqlite_db.h, which only the files that may include "
                            "it make)\n";
    const struct {
        const char* source;
        const char* symbol;
        bool fault;
    } cases[] = {
        {"manager/editors/server_page.cpp", "sqlite3_open", true},
        {"manager/shell/import_page.cpp", "sqlite3_exec", true},
        {"platform/qt/dialog_seam.cpp", "sqlite3_prepare_v2", true},
        {"converter/backup_tools.cpp", "sqlite3_open_v2", true},
        {"agent/window/agent_window.cpp", "sqlite3_close", true},
        {"platform/sqlite_db.cpp", "sqlite3_open_v2", false},
        {"catalog/fdm.cpp", "sqlite3_exec", false},
        {"manager/base/tdm.cpp", "sqlite3_exec", false},
        {"scheduler/service_catalog.cpp", "sqlite3_exec", false},
    };
    for (const auto& c : cases) {
        const std::string expected = c.fault ? std::string(c.source) + ": " + c.symbol + why : "";
        EXPECT_EQ(joined(platform_call_faults(rules, in_file(c.source, {c.symbol}))), expected) << c.source;
    }
}

struct TCompiledProbe {
    std::string object;
    bool ok = false;
};

// `text` compiled as the project compiles its sources, to an object file.
TCompiledProbe compiled_probe(const halvora::test::TempDir& dir, const std::string& name, const std::string& text)
{
    halvora::test::writeFile(dir.file(name), text);
    const std::string object = dir.file(name + ".o");
    const halvora::test::RunResult compiled = halvora::test::run(
        {HALVORA_CXX, "-std=c++20", "-c", dir.file(name), "-o", object});
    EXPECT_EQ(compiled.exitCode, 0) << compiled.err;
    return {object, compiled.exitCode == 0};
}

// An engine that reaches the system through standard headers alone, compiled
// and read as the libraries are.
TEST(PlatformCalls, ACallThroughAStandardHeaderIsNamed)
{
    halvora::test::TempDir dir;
    const TCompiledProbe probe = compiled_probe(dir, "backup_job.cpp",
                                                "#include <cstdio>\n#include <cstdlib>\n#include <memory>\n"
                                                "int spawn() { return fork(); }\n"
                                                "int run() { return std::system(\"true\"); }\n"
                                                "FILE* read_from() { return popen(\"true\", \"r\"); }\n");
    ASSERT_TRUE(probe.ok);
    EXPECT_EQ(joined(platform_call_faults(document_rules(), undefined_symbols(probe.object, "agent/backup_job.cpp"))),
              "agent/backup_job.cpp: fork (a call of the platform's)\n"
              "agent/backup_job.cpp: popen (a call of the platform's)\n"
              "agent/backup_job.cpp: system (a call of the platform's)\n");
}

// Own declarations under glibc's other names and versions, and of the SQLite
// library in a window, as the compiler leaves them for the linker.
TEST(PlatformCalls, OwnDeclarationsAreNamedByTheCallTheyReach)
{
    halvora::test::TempDir dir;
    const TCompiledProbe probe = compiled_probe(
        dir, "probe.cpp",
        "extern \"C\" int __fork();\n"
        "extern \"C\" int _Fork();\n"
        "extern \"C\" int __open64(const char*, int, ...);\n"
        "extern \"C\" long __write(int, const void*, unsigned long);\n"
        "extern \"C\" int versioned_fork();\n"
        "__asm__(\".symver versioned_fork, fork@GLIBC_2.2.5\");\n"
        "extern \"C\" void* dlvsym(void*, const char*, const char*);\n"
        "extern \"C\" int sigqueue(int, int, const void*);\n"
        "extern \"C\" int sqlite3_open(const char*, void**);\n"
        "extern \"C\" int sqlite3_exec(void*, const char*, void*, void*, char**);\n"
        "int all()\n{\n"
        "    void* db = nullptr;\n"
        "    return __fork() + _Fork() + __open64(\"x\", 0100) + static_cast<int>(__write(1, \"\", 0)) +\n"
        "           versioned_fork() + (dlvsym(nullptr, \"execvp\", \"GLIBC_2.2.5\") != nullptr) +\n"
        "           sigqueue(1, 15, nullptr) + sqlite3_open(\"x\", &db) + sqlite3_exec(db, \"\", nullptr, nullptr, "
        "nullptr);\n}\n");
    ASSERT_TRUE(probe.ok);
    const std::string sqlite = " (a call of the library of platform/sqlite_db.h, which only the files that may "
                               "include it make)\n";
    EXPECT_EQ(joined(platform_call_faults(document_rules(),
                                          undefined_symbols(probe.object, "manager/editors/server_page.cpp"))),
              "manager/editors/server_page.cpp: dlvsym (a call of the platform's)\n"
              "manager/editors/server_page.cpp: fork (a call of the platform's)\n"
              "manager/editors/server_page.cpp: open (a call of the platform's)\n"
              "manager/editors/server_page.cpp: sigqueue (a call of the platform's)\n"
              "manager/editors/server_page.cpp: sqlite3_exec" +
                  sqlite + "manager/editors/server_page.cpp: sqlite3_open" + sqlite +
                  "manager/editors/server_page.cpp: write (a call of the platform's)\n");
    // The same calls in the catalogue's own layer: the SQLite ones are its own.
    EXPECT_EQ(joined(platform_call_faults(document_rules(), undefined_symbols(probe.object, "catalog/fdm.cpp"))),
              "catalog/fdm.cpp: dlvsym (a call of the platform's)\n"
              "catalog/fdm.cpp: fork (a call of the platform's)\n"
              "catalog/fdm.cpp: open (a call of the platform's)\n"
              "catalog/fdm.cpp: sigqueue (a call of the platform's)\n"
              "catalog/fdm.cpp: write (a call of the platform's)\n");
}

// Every object file the build compiled from src, whatever target made it (a
// library of any kind, a program's main file, the mail library), read from the
// build's own compile database.
TEST(PlatformCalls, NoLibraryButThePlatformCallsTheSystem)
{
    const TLayerRules rules = document_rules();
    ASSERT_GE(rules.platform_calls.size(), 20u) << "the calls of docs/ARCHITECTURE.md were not read";
    ASSERT_EQ(rules.header_calls.size(), 1u) << "the SQLite calls of docs/ARCHITECTURE.md were not read";
    const fs::path src = fs::path(HALVORA_SOURCE_DIR) / "src";
    std::set<std::string> read;     // sources
    std::set<std::string> targets;  // by the folder CMake keeps their objects in: "halvora_agent_window"
    std::vector<TSourceUnit> units;
    std::vector<std::vector<std::string>> commands;
    for (const TSourceUnit& unit : units_under(read_compile_database(HALVORA_COMPILE_DATABASE), src.string())) {
        if (!read.insert(unit.source).second) continue;
        static const std::regex target_folder(R"(/CMakeFiles/([^/]+)\.dir/)");
        std::smatch m;
        const std::string object = fs::path(unit.unit.object).generic_string();
        if (std::regex_search(object, m, target_folder)) targets.insert(m[1]);
        units.push_back(unit);
        commands.push_back(nm_command(unit.unit.object));
    }
    const std::vector<halvora::test::RunResult> results = run_each(commands);
    for (size_t k = 0; k < units.size(); ++k) {
        const std::string& source = units[k].source;
        EXPECT_NE(folder_of(rules, source), "") << source << " lies in no folder of docs/ARCHITECTURE.md";
        EXPECT_EQ(results[k].exitCode, 0) << units[k].unit.object << ": " << results[k].err;
        EXPECT_EQ(joined(platform_call_faults(rules, undefined_in(results[k].out, source))), "");
    }
    // Nothing compiled from src escapes: each of its sources, each library of
    // the table and each program.
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        const std::string source = fs::relative(entry.path(), src).generic_string();
        if (entry.is_regular_file() && entry.path().extension() == ".cpp")
            EXPECT_EQ(read.count(source), 1u) << source << " is compiled by no target the build knows";
    }
    for (const auto& [folder, row] : rules.folders) EXPECT_EQ(targets.count(row.target), 1u) << row.target;
    for (const auto& [main, target] : rules.programs) EXPECT_EQ(read.count(main), 1u) << main;
}

}  // namespace
