/*
 * Reads the compile database CMake writes into one unit per translation unit, picks the units
 * whose source lies under a tree, turns a unit's command into a preprocessor-only run and runs
 * many commands on a few threads. TJsonReader walks the text with a single cursor, i_, which Skip,
 * Expect and String all advance. Units calls Unit for each object and Unit calls String for each
 * key and value, so every step leaves the cursor just past what it read. Text that ends early or
 * lacks an expected bracket, colon or quote throws runtime_error.
 */
#include "support/compile_database.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// The database is an array of objects whose values are strings: what CMake writes.
class TJsonReader {
public:
    // Holds a reference, not a copy: the text must outlive the reader, as the temporary in
    // read_compile_database does for the whole expression.
    explicit TJsonReader(const std::string& text) : s_(text) {}

    std::vector<TCompileUnit> Units()
    {
        std::vector<TCompileUnit> units;
        Expect('[');
        // Skip stops at the next non-blank character without taking it; a ',' is stepped over
        // here, and the ']' ends the loop unread.
        while (Skip() != ']') {
            units.push_back(Unit());
            if (Skip() == ',') ++i_;
        }
        return units;
    }

private:
    TCompileUnit Unit()
    {
        TCompileUnit unit;
        std::string command;
        Expect('{');
        while (Skip() != '}') {
            const std::string key = String();
            Expect(':');
            const std::string value = String();
            if (key == "directory") unit.directory = value;
            if (key == "file") unit.file = value;
            if (key == "output") unit.object = value;
            if (key == "command") command = value;
            if (Skip() == ',') ++i_;
        }
        // Steps past the '}' that ended the loop.
        ++i_;
        // A unit without a "command" key gets no arguments, since an empty command splits into no
        // words.
        unit.arguments = shell_words(command);
        // CMake names the object only in the command before version 3.26.
        const auto o = std::find(unit.arguments.begin(), unit.arguments.end(), "-o");
        // Example: "cc -c a.c -o obj/a.o" gives object "obj/a.o"; a trailing "-o" with nothing
        // after it leaves the object empty.
        if (unit.object.empty() && o != unit.arguments.end() && o + 1 != unit.arguments.end()) unit.object = *(o + 1);
        // Relative paths are taken from the unit's directory, so "src/a.c" under "/b" becomes
        // "/b/src/a.c".
        if (fs::path(unit.file).is_relative()) unit.file = (fs::path(unit.directory) / unit.file).string();
        if (fs::path(unit.object).is_relative()) unit.object = (fs::path(unit.directory) / unit.object).string();
        return unit;
    }

    std::string String()
    {
        Expect('"');
        std::string value;
        // Reads up to the next unescaped quote; an escaped quote or backslash is kept as that
        // character.
        while (i_ < s_.size() && s_[i_] != '"') {
            char c = s_[i_++];
            if (c == '\\' && i_ < s_.size()) {
                c = s_[i_++];
                if (c == 'n') c = '\n';
                if (c == 't') c = '\t';
                if (c == 'u') {  // CMake escapes only control characters so
                    c = static_cast<char>(std::stoi(s_.substr(i_, 4), nullptr, 16));
                    i_ += 4;
                }
            }
            value += c;
        }
        // Steps past the closing quote.
        ++i_;
        return value;
    }

    char Skip()
    {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
        if (i_ >= s_.size()) throw std::runtime_error("the compile database ends early");
        return s_[i_];
    }

    void Expect(char c)
    {
        if (Skip() != c) throw std::runtime_error(std::string("the compile database lacks a '") + c + "'");
        ++i_;
    }

    static std::vector<std::string> shell_words(const std::string& command)
    {
        std::vector<std::string> words;
        std::string word;
        bool in_word = false;
        char quote = 0;
        // Single quotes keep everything, and a backslash outside quotes or inside double quotes
        // takes the next character as it is. Example: -D'X=a b' c gives the two words "-DX=a b"
        // and "c".
        for (size_t k = 0; k < command.size(); ++k) {
            const char c = command[k];
            if (quote) {
                if (c == quote)
                    quote = 0;
                else if (c == '\\' && quote == '"' && k + 1 < command.size())
                    word += command[++k];
                else
                    word += c;
            } else if (c == '\'' || c == '"') {
                quote = c;
                // A quote starts a word even when nothing follows, so '' yields an empty argument.
                in_word = true;
            } else if (c == '\\' && k + 1 < command.size()) {
                word += command[++k];
                in_word = true;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                if (in_word) words.push_back(word);
                word.clear();
                in_word = false;
            } else {
                word += c;
                in_word = true;
            }
        }
        if (in_word) words.push_back(word);
        return words;
    }

    const std::string& s_;
    size_t i_ = 0;
};

}  // namespace

std::vector<TCompileUnit> read_compile_database(const std::string& path)
{
    return TJsonReader(halvora::test::readFile(path)).Units();
}

std::vector<TSourceUnit> units_under(const std::vector<TCompileUnit>& units, const std::string& src)
{
    const fs::path root = fs::weakly_canonical(src);
    std::vector<TSourceUnit> found;
    for (const TCompileUnit& unit : units) {
        const fs::path relative = fs::weakly_canonical(unit.file).lexically_relative(root);
        // An empty result means the paths share no root; a leading ".." means the file lies
        // outside src. Example: root /r and file /r/a/b.cpp give "a/b.cpp".
        if (relative.empty() || *relative.begin() == "..") continue;
        found.push_back({relative.generic_string(), unit});
    }
    return found;
}

std::vector<std::string> preprocessor_command(const TCompileUnit& unit, const std::vector<std::string>& extra)
{
    std::vector<std::string> command;
    for (size_t k = 0; k < unit.arguments.size(); ++k) {
        const std::string& a = unit.arguments[k];
        // These options take the next argument as their value, so both are dropped; -c, -MD and
        // -MMD stand alone.
        if (a == "-o" || a == "-MT" || a == "-MF" || a == "-MQ") {
            ++k;
            continue;
        }
        if (a != "-c" && a != "-MD" && a != "-MMD") command.push_back(a);
    }
    command.insert(command.end(), extra.begin(), extra.end());
    return command;
}

std::vector<halvora::test::RunResult> run_each(const std::vector<std::vector<std::string>>& commands)
{
    // Each worker writes only the slot of the index it drew, so the results keep the order of the
    // commands without a lock.
    std::vector<halvora::test::RunResult> results(commands.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        // next++ hands each index to one thread only; a thread stops once it draws an index past
        // the end.
        for (size_t k = next++; k < commands.size(); k = next++) results[k] = halvora::test::run(commands[k]);
    };
    // The machine is shared with the other tests that ctest runs beside this one.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) workers.emplace_back(work);
    for (std::thread& worker : workers) worker.join();
    return results;
}
