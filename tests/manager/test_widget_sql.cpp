// The manager's widget files hold no SQL: their statements live in manager/base
// beside the forms that own them.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/source_tokens.h"

namespace {

namespace fs = std::filesystem;

// The texts a source builds from literals: adjacent literals joined as the compiler
// joins them, literals joined by + or % (std::string, QString, QStringBuilder) or by
// QString's arg, append and prepend with what lies between reduced to the names
// that look like a table's (kTblJob). A ; { } or an argument's comma ends a text.
struct TBuiltText {
    std::string text;
    size_t offset;
    bool table_name = false;  // a name like a table's is part of it
};

std::vector<TBuiltText> built_texts(const std::vector<TToken>& tokens)
{
    static const std::regex table_like("tbl", std::regex::icase);
    std::vector<TBuiltText> texts;
    bool open = false;      // the last text may still grow
    bool adjacent = false;  // the token before was its literal
    bool joins = false;     // an operator since its last literal joins what follows
    int depth = 0;          // brackets since its last literal
    std::string names;      // table-like names since its last literal
    auto take_names = [&] {
        if (!joins || names.empty()) return;
        texts.back().text += names;
        texts.back().table_name = true;
        names.clear();
    };
    for (size_t k = 0; k < tokens.size(); ++k) {
        const TToken& t = tokens[k];
        const std::string& p = t.text;
        if (t.kind == TToken::kLiteral) {
            if (open && adjacent) {
                texts.back().text += p;
            } else if (open && joins) {
                take_names();
                texts.back().text += " " + p;
            } else {
                texts.push_back({p, t.offset});
            }
            open = adjacent = true;
            joins = false;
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
        if ((p == "+" || p == "%") && depth <= 0) joins = true;
        if (t.kind == TToken::kWord && k > 0 && tokens[k - 1].kind == TToken::kPunct && tokens[k - 1].text == "." &&
            (p == "arg" || p == "append" || p == "prepend"))
            joins = true;
        if (t.kind == TToken::kWord && std::regex_search(p, table_like)) names += " " + p;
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
    static const std::regex table(R"(\btbl\w+)", std::regex::icase);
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

std::string file_text(const fs::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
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

// A statement written across literals is read as the compiler joins it.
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
        {R"(run("DELETE FROM " + std::string("tbljob") + " WHERE id=?");)", R"("DELETE FROM  tbljob  WHERE id=?")"},
        {R"(run(QString("select id from ") + "tblbackups");)", R"("select id from  tblbackups")"},
        {R"(run(QString("update %1 set isok=1").arg("tblbackups"));)", R"("update %1 set isok=1 tblbackups")"},
        {R"(run("select id from " + kTblJob + " where id=?");)", R"("select id from  kTblJob  where id=?")"},
        {R"(exec("DELETE FROM " + kTblJobReport);)", R"("DELETE FROM  kTblJobReport")"},
        {R"(run(u8"select id from tbljob"_s);)", R"("select id from tbljob")"},
        {R"(run(QStringLiteral("select id from tbljob") % QString());)", R"("select id from tbljob")"},
        // Texts that only sit near each other stay apart.
        {R"(label->setText("Please select"); lv->setObjectName("tbljobs");)", ""},
        {R"(add("Select the server", "tblserver");)", ""},
        {R"(if (c == '"') show("Select"); name = "tblx";)", ""},
        {"// the \"select\" button\nlv->setObjectName(\"tblview\");", ""},
        {R"(int n = 1'000; show("Select"); show("tblx");)", ""},
        {"#include \"manager/base/select.h\"\n#include \"manager/base/tbl.h\"\n", ""},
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
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(HALVORA_SOURCE_DIR) / folder)) {
            const std::string extension = entry.path().extension().string();
            if (extension != ".cpp" && extension != ".h") continue;
            ++files;
            const std::string file = fs::relative(entry.path(), HALVORA_SOURCE_DIR).generic_string();
            for (const std::string& place : sql_places(file_text(entry.path())))
                ADD_FAILURE() << file << ":" << place
                              << " (SQL in a widget file: its statement belongs in manager/base)";
        }
    }
    EXPECT_GT(files, 20);
}
