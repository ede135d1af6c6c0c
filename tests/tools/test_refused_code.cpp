// Rules the compiler keeps: each form that breaks one does not compile, and the
// form beside it that keeps the rule does, with the same compiler and folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using halvora::test::readFile;
using halvora::test::TempDir;

struct TCompiled {
    bool ok = false;
    std::string errors;
};

// Compiles `source` for syntax only; `overlay` holds headers (by their path under
// src) that stand in for the tree's own.
TCompiled compile(const std::string& source, const std::map<std::string, std::string>& overlay = {})
{
    TempDir dir;
    for (const auto& [path, text] : overlay) {
        const std::string file = dir.file("overlay/" + path);
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        halvora::test::writeFile(file, text);
    }
    halvora::test::writeFile(dir.file("probe.cpp"), source);
    std::vector<std::string> argv{HALVORA_CXX,
                                  "-std=c++20",
                                  "-fsyntax-only",
                                  "-fPIC",
                                  "-I" + dir.file("overlay"),
                                  "-I" + std::string(HALVORA_SOURCE_DIR) + "/src"};
    std::istringstream dirs(HALVORA_WIDGET_INCLUDE_DIRS);
    for (std::string d; std::getline(dirs, d, '|');)
        if (!d.empty()) argv.push_back("-I" + d);
    argv.push_back(dir.file("probe.cpp"));
    const halvora::test::RunResult result = halvora::test::run(argv);
    return {result.exitCode == 0, result.err};
}

// `text` with `from` replaced once; the test fails when `from` is not there.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << "no \"" << from << "\" to replace";
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

struct TCase {
    const char* what;
    std::string source;
    std::map<std::string, std::string> overlay;
    const char* refusal;  // a part of the compiler's error; nullptr when it compiles
};

void expect_cases(const std::vector<TCase>& cases)
{
    for (const TCase& c : cases) {
        const TCompiled compiled = compile(c.source, c.overlay);
        if (!c.refusal) {
            EXPECT_TRUE(compiled.ok) << c.what << ":\n" << compiled.errors;
            continue;
        }
        EXPECT_FALSE(compiled.ok) << c.what << " compiles";
        EXPECT_NE(compiled.errors.find(c.refusal), std::string::npos) << c.what << ":\n" << compiled.errors;
    }
}

TEST(RefusedCode, AnOutputFormCompilesOnlyWithItsExtension)
{
    const std::string header = readFile(std::string(HALVORA_SOURCE_DIR) + "/src/backupset/backup_format.h");
    const std::string added = replaced(header, "Zip = 4 }", "Zip = 4, Tar = 5 }");
    const std::string named = replaced(
        added, "case TBackupFormat::Zip:", "case TBackupFormat::Tar:\n    case TBackupFormat::Zip:");
    const std::string extended = replaced(named, "{\".sql\", TBackupFormat::Plain}}",
                                          "{\".sql\", TBackupFormat::Plain}, {\".tar\", TBackupFormat::Tar}}");
    const std::string source = "#include \"backupset/backup_format.h\"\n";
    const char* const path = "backupset/backup_format.h";
    expect_cases({
        {"the forms as they are", source, {}, nullptr},
        {"a new form", source, {{path, added}}, "not handled in switch"},
        {"a new form named, without an extension", source, {{path, named}}, "every form has its extension"},
        {"a new form with its extension", source, {{path, extended}}, nullptr},
    });
}

TEST(RefusedCode, AWidgetFileReachesNoBoxAndNoConnection)
{
    expect_cases({
        {"a box past the seam",
         "#include \"platform/qt/dialog_seam.h\"\nvoid warn(QWidget* w) { QMessageBox::warning(w, \"\", \"\"); }\n",
         {},
         "QMessageBox"},
        {"a file dialog past the seam",
         "#include \"platform/qt/dialog_seam.h\"\nQString pick() { return QFileDialog::getOpenFileName(); }\n",
         {},
         "QFileDialog"},
        {"the seam's own answer",
         "#include \"platform/qt/dialog_seam.h\"\n"
         "bool go(QWidget* w) { return ask_question(w, \"Go?\") == DialogButton::Yes; }\n",
         {},
         nullptr},
        {"the catalogue module's connection",
         "#include \"manager/base/tdm.h\"\nvoid wipe() { dm->conn.Execute(\"delete from tbljob\"); }\n",
         {},
         "private"},
        {"the catalogue module's own functions",
         "#include \"manager/base/tdm.h\"\nbool up() { return dm->Connected(); }\n",
         {},
         nullptr},
        {"the module as the program holds it",
         "#include \"manager/base/manager_catalog.h\"\nvoid run() { const TManagerCatalog catalog; }\n",
         {},
         nullptr},
    });
}

}  // namespace
