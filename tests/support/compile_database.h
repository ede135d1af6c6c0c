#pragma once
// What the real build compiled, as its compile database (compile_commands.json)
// records it: each translation unit with its command and its object file.
#include <string>
#include <vector>

#include "support/test_support.h"

struct TCompileUnit {
    std::string directory;               // where the command runs
    std::string file;                    // the source, absolute
    std::string object;                  // the object file, absolute
    std::vector<std::string> arguments;  // the command, split as the shell splits it
};

std::vector<TCompileUnit> read_compile_database(const std::string& path);

// The units whose source lies under `src` (symbolic links resolved), each with
// its source's path under it: "agent/window/agent_window.cpp".
struct TSourceUnit {
    std::string source;
    TCompileUnit unit;
};
std::vector<TSourceUnit> units_under(const std::vector<TCompileUnit>& units, const std::string& src);

// The unit's command as a run of the preprocessor alone: no object and no
// dependency file; `extra` at its end ("-E", "-H").
std::vector<std::string> preprocessor_command(const TCompileUnit& unit, const std::vector<std::string>& extra);

// Each command run, a few at once; the results in the order of the commands.
std::vector<halvora::test::RunResult> run_each(const std::vector<std::vector<std::string>>& commands);
