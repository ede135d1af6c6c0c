// The manager's widget files hold no SQL: their statements live in manager/base
// beside the forms that own them.
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// The string literals of a source text, escapes left as written.
std::vector<std::string> string_literals(const std::string& text)
{
    static const std::regex literal(R"("((?:[^"\\\n]|\\.)*)\")");
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), literal); it != std::sregex_iterator(); ++it)
        found.push_back((*it)[1]);
    return found;
}

// Why a source text holds SQL, or "" when it holds none: a literal naming a
// catalogue table beside a statement's verb, or a call of the catalogue module.
std::string sql_in(const std::string& text)
{
    static const std::regex verb(R"(\b(select|insert|update|delete|replace|create|alter|drop|pragma)\b)",
                                 std::regex::icase);
    static const std::regex table(R"(\btbl\w+)", std::regex::icase);
    static const std::regex call(R"(\b(open_query|exec_sql)\s*\()");
    for (const std::string& literal : string_literals(text))
        if (std::regex_search(literal, verb) && std::regex_search(literal, table)) return "\"" + literal + "\"";
    std::smatch match;
    if (std::regex_search(text, match, call)) return match.str(1);
    return "";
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

TEST(WidgetSql, NoWidgetFileHoldsAStatement)
{
    int files = 0;
    for (const char* folder : {"manager/editors", "manager/shell"}) {
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(HALVORA_SOURCE_DIR) / folder)) {
            const std::string extension = entry.path().extension().string();
            if (extension != ".cpp" && extension != ".h") continue;
            ++files;
            const std::string found = sql_in(file_text(entry.path()));
            EXPECT_EQ(found, "") << entry.path().string();
        }
    }
    EXPECT_GT(files, 20);
}
