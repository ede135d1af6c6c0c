/*
 * Reads the layer rules out of a Markdown document, line by line, and answers questions about
 * them. read_rules matches library-table rows with one regular expression wherever they stand. For
 * other lines it keeps track of the last marker comment, so that the list items or table rows
 * after it fill the matching field of TLayerRules. A "## " heading, or the first line that doesn't
 * fit once a block has begun, ends the marked block. folder_of, folder_of_target, allowed_by and
 * reachable then look up files and targets in the folders map those rows built.
 */
#include "layer_rules.h"

#include <algorithm>
#include <regex>
#include <sstream>

namespace {

// Collects every backticked span of the cell that starts with prefix; the empty default prefix
// keeps every span. For example, "`halvora_agent`, Qt Widgets" with prefix "halvora_" gives
// {"halvora_agent"}, and a cell with no backticks gives an empty vector.
std::vector<std::string> backticked(const std::string& cell, const std::string& prefix = "")
{
    std::vector<std::string> out;
    static const std::regex word("`([^`]+)`");
    for (std::sregex_iterator it(cell.begin(), cell.end(), word), end; it != end; ++it)
        if ((*it)[1].str().rfind(prefix, 0) == 0) out.push_back((*it)[1].str());
    return out;
}

// Strips spaces and tabs at both ends; an all-blank text returns "" before any npos arithmetic.
std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Splits a Markdown row on '|' after dropping its leading pipe; getline yields no cell after the
// closing pipe, so "| a | b |" gives {"a", "b"}. The line must not be empty, which callers ensure
// by passing only lines that start with "|".
std::vector<std::string> table_cells(const std::string& line)
{
    std::vector<std::string> cells;
    std::istringstream parts(line.substr(1));
    std::string cell;
    while (std::getline(parts, cell, '|')) cells.push_back(trimmed(cell));
    return cells;
}

// Gives a cell's words with their quoting marks dropped, so "`platform/spawn.h`" reads
// platform/spawn.h in a report.
std::string without_backticks(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '`'), text.end());
    return text;
}

// What a marker comment introduces: the list or table right after it.
enum class TMarked {
    // No marker is in force: lines are passed over until the next marker.
    kNothing,
    kExceptions,
    kSystemStandard,
    kOutsideHeaders,
    kHeaderRules,
    kPlatformCalls,
    kHeaderCalls,
    kOwnSystemCallers
};

// A marker counts anywhere in the line, and the first match in this order wins; any other line
// gives kNothing.
TMarked marked_by(const std::string& line)
{
    if (line.find("<!-- system header exceptions -->") != std::string::npos) return TMarked::kExceptions;
    if (line.find("<!-- standard headers of the system -->") != std::string::npos) return TMarked::kSystemStandard;
    if (line.find("<!-- outside library headers -->") != std::string::npos) return TMarked::kOutsideHeaders;
    if (line.find("<!-- header rules -->") != std::string::npos) return TMarked::kHeaderRules;
    if (line.find("<!-- calls of the platform -->") != std::string::npos) return TMarked::kPlatformCalls;
    if (line.find("<!-- calls of a header's library -->") != std::string::npos) return TMarked::kHeaderCalls;
    if (line.find("<!-- own calls of the system -->") != std::string::npos) return TMarked::kOwnSystemCallers;
    return TMarked::kNothing;
}

// Reads one row of the outside-headers or header-rules table; rows of fewer than two cells and the
// "---" separator row are skipped.
void read_table_row(TLayerRules& rules, TMarked table, const std::vector<std::string>& cells)
{
    if (cells.size() < 2 || cells[0].rfind("---", 0) == 0) return;
    if (table == TMarked::kOutsideHeaders) {
        // The heading row, whose first cell is "library", is skipped; a library named in two rows
        // keeps the headers of the later one.
        if (cells[0] != "library") rules.outside_headers[cells[0]] = backticked(cells[1]);
        return;
    }
    // A header rule needs three cells (header, who may include it, why); the heading row "header"
    // is skipped.
    if (cells.size() < 3 || cells[0] == "header") return;
    THeaderRule rule;
    // "any Qt header in `agent`" sets qt_folder and leaves headers empty; at(0) throws when that
    // cell quotes no folder.
    if (cells[0].rfind("any Qt header in ", 0) == 0)
        rule.qt_folder = backticked(cells[0]).at(0);
    else
        rule.headers = backticked(cells[0]);
    // A cell with no backticks, such as "nothing", leaves only_by empty, so no file is allowed the
    // header.
    rule.only_by = backticked(cells[1]);
    rule.why = without_backticks(cells[2]);
    rules.header_rules.push_back(rule);
}

}  // namespace

// The first folder in map order whose row names the target wins; an unknown target gives an empty
// folder.
std::string folder_of_target(const TLayerRules& rules, const std::string& target)
{
    for (const auto& [folder, row] : rules.folders)
        if (row.target == target) return folder;
    return {};
}

// The longest table folder that is a whole-segment prefix of the file wins:
// "agent/window/view.cpp" matches both "agent" and "agent/window" and gives "agent/window". The
// appended "/" keeps "agentx/a.cpp" out of "agent".
std::string folder_of(const TLayerRules& rules, const std::string& file)
{
    std::string best;
    for (const auto& [folder, row] : rules.folders)
        if (file.rfind(folder + "/", 0) == 0 && folder.size() > best.size()) best = folder;
    return best;
}

bool allowed_by(const TLayerRules& rules, const THeaderRule& rule, const std::string& file)
{
    const std::string folder = folder_of(rules, file);
    for (const std::string& entry : rule.only_by) {
        // An entry without a trailing '/' must equal the file. A folder entry holds only when no
        // deeper table folder owns the file: for view.cpp the folder "agent/window" (12
        // characters) is shorter than the entry "agent/window/" (13), so it passes; a file of a
        // table folder "agent/window/sub" would not. backticked never yields an empty entry, so
        // back() is safe.
        if (entry.back() != '/' ? file == entry : file.rfind(entry, 0) == 0 && folder.size() < entry.size())
            return true;
    }
    return false;
}

// Each line gets its own "\n", so an empty list gives "" and the whole report compares as one
// string.
std::string joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

TLayerRules read_rules(const std::string& document)
{
    TLayerRules rules;
    // A library-table row: a backticked lower-case folder, a backticked halvora_ target, the links
    // cell, and the first word of the Qt cell. The heading row doesn't match because "folder" is
    // not backticked.
    static const std::regex row(R"(^\| `([a-z/]+)` \| `(halvora_\w+)`[^|]*\|([^|]*)\|\s*(\w+)[^|]*\|\s*$)");
    std::istringstream lines(document);
    std::string line;
    TMarked marked = TMarked::kNothing;
    bool started = false;  // the marked list or table has begun
    while (std::getline(lines, line)) {
        std::smatch m;
        if (std::regex_match(line, m, row)) {
            // links keeps only the halvora_ targets of the cell, while links_text keeps the whole
            // cell for outside libraries and Qt modules; a folder listed twice keeps its later
            // row.
            rules.folders[m[1]] = {m[2], backticked(m[3], "halvora_"), m[4], m[3]};
            continue;
        }
        // A heading sets kNothing, so a marked block never runs on into the next section.
        if (const TMarked next = marked_by(line); next != TMarked::kNothing || line.rfind("## ", 0) == 0) {
            marked = next;
            started = false;
            continue;
        }
        const bool is_item = line.rfind("- `", 0) == 0;
        const bool is_row = line.rfind("|", 0) == 0;
        // These markers introduce "- `name`" lists; the outside-headers and header-rules markers
        // introduce tables.
        const bool in_list = marked == TMarked::kExceptions || marked == TMarked::kSystemStandard ||
                             marked == TMarked::kPlatformCalls || marked == TMarked::kHeaderCalls ||
                             marked == TMarked::kOwnSystemCallers;
        // Blank lines and prose before the first item are passed over; once the block has begun,
        // the first line that doesn't fit ends it.
        if ((in_list && !is_item) || (!in_list && !is_row)) {
            if (started) marked = TMarked::kNothing;
            continue;
        }
        started = true;
        // at(0) throws std::out_of_range when an item opens a backtick and never closes it.
        if (marked == TMarked::kExceptions) rules.system_header_exceptions.insert(backticked(line).at(0));
        if (marked == TMarked::kSystemStandard) rules.system_standard_headers.insert(backticked(line).at(0));
        if (marked == TMarked::kPlatformCalls)
            for (const std::string& call : backticked(line)) rules.platform_calls.push_back(call);
        if (marked == TMarked::kOwnSystemCallers) rules.own_system_callers.push_back(backticked(line).at(0));
        // Each item needs two quoted names, the call pattern first and then the header; at(1)
        // throws otherwise.
        if (marked == TMarked::kHeaderCalls) {
            const std::vector<std::string> names = backticked(line);
            rules.header_calls[names.at(0)] = names.at(1);
        }
        if (marked == TMarked::kOutsideHeaders || marked == TMarked::kHeaderRules)
            read_table_row(rules, marked, table_cells(line));
    }
    // Programs are searched in the whole text, so "(`agent/main_runner.cpp`,
    // links\n`halvora_agent_window`)" matches, because \s+ spans the line break.
    static const std::regex program(R"(\(`([a-z/_]+/main\w*\.cpp)`,\s+(?:links\s+)?`(halvora_\w+)`\))");
    for (std::sregex_iterator it(document.begin(), document.end(), program), end; it != end; ++it)
        rules.programs[(*it)[1]] = (*it)[2];
    return rules;
}

// A depth-first walk from the target's own folder through the links. Targets with no row, and
// folders already seen, are dropped, so link cycles end. For example, halvora_agent → agent →
// halvora_backupset → backupset → halvora_platform → platform gives {agent, backupset, platform}.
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
