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

// Outcome of one compile: ok is true only when the compiler exited with code 0, and errors holds
// its error output either way.
struct TCompiled {
    bool ok = false;
    std::string errors;
};

// Compiles `source` for syntax only; `overlay` holds headers (by their path under
// src) that stand in for the tree's own.
TCompiled compile(const std::string& source, const std::map<std::string, std::string>& overlay = {})
{
    // Each compile gets its own temporary folder, so overlays from one case never leak into the
    // next.
    TempDir dir;
    // Each overlay header is written under overlay/ at its path below src, creating any folders
    // that path needs.
    for (const auto& [path, text] : overlay) {
        const std::string file = dir.file("overlay/" + path);
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        halvora::test::writeFile(file, text);
    }
    halvora::test::writeFile(dir.file("probe.cpp"), source);
    // The overlay folder is passed with -I before src, so an include such as
    // "backupset/backup_format.h" finds the overlay copy first; -fsyntax-only checks the source
    // without writing any output.
    std::vector<std::string> argv{HALVORA_CXX,
                                  "-std=c++20",
                                  "-fsyntax-only",
                                  "-fPIC",
                                  "-I" + dir.file("overlay"),
                                  "-I" + std::string(HALVORA_SOURCE_DIR) + "/src"};
    // HALVORA_WIDGET_INCLUDE_DIRS is a '|'-separated list; empty pieces, as from "a||b" or a
    // trailing '|', are skipped.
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
    // Only the first match is replaced; when there is none, a failure is recorded and the text
    // comes back unchanged, so the caller still gets a usable string.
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

// A refused case passes only when the compile fails and the error output contains the expected
// fragment, so a failure for some other reason still fails the test.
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

// The header with one more form, found by the header's declarations and not by
// how its last form is spelled: `enumerator` at the enum's end ("Probe = 256"),
// named first in the switch of the forms and, unless empty, with `extension`
// first in the list of extensions.
struct TNewForm {
    // The enumerator as written into the enum, such as "Probe" or "Probe = 256".
    std::string enumerator;
    // When false, the form is left out of the switch in is_backup_format.
    bool named = true;
    // An empty extension adds no entry to kBackupExtensions.
    std::string extension;
};

std::string with_form(std::string header, const TNewForm& form)
{
    // The name runs up to the first space, so "Probe = 256" gives "Probe"; with no space, find
    // gives npos and substr keeps the whole string.
    const std::string name = form.enumerator.substr(0, form.enumerator.find(' '));
    // If the enum is not found, open is npos, the search for '}' also gives npos, and the check
    // below stops before any edit.
    const size_t open = header.find('{', header.find("enum class TBackupFormat"));
    const size_t close = header.find('}', open);
    EXPECT_NE(close, std::string::npos) << "no TBackupFormat to add a form to";
    if (close == std::string::npos) return header;
    // This is the last non-blank character before the closing brace, which decides which separator
    // is needed.
    const size_t last = header.find_last_not_of(" \t\n", close - 1);
    // After a trailing comma or an empty "{", only a space is added; otherwise ", " is added, so
    // "{ A, B }" becomes "{ A, B, Probe }".
    header.insert(last + 1, std::string(header[last] == ',' || header[last] == '{' ? " " : ", ") + form.enumerator);
    if (form.named) {
        // The new label is placed just before the first case after is_backup_format's declaration,
        // so it shares that case's body.
        const size_t first_case = header.find("case TBackupFormat::", header.find("bool is_backup_format("));
        EXPECT_NE(first_case, std::string::npos) << "no switch in is_backup_format";
        if (first_case != std::string::npos) header.insert(first_case, "case TBackupFormat::" + name + ":\n    ");
    }
    // The new pair goes first in the list, right after its opening brace.
    if (!form.extension.empty())
        header = replaced(header, "kBackupExtensions[] = {",
                          "kBackupExtensions[] = {{\"" + form.extension + "\", TBackupFormat::" + name + "}, ");
    return header;
}

// The unchanged header must compile. Each row then compiles an overlay of that header with one
// added form and expects the listed error fragment, or a clean compile when the fragment is
// nullptr.
TEST(RefusedCode, AnOutputFormCompilesOnlyWithItsExtension)
{
    // The header text comes from the source tree, so each edit starts from the header as it stands
    // now.
    const std::string header = readFile(std::string(HALVORA_SOURCE_DIR) + "/src/backupset/backup_format.h");
    const std::string source = "#include \"backupset/backup_format.h\"\n";
    const char* const path = "backupset/backup_format.h";
    const char* const unnamed = "not handled in switch";
    const char* const no_extension = "every form has its extension";
    const char* const out_of_range = "outside the range";
    // Each row pairs an edit to the header with the error fragment it must produce.
    const struct {
        const char* what;
        TNewForm form;
        const char* refusal;
    } forms[] = {
        {"a new form", {"Probe", false, ""}, unnamed},
        {"a new form named, without an extension", {"Probe", true, ""}, no_extension},
        {"a new form with its extension", {"Probe", true, ".probe"}, nullptr},
        {"a new form with a code that ends the range", {"Probe = 255", true, ""}, no_extension},
        {"a new form with a code that ends the range and its extension", {"Probe = 255", true, ".probe"}, nullptr},
        {"a new form with a code of 256", {"Probe = 256", true, ""}, out_of_range},
        {"a new form with a code of 256 and an extension", {"Probe = 256", true, ".probe"}, out_of_range},
        {"a new form with a code below 0", {"Probe = -1", true, ""}, out_of_range},
        {"an extension without its dot", {"Probe", true, "probe"}, no_extension},
        {"an extension in capitals", {"Probe", true, ".Probe"}, no_extension},
        {"an extension of a dot alone", {"Probe", true, "."}, no_extension},
        {"an extension with a digit", {"Probe", true, ".p7"}, nullptr},
    };
    // The baseline case uses no overlay, so it compiles the tree's own header.
    std::vector<TCase> cases{{"the forms as they are", source, {}, nullptr}};
    // Every row compiles the same one-line source; only the overlay of the header changes.
    for (const auto& f : forms) cases.push_back({f.what, source, {{path, with_form(header, f.form)}}, f.refusal});
    expect_cases(cases);
}

// Each probe includes one header and uses a name through it; the expected fragment is that name,
// or "private" for the catalogue module's connection, and the cases with nullptr must compile.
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
        {"an input dialog past the seam",
         "#include \"platform/qt/dialog_seam.h\"\nQString ask(QWidget* w) { return QInputDialog::getText(w, \"\", "
         "\"\"); }\n",
         {},
         "QInputDialog"},
        {"an error message past the seam",
         "#include \"platform/qt/dialog_seam.h\"\nvoid say() { QErrorMessage::qtHandler()->showMessage(\"\"); }\n",
         {},
         "QErrorMessage"},
        {"a colour dialog past the seam",
         "#include \"platform/qt/dialog_seam.h\"\nauto pick() { return QColorDialog::getColor(); }\n",
         {},
         "QColorDialog"},
        {"a program started past the desktop browser",
         "#include \"platform/qt/desktop_browser.h\"\nbool show(const QUrl& u) { return QDesktopServices::openUrl(u); "
         "}\n",
         {},
         "QDesktopServices"},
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
