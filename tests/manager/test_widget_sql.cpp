// The manager's widget files hold no SQL: their statements live in manager/base
// beside the forms that own them.
#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/compile_database.h"
#include "support/source_tokens.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// The texts a source builds from literals, joined as the program joins them:
// adjacent literals as the compiler does, literals joined by + or % (std::string,
// QString, QStringBuilder) or by QString's append end to end, prepend in front,
// and arg in place of the lowest %1..%99 (after a blank when there is none).
// What lies between two literals is reduced to the names that look like a
// table's (kTblJob), which stand for their values. A ; { } or an argument's
// comma ends a text.
struct TBuiltText {
    std::string text;
    size_t offset;
    bool table_name = false;  // a name like a table's is part of it
};

enum class TJoin { kNone, kEnd, kFront, kMarker };

// Puts `piece` into `text` as `how` joins it.
void join_piece(std::string& text, const std::string& piece, TJoin how)
{
    if (how == TJoin::kFront) {
        text.insert(0, piece);
        return;
    }
    if (how == TJoin::kMarker) {
        static const std::regex marker(R"(%(\d\d?))");
        int lowest = 100;
        for (std::sregex_iterator it(text.begin(), text.end(), marker), end; it != end; ++it)
            lowest = std::min(lowest, std::stoi((*it)[1].str()));
        if (lowest < 100) {
            text = std::regex_replace(text, std::regex("%" + std::to_string(lowest) + "(?!\\d)"), piece);
            return;
        }
        text += " ";
    }
    text += piece;
}
const fs::path kRoot = HALVORA_SOURCE_DIR;

// The names of the catalogue's tables: every name like "tbljob", the tables the
// schema creates whatever their names ("dbver", "mailsettings") and SQLite's own.
std::string table_names()
{
    static const std::string names = [] {
        std::string alternatives = R"(tbl\w+|sqlite_\w+)";
        const std::string schema = halvora::test::readFile((kRoot / "src/catalog/catalog_schema.cpp").string());
        static const std::regex created(R"(create\s+table\s+(?:if\s+not\s+exists\s+)?(\w+))", std::regex::icase);
        int tables = 0;
        for (std::sregex_iterator it(schema.begin(), schema.end(), created), end; it != end; ++it, ++tables)
            alternatives += "|" + (*it)[1].str();
        EXPECT_GE(tables, 6) << "the tables of catalog/catalog_schema.cpp were not read";
        return alternatives;
    }();
    return names;
}

std::vector<TBuiltText> built_texts(const std::vector<TToken>& tokens)
{
    static const std::regex table_like(table_names(), std::regex::icase);
    std::vector<TBuiltText> texts;
    bool open = false;          // the last text may still grow
    bool adjacent = false;      // the token before was its literal
    TJoin join = TJoin::kNone;  // how what follows joins it, since its last literal
    int depth = 0;              // brackets since its last literal
    std::string names;          // table-like names since its last literal
    auto take_names = [&] {
        if (join == TJoin::kNone || names.empty()) return;
        join_piece(texts.back().text, names, join);
        texts.back().table_name = true;
        names.clear();
    };
    for (size_t k = 0; k < tokens.size(); ++k) {
        const TToken& t = tokens[k];
        const std::string& p = t.text;
        if (t.kind == TToken::kLiteral) {
            if (open && adjacent) {
                texts.back().text += p;
            } else if (open && join != TJoin::kNone) {
                take_names();
                join_piece(texts.back().text, p, join);
            } else {
                texts.push_back({p, t.offset});
            }
            open = adjacent = true;
            join = TJoin::kNone;
            depth = 0;
            names.clear();
            continue;
        }
        adjacent = false;
        if (!open) continue;
        if (t.kind == TToken::kBreak || p == ";" || p == "{" || p == "}" || (p == "," && depth <= 0)) {
            take_names();
            open = false;
            continue;
        }
        if (p == "(" || p == "[") ++depth;
        if (p == ")" || p == "]") --depth;
        if ((p == "+" || p == "%") && depth <= 0) join = TJoin::kEnd;
        if (t.kind == TToken::kWord && k > 0 && tokens[k - 1].kind == TToken::kPunct && tokens[k - 1].text == ".") {
            if (p == "append") join = TJoin::kEnd;
            if (p == "prepend") join = TJoin::kFront;
            if (p == "arg") join = TJoin::kMarker;
        }
        if (t.kind == TToken::kWord && std::regex_search(p, table_like)) names += names.empty() ? p : " " + p;
    }
    if (open) take_names();
    return texts;
}

size_t line_of(const std::string& text, size_t offset)
{
    return 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n');
}

// Each place a source text holds SQL, as "<line>: <why>": a text built from
// literals naming a catalogue table beside a statement's verb, or a call of the
// catalogue module.
std::vector<std::string> sql_places(const std::string& text)
{
    static const std::regex verb(R"(\b(select|insert|update|delete|replace|create|alter|drop|pragma)\b)",
                                 std::regex::icase);
    static const std::regex table("\\b(" + table_names() + ")\\b", std::regex::icase);
    const std::vector<TToken> tokens = source_tokens(text);
    std::vector<std::pair<size_t, std::string>> places;
    for (const TBuiltText& built : built_texts(tokens))
        if (std::regex_search(built.text, verb) && (built.table_name || std::regex_search(built.text, table)))
            places.emplace_back(built.offset, "\"" + built.text + "\"");
    for (size_t k = 0; k + 1 < tokens.size(); ++k)
        if (tokens[k].kind == TToken::kWord && (tokens[k].text == "open_query" || tokens[k].text == "exec_sql") &&
            tokens[k + 1].text == "(")
            places.emplace_back(tokens[k].offset, tokens[k].text);
    std::sort(places.begin(), places.end());
    std::vector<std::string> out;
    for (const auto& [offset, why] : places) out.push_back(std::to_string(line_of(text, offset)) + ": " + why);
    return out;
}

// The first place, without its line, or "" when the text holds no SQL.
std::string sql_in(const std::string& text)
{
    const std::vector<std::string> places = sql_places(text);
    return places.empty() ? "" : places.front().substr(places.front().find(": ") + 2);
}

bool is_widget_file(const std::string& file)
{
    return file.rfind("manager/editors/", 0) == 0 || file.rfind("manager/shell/", 0) == 0;
}

// What the preprocessor made of each widget file under `src` it read: the file's
// lines with every macro expanded, each at its own line, by where the file
// really lies ("manager/editors/steps.ipp"), whatever the path it was reached by.
std::map<std::string, std::string> widget_texts(const std::string& preprocessed, const fs::path& src)
{
    static const std::regex marker(R"re(^# (\d+) "(.*)"(?: \d+)*$)re");
    const fs::path root = fs::weakly_canonical(src);
    std::map<std::string, std::string> files;  // by the path the compiler wrote
    std::map<std::string, std::vector<std::string>> lines;
    std::string* file = nullptr;
    std::vector<std::string>* text = nullptr;
    size_t line = 0;
    std::istringstream in(preprocessed);
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        if (l.rfind("# ", 0) == 0 && std::regex_match(l, m, marker)) {
            auto known = files.find(m[2]);
            if (known == files.end()) {
                const fs::path relative = fs::weakly_canonical(m[2].str()).lexically_relative(root);
                const std::string under = relative.empty() || *relative.begin() == ".." ? ""
                                                                                        : relative.generic_string();
                known = files.emplace(m[2], is_widget_file(under) ? under : "").first;
            }
            file = &known->second;
            text = file->empty() ? nullptr : &lines[*file];
            line = std::stoul(m[1]);
            continue;
        }
        if (text) {
            if (text->size() < line) text->resize(line);
            if (line > 0) (*text)[line - 1] += l;
        }
        ++line;
    }
    std::map<std::string, std::string> texts;
    for (const auto& [name, numbered] : lines)
        for (const std::string& l : numbered) texts[name] += l + "\n";
    return texts;
}

// One line per statement in the widget files of the preprocessor's output.
std::vector<std::string> preprocessed_sql(const std::string& preprocessed, const fs::path& src)
{
    std::vector<std::string> found;
    for (const auto& [file, text] : widget_texts(preprocessed, src))
        for (const std::string& place : sql_places(text)) found.push_back(file + ":" + place);
    return found;
}

}  // namespace

TEST(WidgetSql, ScannerTellsStatementsFromWidgetTexts)
{
    const struct {
        const char* text;
        bool sql;
    } cases[] = {
        {R"(auto q = x.run("select servername from tblserver order by servername");)", true},
        {R"(show("DELETE FROM tbljob where id=" + id);)", true},
        {R"(run("update tblbackups set filename=? where id=?", {name, id});)", true},
        {R"(auto q = dm->open_query(statement);)", true},
        {R"(if (!dm->exec_sql (text)) return;)", true},
        {R"(label->setText("Please select a job from the list");)", false},
        {R"(combo->setObjectName("cmbserver"); // reads tblserver through load_server_names)", false},
        {R"(show("Update \"tblserver\" later");)", true},
    };
    for (const auto& c : cases) EXPECT_EQ(!sql_in(c.text).empty(), c.sql) << c.text;
}

// A statement written across literals is read as the compiler and the program
// join it.
TEST(WidgetSql, ScannerJoinsAStatementWrittenAcrossLiterals)
{
    const struct {
        const char* text;
        const char* found;  // "" when the text holds no SQL
    } cases[] = {
        {R"(auto sql = "SELECT id " "FROM tbljob WHERE id=?";)", R"("SELECT id FROM tbljob WHERE id=?")"},
        {"run(\"select id \"\n    \"from tbljob\");", R"("select id from tbljob")"},
        {"auto q = run(R\"sql(select servername\n  from tblserver)sql\");", R"("select servername   from tblserver")"},
        {"auto q = run(u8R\"(delete\nfrom \"tbljobreport\")\");", R"("delete from "tbljobreport"")"},
        {R"(run("DELETE FROM " + std::string("tbljob") + " WHERE id=?");)", R"("DELETE FROM tbljob WHERE id=?")"},
        {R"(run(QString("select id from ") + "tblbackups");)", R"("select id from tblbackups")"},
        {R"(run(QString("update %1 set isok=1").arg("tblbackups"));)", R"("update tblbackups set isok=1")"},
        {R"(run("select id from " + kTblJob + " where id=?");)", R"("select id from kTblJob where id=?")"},
        {R"(exec("DELETE FROM " + kTblJobReport);)", R"("DELETE FROM kTblJobReport")"},
        // A name cut in two is whole again, wherever the join puts its pieces.
        {R"(run("select id from tbl" + std::string("job"));)", R"("select id from tbljob")"},
        {R"(run(QString("select id from tbl").append("job"));)", R"("select id from tbljob")"},
        {R"(run(QString("job where id=?").prepend("delete from tbl"));)", R"("delete from tbljob where id=?")"},
        {R"(run(QString("delete from %2%1").arg("job").arg("tbl"));)", R"("delete from tbljob")"},
        {R"(run(QString("delete from %1 where id=%2").arg(kTblJob).arg(id));)", R"("delete from kTblJob where id=%2")"},
        {R"(run(QString("delete from").arg("tbljob"));)", R"("delete from tbljob")"},
        {R"(run(u8"select id from tbljob"_s);)", R"("select id from tbljob")"},
        {R"(run(QStringLiteral("select id from tbljob") % QString());)", R"("select id from tbljob")"},
        // Texts that only sit near each other stay apart.
        {R"(label->setText("Please select"); lv->setObjectName("tbljobs");)", ""},
        {R"(add("Select the server", "tblserver");)", ""},
        {R"(if (c == '"') show("Select"); name = "tblx";)", ""},
        {"// the \"select\" button\nlv->setObjectName(\"tblview\");", ""},
        {R"(int n = 1'000; show("Select"); show("tblx");)", ""},
        {"#include \"manager/base/select.h\"\n#include \"manager/base/tbl.h\"\n", ""},
        // Tables of any name, and letters written as escapes.
        {R"(run("delete from mailsettings");)", R"("delete from mailsettings")"},
        {R"(run("update dbver set vernum=9");)", R"("update dbver set vernum=9")"},
        {R"(run("select name from sqlite_master");)", R"("select name from sqlite_master")"},
        {R"(run("\x64" "elete from tbljob");)", R"("delete from tbljob")"},
        {R"(run("\144elete from tbljob");)", R"("delete from tbljob")"},
        {R"(run("\u0064elete from tbljob");)", R"("delete from tbljob")"},
        {R"(run("\x44\x45LETE\tfrom\ntbljob");)", R"("DELETE from tbljob")"},
        {R"(label->setText("Update the mail settings");)", ""},
        {R"(label->setText("\x44elete the dbversion");)", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(sql_in(c.text), c.found) << c.text;
}

TEST(WidgetSql, EachPlaceIsNamedByItsLine)
{
    EXPECT_EQ(sql_places("a();\nrun(\"select id \"\n  \"from tbljob\");\ndm->exec_sql(s);\n"),
              (std::vector<std::string>{"2: \"select id from tbljob\"", "4: exec_sql"}));
}

TEST(WidgetSql, NoWidgetFileHoldsAStatement)
{
    int files = 0;
    for (const char* folder : {"manager/editors", "manager/shell"}) {
        for (const auto& entry : fs::recursive_directory_iterator(kRoot / "src" / folder)) {
            // Whatever its name the compiler may read it (an .ipp, an .inc); the build's own files it does not.
            const std::string name = entry.path().filename().string();
            if (!entry.is_regular_file() || name == "CMakeLists.txt" || entry.path().extension() == ".cmake") continue;
            ++files;
            const std::string file = fs::relative(entry.path(), kRoot / "src").generic_string();
            for (const std::string& place : sql_places(halvora::test::readFile(entry.path().string())))
                ADD_FAILURE() << file << ":" << place
                              << " (SQL in a widget file: its statement belongs in manager/base)";
        }
    }
    EXPECT_GT(files, 20);
}

// A statement that only the preprocessor writes (a stringizing macro's), in a
// file of any name, is found where the compiler reads it.
TEST(WidgetSql, ThePreprocessorsTextIsScanned)
{
    halvora::test::TempDir src;
    fs::create_directories(fs::path(src.path()) / "manager/editors");
    fs::create_directories(fs::path(src.path()) / "manager/base");
    halvora::test::writeFile(src.file("manager/base/statements.h"),
                             "#define STATEMENT(words) #words\ninline const char* kBase = \"delete from tbljob\";\n");
    halvora::test::writeFile(src.file("manager/editors/steps.ipp"),
                             "\nconst char* step = STATEMENT(update dbver set vernum=1);\n");
    halvora::test::writeFile(src.file("manager/editors/page.cpp"),
                             "#include \"manager/base/statements.h\"\n"
                             "void run(const char*);\n"
                             "void wipe() { run(STATEMENT(delete from tbljob)); }\n"
                             "#include \"manager/editors/steps.ipp\"\n"
                             "void title() { run(\"Delete the job\"); }\n"
                             "void mail() {\n  run(\"\\x64\" \"elete from mailsettings\");\n}\n");
    const halvora::test::RunResult preprocessed = halvora::test::run(
        {HALVORA_CXX, "-std=c++20", "-E", "-I" + src.path(), src.file("manager/editors/page.cpp")});
    ASSERT_EQ(preprocessed.exitCode, 0) << preprocessed.err;
    EXPECT_EQ(preprocessed_sql(preprocessed.out, src.path()),
              (std::vector<std::string>{"manager/editors/page.cpp:3: \"delete from tbljob\"",
                                        "manager/editors/page.cpp:7: \"delete from mailsettings\"",
                                        "manager/editors/steps.ipp:2: \"update dbver set vernum=1\""}));
}

TEST(WidgetSql, NoWidgetFileHoldsAStatementAsTheCompilerReadsIt)
{
    const fs::path src = kRoot / "src";
    std::vector<std::vector<std::string>> commands;
    for (const TSourceUnit& unit : units_under(read_compile_database(HALVORA_COMPILE_DATABASE), src.string()))
        if (is_widget_file(unit.source)) commands.push_back(preprocessor_command(unit.unit, {"-E"}));
    EXPECT_GT(commands.size(), 20u);
    std::set<std::string> found;
    for (const halvora::test::RunResult& result : run_each(commands)) {
        EXPECT_EQ(result.exitCode, 0) << result.err;
        for (const std::string& place : preprocessed_sql(result.out, src)) found.insert(place);
    }
    for (const std::string& place : found)
        ADD_FAILURE() << place
                      << " (SQL in a widget file as the compiler reads it: its statement belongs in "
                         "manager/base)";
}
