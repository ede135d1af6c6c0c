/*
 * Judges the includes of files under src against the layer table: headers of ours must lie in
 * folders the file's target reaches, Qt headers in modules its row allows, outside libraries in
 * its row's links, other system headers in platform, and header rules limit who may include or
 * name certain headers. TTreeCheck gathers a TSource per file, from source text through check_tree
 * or from the compiler's -H tree through check_compiled, then Faults judges each file and returns
 * one line per fault. TQtHeaders resolves angle headers against the installed Qt folders and
 * caches each answer.
 */
#include "include_rules.h"

#include "compiler_includes.h"
#include "support/source_tokens.h"
#include "support/test_support.h"

#include <algorithm>
#include <cctype>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The Qt modules a row lets its files include.
std::set<std::string> qt_modules(const TLibraryRow& row)
{
    // A Core row allows Core and a Widgets row allows Core, Gui and Widgets; any other value of qt
    // adds nothing here, leaving only the links text to allow modules.
    std::set<std::string> modules;
    if (row.qt == "Core" || row.qt == "Widgets") modules.insert("Core");
    if (row.qt == "Widgets") modules.insert({"Gui", "Widgets"});
    // Each "Qt Name" in the links text adds that module: a row whose links text holds "Qt Network"
    // also allows Network.
    static const std::regex named(R"(\bQt ([A-Z]\w*))");
    for (std::sregex_iterator it(row.links_text.begin(), row.links_text.end(), named), end; it != end; ++it)
        modules.insert((*it)[1]);
    return modules;
}

std::string outside_library_of(const TLayerRules& rules, const std::string& header)
{
    // An entry ending in "/" names a folder and matches every header under it, as "openssl/" for
    // "openssl/evp.h"; any other entry must match exactly. The first library in map order that
    // matches wins.
    for (const auto& [library, headers] : rules.outside_headers)
        for (const std::string& h : headers)
            if (h.back() == '/' ? header.rfind(h, 0) == 0 : header == h) return library;
    return {};
}

std::string listed(const std::vector<std::string>& items)
{
    std::string out;
    for (const std::string& item : items) out += (out.empty() ? "" : ", ") + item;
    return out;
}

}  // namespace

TQtHeaders::TQtHeaders(fs::path root) : root_(std::move(root))
{
    // With the error code, a missing or unreadable root just ends the loop with no module known,
    // so every header without a slash falls to the class-name test in Look.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(root_, error)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory() && name.rfind("Qt", 0) == 0) modules_.push_back(name);
    }
    std::sort(modules_.begin(), modules_.end());
}

TQtHeaders::TKind TQtHeaders::Kind(const std::string& header) const
{
    // Each header is resolved once; later calls return the cached kind without touching the disk.
    const auto known = kinds_.find(header);
    if (known != kinds_.end()) return known->second;
    return kinds_[header] = Look(header);
}

TQtHeaders::TKind TQtHeaders::Look(const std::string& header) const
{
    static const std::regex module_folder(R"(Qt[A-Z]\w*)");
    static const std::regex class_name(R"(Q[A-Za-z]\w*)");
    auto name_of = [](std::string file) {
        std::transform(file.begin(), file.end(), file.begin(), [](unsigned char c) { return std::tolower(c); });
        if (file.size() > 2 && file.compare(file.size() - 2, 2, ".h") == 0) file.resize(file.size() - 2);
        return file;
    };
    TKind kind;
    // A header with a folder, as "QtWidgets/qmessagebox.h", is judged by its folder alone: the
    // file need not exist, and the module is set only when that folder lies under the root.
    const size_t slash = header.find('/');
    if (slash != std::string::npos) {
        const std::string folder = header.substr(0, slash);
        // A folder not shaped as "Qt" plus a capital, as in "openssl/evp.h", makes the header not
        // Qt at all.
        if (!std::regex_match(folder, module_folder)) return kind;
        const std::string file = header.substr(slash + 1);
        kind.qt = true;
        if (fs::is_directory(root_ / folder)) kind.module = folder.substr(2);
        kind.name = name_of(file);
        kind.whole_module = file == folder;
        return kind;
    }
    // Without a slash, the first module folder, in sorted order, holding a file of that name gives
    // the module: "QMessageBox" found in QtWidgets gives Widgets and the name "qmessagebox", the
    // same name "QtWidgets/qmessagebox.h" gives, so both spellings compare equal.
    for (const std::string& module : modules_) {
        if (!fs::is_regular_file(root_ / module / header)) continue;
        kind.qt = true;
        kind.module = module.substr(2);
        kind.name = name_of(header);
        kind.whole_module = header == module;
        return kind;
    }
    // A class-shaped name found in no module is still Qt, but with no module, which Qt() then
    // reports as outside the installed Qt.
    if (std::regex_match(header, class_name)) {
        kind.qt = true;
        kind.name = name_of(header);
    }
    return kind;
}

namespace {

struct TInclude {
    std::string header;  // between the brackets or quotes, its path made plain ("a/./b/../c.h" is "a/c.h")
    bool ours = false;   // a header of src/
    TQtHeaders::TKind qt;
};

// What the compiler reads of a file: its includes and the names of its code.
struct TSource {
    std::vector<TInclude> includes;
    std::vector<std::string> unreadable;  // includes by a macro's name
    std::vector<TToken> tokens;
};

std::string plain_path(const std::string& written)
{
    // lexically_normal drops "." and folds ".." by text alone; only an empty path comes back
    // empty, and then the written text is kept.
    const std::string plain = fs::path(written).lexically_normal().generic_string();
    return plain.empty() ? written : plain;
}

// Whether `rule` names the include; `brought` gets the rule's header that a
// module's own header brings in.
bool rule_names(const THeaderRule& rule, const TInclude& include, const TQtHeaders& qt, std::string& brought)
{
    // A quoted entry matches only an include of ours with exactly that path under src.
    for (const std::string& named : rule.headers) {
        if (named.front() != '<') {
            if (include.ours && include.header == named) return true;
            continue;
        }
        const std::string inner = named.substr(1, named.size() - 2);
        const TQtHeaders::TKind kind = qt.Kind(inner);
        // When either side is not Qt, an angle entry must match a header not of ours, spelled
        // exactly.
        if (!kind.qt || !include.qt.qt) {
            if (!include.ours && include.header == inner) return true;
            continue;
        }
        // An unknown module on either side does not block a match, so "<QMessageBox>" also names
        // "QtWidgets/qmessagebox.h".
        const bool same_module = kind.module.empty() || include.qt.module.empty() || kind.module == include.qt.module;
        if (include.qt.name == kind.name && same_module) return true;
        // Including a module's whole header, as "QtWidgets/QtWidgets", counts as including every
        // rule header of that module; `brought` records which one for the message.
        if (include.qt.whole_module && !kind.module.empty() && include.qt.module == kind.module) {
            brought = named;
            return true;
        }
    }
    return false;
}

// The Qt classes a rule's headers name ("<QMessageBox>": QMessageBox).
std::vector<std::string> qt_classes(const THeaderRule& rule)
{
    // Only class headers match: "<QMessageBox>" yields QMessageBox, while "<QtWidgets>" fails for
    // the lower-case letter after Q.
    static const std::regex class_header(R"(<(Q[A-Z]\w*)>)");
    std::vector<std::string> classes;
    for (const std::string& named : rule.headers) {
        std::smatch m;
        if (std::regex_match(named, m, class_header)) classes.push_back(m[1]);
    }
    return classes;
}

class TTreeCheck {
public:
    TTreeCheck(const TLayerRules& rules, const TQtHeaders& qt) : rules_(rules), qt_(qt) {}

    void Read(const std::string& file, const std::string& text);
    // What the compiler opened for a file of ours.
    void Opened(const std::string& file, const TInclude& include);
    std::vector<std::string> Faults();

private:
    void Judge(const std::string& file, const TSource& source);
    void Ours(const TInclude& include);
    // Standard, Qt, an outside library's or the system's.
    void Angle(const TInclude& include);
    void Qt(const TInclude& include);
    // `through`: the file's own include that brings it; empty for its own.
    void HeaderRules(const TInclude& include, const std::string& through);
    void Reached(const TSource& source);
    void Names(const TSource& source);
    bool AllowedBy(const THeaderRule& rule) const;
    std::string OnlyBy(const THeaderRule& rule, const char* verb) const;
    void Fault(const TInclude& include, const std::string& why)
    {
        faults_.push_back(file_ + ": " + (include.ours ? include.header : "<" + include.header + ">") + " (" + why +
                          ")");
    }

    const TLayerRules& rules_;
    const TQtHeaders& qt_;
    std::map<std::string, TSource> sources_;  // by path under src
    std::vector<std::string> faults_;
    std::set<std::string> excepted_;  // exceptions that include a system header
    bool read_whole_tree_ = false;    // every file of src was read, so a stale exception shows
    // The file at hand.
    std::string file_;
    std::string folder_;
    const TLibraryRow* row_ = nullptr;  // its own, or for a program the row of what it links
    // The library folders the file's target reaches, from reachable(); Ours() checks headers of
    // ours against them.
    std::set<std::string> allowed_;
};

void TTreeCheck::Read(const std::string& file, const std::string& text)
{
    static const std::regex directive(R"(^\s*#\s*include\b\s*(.*))");
    static const std::regex operand(R"(^([<"])([^>"]+)[>"])");
    // Only Read sets this; check_compiled fills sources through Opened alone, so the
    // stale-exception check in Faults stays off there.
    read_whole_tree_ = true;
    TSource& source = sources_[file];
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::smatch m;
        if (line.find("include") == std::string::npos || !std::regex_search(line, m, directive)) continue;
        const std::string rest = m[1];
        // An operand that is neither <...> nor "..." is a macro's name, kept whole so Judge can
        // report it.
        if (!std::regex_search(rest, m, operand)) {
            source.unreadable.push_back(rest);
            continue;
        }
        TInclude include;
        include.header = plain_path(m[2]);
        // A quoted include is ours; an angle include is ours too when folder_of finds a library
        // folder for its path.
        include.ours = m[1] == "\"" || !folder_of(rules_, include.header).empty();
        // The Qt kind is looked up only for angle headers that are not plain standard ones; a
        // standard header listed among the system ones is looked up like any other.
        if (!include.ours &&
            !(is_standard_header(include.header) && rules_.system_standard_headers.count(include.header) == 0))
            include.qt = qt_.Kind(include.header);
        source.includes.push_back(include);
    }
    source.tokens = source_tokens(text);
}

void TTreeCheck::Opened(const std::string& file, const TInclude& include)
{
    // Many units open the same header; a file keeps only the first include of each header, so
    // repeats add nothing.
    std::vector<TInclude>& includes = sources_[file].includes;
    const auto same = [&](const TInclude& known) { return known.header == include.header; };
    if (std::none_of(includes.begin(), includes.end(), same)) includes.push_back(include);
}

void TTreeCheck::Judge(const std::string& file, const TSource& source)
{
    // These members describe the file at hand for Ours, Angle, Qt, HeaderRules, Reached and Names,
    // so they must be set before any of those runs.
    file_ = file;
    folder_ = folder_of(rules_, file);
    if (folder_.empty()) {
        faults_.push_back(file + ": in no library folder of the table");
        return;
    }
    // A program file takes the target the programs map gives it; any other file takes its folder's
    // target.
    const auto program = rules_.programs.find(file);
    const std::string target = program != rules_.programs.end() ? program->second : rules_.folders.at(folder_).target;
    const std::string judged = folder_of_target(rules_, target);
    // The row is that target's folder, or the file's own folder when the target has no folder of
    // the table.
    row_ = &rules_.folders.at(judged.empty() ? folder_ : judged);
    allowed_ = reachable(rules_, target);

    for (const std::string& rest : source.unreadable)
        faults_.push_back(file_ + ": #include " + rest + " (an include by a macro's name, which no rule can judge)");
    for (const TInclude& include : source.includes) {
        if (include.ours)
            Ours(include);
        else
            Angle(include);
        HeaderRules(include, "");
    }
    Reached(source);
    Names(source);
}

void TTreeCheck::Angle(const TInclude& include)
{
    const std::string& header = include.header;
    // A standard header passes unless the table lists it as a system one, which then falls through
    // to the tests below.
    if (is_standard_header(header) && rules_.system_standard_headers.count(header) == 0) return;
    if (include.qt.qt) return Qt(include);
    if (const std::string library = outside_library_of(rules_, header); !library.empty()) {
        // The library need only appear somewhere in the row's links text, as a plain substring.
        if (row_->links_text.find(library) == std::string::npos)
            Fault(include, library + ", which the row of " + row_->target + " does not name");
        return;
    }
    // platform and platform/qt may include the remaining system headers; elsewhere a listed
    // exception is remembered so Faults can tell a used exception from a stale one.
    if (folder_ == "platform" || folder_ == "platform/qt") return;
    if (rules_.system_header_exceptions.count(file_) != 0)
        excepted_.insert(file_);
    else
        Fault(include, "a system header outside platform");
}

void TTreeCheck::Ours(const TInclude& include)
{
    // A header of ours must lie in a library folder, and that folder must be among those the
    // file's target reaches.
    const std::string target = folder_of(rules_, include.header);
    if (target.empty())
        Fault(include, "in no library folder of the table");
    else if (allowed_.count(target) == 0)
        Fault(include, row_->target + " does not link " + rules_.folders.at(target).target);
}

void TTreeCheck::Qt(const TInclude& include)
{
    const std::set<std::string> modules = qt_modules(*row_);
    // The order matters: a row allowing no module fails first, then a header in no installed
    // module, and only then is the module compared; a Core row gets the shorter message.
    if (modules.empty())
        Fault(include, "a Qt header in a Qt-free library");
    else if (include.qt.module.empty())
        Fault(include, "in no module of the installed Qt");
    else if (modules.count(include.qt.module) != 0)
        return;
    else if (row_->qt == "Core")
        Fault(include, "beyond Qt Core");
    else
        Fault(include, "Qt " + include.qt.module + ", which the row of " + row_->target + " does not name");
}

bool TTreeCheck::AllowedBy(const THeaderRule& rule) const { return allowed_by(rules_, rule, file_); }

std::string TTreeCheck::OnlyBy(const THeaderRule& rule, const char* verb) const
{
    if (rule.only_by.empty()) return "";
    return "; only " + listed(rule.only_by) + " " + verb;
}

void TTreeCheck::HeaderRules(const TInclude& include, const std::string& through)
{
    for (const THeaderRule& rule : rules_.header_rules) {
        std::string brought;
        // A rule with no headers names every Qt include made from a file in its qt_folder;
        // otherwise rule_names decides and may fill `brought`.
        const bool names = rule.headers.empty() ? include.qt.qt && folder_ == rule.qt_folder
                                                : rule_names(rule, include, qt_, brought);
        if (!names || AllowedBy(rule)) continue;
        // The message reads "it brings <QMessageBox>: " plus the rule's reason, then "; only a, b
        // include it" and "; through x.h" where these apply.
        std::string why = (brought.empty() ? "" : "it brings " + brought + ": ") + rule.why;
        why += OnlyBy(rule, rule.headers.empty() ? "include Qt there" : "include it");
        if (!through.empty()) why += "; through " + through;
        Fault(include, why);
    }
}

// What the file's own headers bring in is held against the header rules as if
// the file included it: the compiler reads it there all the same.
void TTreeCheck::Reached(const TSource& source)
{
    // seen stops a header of ours from being walked twice, across cycles and across the file's own
    // includes; the file itself is seeded so a header that includes it back stops there.
    std::set<std::string> seen{file_};
    std::set<std::string> judged;  // each header once, by the first of the file's includes that brings it
    // The file's own includes were judged in Judge, so they are seeded here and never reported
    // again with a through.
    for (const TInclude& include : source.includes) judged.insert(include.header);
    for (const TInclude& own : source.includes) {
        if (!own.ours) continue;
        std::vector<std::string> open{own.header};
        // A depth-first walk over headers of ours; a header with no source entry ends its branch.
        while (!open.empty()) {
            const std::string header = open.back();
            open.pop_back();
            const auto found = sources_.find(header);
            if (found == sources_.end() || !seen.insert(header).second) continue;
            for (const TInclude& include : found->second.includes) {
                // The first own include whose walk reaches a header is the one named as its
                // through; later ones skip it.
                if (judged.insert(include.header).second) HeaderRules(include, own.header);
                if (include.ours) open.push_back(include.header);
            }
        }
    }
}

// A class of a header that only some files include, named in the code of any
// other: a header of ours brought it in.
void TTreeCheck::Names(const TSource& source)
{
    for (const THeaderRule& rule : rules_.header_rules) {
        const std::vector<std::string> classes = qt_classes(rule);
        if (classes.empty() || AllowedBy(rule)) continue;
        std::set<std::string> named;
        bool in_include = false;
        for (size_t k = 0; k < source.tokens.size(); ++k) {
            const TToken& token = source.tokens[k];
            // After a break token, the line that follows belongs to an include when the next two
            // tokens are "#" and "include", and its words are skipped.
            if (token.kind == TToken::kBreak) {
                in_include = k + 2 < source.tokens.size() && source.tokens[k + 1].text == "#" &&
                             source.tokens[k + 2].text == "include";
                continue;
            }
            if (in_include || token.kind != TToken::kWord) continue;
            if (std::find(classes.begin(), classes.end(), token.text) == classes.end()) continue;
            if (named.insert(token.text).second)
                faults_.push_back(file_ + ": " + token.text + " named (" + rule.why + OnlyBy(rule, "name it") + ")");
        }
    }
}

std::vector<std::string> TTreeCheck::Faults()
{
    // sources_ is a map, so files are judged, and their faults listed, in path order.
    for (const auto& [file, source] : sources_) Judge(file, source);
    // A stale entry would let the next system header in through that file unseen.
    for (const std::string& file : rules_.system_header_exceptions)
        if (read_whole_tree_ && excepted_.count(file) == 0)
            faults_.push_back(file + ": listed as an exception, includes no system header");
    return faults_;
}

}  // namespace

// Every file under src, whatever its name: the compiler reads what an include
// names.
std::vector<std::string> check_tree(const fs::path& src, const TLayerRules& rules, const TQtHeaders& qt)
{
    TTreeCheck check(rules, qt);
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file()) continue;
        check.Read(fs::relative(entry.path(), src).generic_string(), halvora::test::readFile(entry.path().string()));
    }
    return check.Faults();
}

namespace {

// `path` under `root`, or empty when it lies elsewhere.
std::string path_under(const fs::path& path, const fs::path& root)
{
    // A path with no relation or one starting with ".." lies outside: "/src/a/b.h" under "/src"
    // gives "a/b.h", "/usr/x.h" gives empty.
    const fs::path relative = path.lexically_relative(root);
    return relative.empty() || *relative.begin() == ".." ? "" : relative.generic_string();
}

// A file the compiler opened outside src, by its name under the deepest folder
// it searched that holds it: "sys/wait.h", "QMessageBox", "openssl/evp.h".
std::string searched_name(const fs::path& file, const std::vector<fs::path>& search)
{
    std::string name = file.generic_string();
    // The shortest relative path wins, which is the one under the deepest folder:
    // "/usr/include/sys/wait.h" with /usr/include searched gives "sys/wait.h"; a file under no
    // folder keeps its full path.
    for (const fs::path& folder : search) {
        const std::string under = path_under(file, folder);
        if (!under.empty() && under.size() < name.size()) name = under;
    }
    return name;
}

}  // namespace

std::vector<std::string> check_compiled(const fs::path& src, const std::vector<TCompilerIncludes>& units,
                                        const TLayerRules& rules, const TQtHeaders& qt)
{
    // The root and every path the compiler wrote are made canonical, so links and "../" spellings
    // compare equal; each written path is resolved once.
    const fs::path root = fs::weakly_canonical(src);
    TTreeCheck check(rules, qt);
    std::map<std::string, fs::path> real;  // each path the compiler wrote, where it lies
    const auto where = [&](const std::string& path) -> const fs::path& {
        const auto known = real.find(path);
        return known != real.end() ? known->second : real[path] = fs::weakly_canonical(path);
    };
    for (const TCompilerIncludes& unit : units) {
        std::vector<fs::path> search;
        for (const std::string& folder : unit.search) search.push_back(where(folder));
        for (const TOpenedFile& opened : unit.opened) {
            const std::string by = path_under(where(opened.by), root);
            // Only files under src are judged; what outside headers open among themselves is
            // ignored.
            if (by.empty()) continue;
            TInclude include;
            include.header = path_under(where(opened.file), root);
            // A file under src is ours by its path there; any other is named as found in the
            // search folders and given a Qt kind unless it is a plain standard header.
            include.ours = !include.header.empty();
            if (!include.ours) {
                include.header = searched_name(where(opened.file), search);
                if (!(is_standard_header(include.header) && rules.system_standard_headers.count(include.header) == 0))
                    include.qt = qt.Kind(include.header);
            }
            check.Opened(by, include);
        }
    }
    return check.Faults();
}

// The C17 headers and those of C++20, with the C++ forms of the C ones.
bool is_standard_header(const std::string& header)
{
    static const std::set<std::string> names{
        // C17
        "assert.h", "complex.h", "ctype.h", "errno.h", "fenv.h", "float.h", "inttypes.h", "iso646.h", "limits.h",
        "locale.h", "math.h", "setjmp.h", "signal.h", "stdalign.h", "stdarg.h", "stdatomic.h", "stdbool.h", "stddef.h",
        "stdint.h", "stdio.h", "stdlib.h", "stdnoreturn.h", "string.h", "tgmath.h", "threads.h", "time.h", "uchar.h",
        "wchar.h", "wctype.h",
        // C++20, for the C library
        "cassert", "cctype", "cerrno", "cfenv", "cfloat", "cinttypes", "climits", "clocale", "cmath", "csetjmp",
        "csignal", "cstdarg", "cstddef", "cstdint", "cstdio", "cstdlib", "cstring", "ctime", "cuchar", "cwchar",
        "cwctype",
        // C++20
        "algorithm", "any", "array", "atomic", "barrier", "bit", "bitset", "charconv", "chrono", "codecvt", "compare",
        "complex", "concepts", "condition_variable", "coroutine", "deque", "exception", "execution", "filesystem",
        "format", "forward_list", "fstream", "functional", "future", "initializer_list", "iomanip", "ios", "iosfwd",
        "iostream", "istream", "iterator", "latch", "limits", "list", "locale", "map", "memory", "memory_resource",
        "mutex", "new", "numbers", "numeric", "optional", "ostream", "queue", "random", "ranges", "ratio", "regex",
        "scoped_allocator", "semaphore", "set", "shared_mutex", "source_location", "span", "sstream", "stack",
        "stdexcept", "stop_token", "streambuf", "string", "string_view", "strstream", "syncstream", "system_error",
        "thread", "tuple", "type_traits", "typeindex", "typeinfo", "unordered_map", "unordered_set", "utility",
        "valarray", "variant", "vector", "version"};
    // Exact names only: "stdio.h" and "cstdio" match, "sys/wait.h" does not.
    return names.count(header) != 0;
}
