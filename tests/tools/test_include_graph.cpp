// The layer rules of docs/ARCHITECTURE.md, read from the document itself and held
// against every #include of src/: a library includes only its own headers and those
// of the libraries it links, Qt headers of the modules its row allows, outside
// libraries' headers its row names, no system header (but platform and the listed
// files), and no header that only some files may include.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "compiler_includes.h"
#include "include_rules.h"
#include "support/compile_database.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Qt's headers as installed: the include folder of Qt Core that holds QtCore.
TQtHeaders qt_headers()
{
    // HALVORA_QT_CORE_DIRS is a comma-separated list; the first folder that holds a QtCore folder
    // is taken as Qt's include root.
    std::istringstream list(HALVORA_QT_CORE_DIRS);
    std::string dir;
    while (std::getline(list, dir, ','))
        if (!dir.empty() && fs::is_directory(fs::path(dir) / "QtCore")) return TQtHeaders(dir);
    // ADD_FAILURE records the failure and lets the test go on with an empty root, so the Qt checks
    // then fail case by case rather than stop the run.
    ADD_FAILURE() << "no folder of " << HALVORA_QT_CORE_DIRS << " holds QtCore";
    return TQtHeaders({});
}

// A small document in the format read_rules expects: five library rows, one program, two standard
// headers, three outside libraries, four header rules and one exception. The tests below count
// these, so a new row changes their expected numbers and reports.
const char* const kSmallDocument = R"(
| folder | target | links | Qt |
| --- | --- | --- | --- |
| `platform` | `halvora_platform` | Threads | none |
| `platform/qt` | `halvora_platform_qt` | `halvora_platform`, Qt Widgets | Widgets |
| `backupset` | `halvora_backupset` | `halvora_platform`, zlib | none |
| `agent` | `halvora_agent` | `halvora_backupset` | Core |
| `agent/window` | `halvora_agent_window` | `halvora_agent`, `halvora_platform_qt` | Widgets |

Programs: `HalvoraRunner` (`agent/main_runner.cpp`, links
`halvora_agent_window`).

## Layer rules

Signals are the platform's:
<!-- standard headers of the system -->
- `csignal`
- `signal.h`

<!-- outside library headers -->
| library | headers |
| --- | --- |
| zlib | `zlib.h` |
| MariaDB Connector/C | `mysql.h`, `mariadb/` |
| libcrypto | `openssl/` |

<!-- header rules -->
| header | included only by | rule |
| --- | --- | --- |
| `<QProcess>` | nothing | every program is started through `platform/spawn.h` |
| `<QMessageBox>`, `<QFileDialog>` | `platform/qt/seam.cpp` | every message box goes through the seam |
| `agent/thread.h` | `agent/thread.cpp`, `agent/window/`, `agent/main_runner.cpp` | engines see no thread |
| any Qt header in `agent` | `agent/job.cpp`, `agent/thread.h`, `agent/main_runner.cpp` | `agent` uses Qt Core only for its thread |

<!-- system header exceptions -->
- `backupset/loader.cpp`: its dlopen.
)";

// Creates the file's folders first and overwrites any file already there; an empty text writes an
// empty file.
void write_file(const fs::path& src, const std::string& file, const std::string& text)
{
    const fs::path path = src / file;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// Each test gets a fresh temporary src tree, and faults() judges the whole tree against the small
// document.
class IncludeGraphTest : public ::testing::Test {
protected:
    void write(const std::string& file, const std::string& text) { write_file(src.path(), file, text); }
    std::vector<std::string> faults() { return check_tree(src.path(), read_rules(kSmallDocument), qt_headers()); }

    halvora::test::TempDir src;
};

// The links of agent/window keep only the halvora_ targets, dropping "Qt Widgets". The program is
// read across its line break. reachable from halvora_agent follows agent, backupset and platform,
// but not platform/qt, which only agent/window links.
TEST_F(IncludeGraphTest, ReadsTheTableTheProgramsAndTheExceptions)
{
    const TLayerRules rules = read_rules(kSmallDocument);
    ASSERT_EQ(rules.folders.size(), 5u);
    EXPECT_EQ(rules.folders.at("agent/window").links,
              (std::vector<std::string>{"halvora_agent", "halvora_platform_qt"}));
    EXPECT_EQ(rules.folders.at("agent").qt, "Core");
    EXPECT_EQ(rules.programs.at("agent/main_runner.cpp"), "halvora_agent_window");
    EXPECT_EQ(rules.system_header_exceptions, std::set<std::string>{"backupset/loader.cpp"});
    EXPECT_EQ(reachable(rules, "halvora_agent"), (std::set<std::string>{"agent", "backupset", "platform"}));
}

// Rule 0's "nothing" quotes no file, so only_by is empty. Its why keeps the words and drops the
// backticks. Rule 3 is the "any Qt header in" form, with a folder and no headers.
TEST_F(IncludeGraphTest, ReadsTheHeaderKindsAndTheHeaderRules)
{
    const TLayerRules rules = read_rules(kSmallDocument);
    EXPECT_EQ(rules.system_standard_headers, (std::set<std::string>{"csignal", "signal.h"}));
    EXPECT_EQ(rules.outside_headers.at("MariaDB Connector/C"), (std::vector<std::string>{"mysql.h", "mariadb/"}));
    ASSERT_EQ(rules.outside_headers.size(), 3u);
    ASSERT_EQ(rules.header_rules.size(), 4u);
    EXPECT_EQ(rules.header_rules[0].headers, std::vector<std::string>{"<QProcess>"});
    EXPECT_TRUE(rules.header_rules[0].only_by.empty());
    EXPECT_EQ(rules.header_rules[0].why, "every program is started through platform/spawn.h");
    EXPECT_EQ(rules.header_rules[1].headers, (std::vector<std::string>{"<QMessageBox>", "<QFileDialog>"}));
    EXPECT_EQ(rules.header_rules[2].only_by,
              (std::vector<std::string>{"agent/thread.cpp", "agent/window/", "agent/main_runner.cpp"}));
    EXPECT_TRUE(rules.header_rules[3].headers.empty());
    EXPECT_EQ(rules.header_rules[3].qt_folder, "agent");
}

// Kind must map every spelling (class name, module/class, module/header file, bare header file) to
// one module and one lower-case name. A module's own header is whole_module. An unknown Q-name is
// Qt with an empty module, and other headers are not Qt. The Network case needs that module
// installed.
TEST(QtHeaders, EverySpellingNamesOneModuleAndClass)
{
    const TQtHeaders qt = qt_headers();
    const struct {
        const char* header;
        const char* module;  // nullptr: not Qt
        const char* name;
        bool whole_module;
    } cases[] = {
        {"QWidget", "Widgets", "qwidget", false},
        {"QtWidgets/QWidget", "Widgets", "qwidget", false},
        {"QtWidgets/qwidget.h", "Widgets", "qwidget", false},
        {"qwidget.h", "Widgets", "qwidget", false},
        {"QtGlobal", "Core", "qtglobal", false},
        {"QtCore", "Core", "qtcore", true},
        {"QtNetwork/QtNetwork", "Network", "qtnetwork", true},
        {"QNoSuchClass", "", "qnosuchclass", false},
        {"wait.h", nullptr, "", false},
        {"sys/wait.h", nullptr, "", false},
        {"openssl/evp.h", nullptr, "", false},
    };
    // For headers that are not Qt, only the qt flag is compared; their module and name are not
    // checked.
    for (const auto& c : cases) {
        const TQtHeaders::TKind kind = qt.Kind(c.header);
        EXPECT_EQ(kind.qt, c.module != nullptr) << c.header;
        if (!c.module) continue;
        EXPECT_EQ(kind.module, c.module) << c.header;
        EXPECT_EQ(kind.name, c.name) << c.header;
        EXPECT_EQ(kind.whole_module, c.whole_module) << c.header;
    }
}

// Each form of a forbidden header alone in a tree that keeps every other rule.
TEST(IncludeGraph, EachFormOfAForbiddenHeaderIsNamed)
{
    // The <QtWidgets> and <QtCore> cases expect the whole-module fault plus, or instead of it, the
    // restricted header the module brings. agent/job.cpp may use Qt Core under rule 3, while
    // agent/engine.cpp may not.
    const struct {
        const char* file;
        const char* text;
        const char* faults;  // "" when the file keeps the rules
    } cases[] = {
        // The C and C++ standard headers are everyone's; an outside library's where its row names it.
        {"agent/job.cpp", "#include <cstdio>\n#include <stdio.h>\n#include <filesystem>\n#include <threads.h>\n", ""},
        {"backupset/gz.cpp", "#include <zlib.h>\n", ""},
        {"agent/job.cpp", "#include <platform/lock.h>\n", ""},
        {"agent/window/view.cpp",
         "#include <QtWidgets/qwidget.h>\n#include <qlabel.h>\n#include <QtGui/QColor>\n#include \"agent/thread.h\"\n",
         ""},
        {"platform/qt/seam.cpp", "#include <QMessageBox>\n#include <QtWidgets/qfiledialog.h>\n", ""},
        {"agent/main_runner.cpp", "#include <QApplication>\n#include <QSocketNotifier>\n", ""},
        // Any header of the system, not a short list of them.
        {"agent/engine.cpp", "#include <wait.h>\n", "agent/engine.cpp: <wait.h> (a system header outside platform)\n"},
        {"agent/engine.cpp", "#include <glob.h>\n", "agent/engine.cpp: <glob.h> (a system header outside platform)\n"},
        {"agent/engine.cpp", "#include <strings.h>\n",
         "agent/engine.cpp: <strings.h> (a system header outside platform)\n"},
        {"agent/engine.cpp", "#include <signal.h>\n",
         "agent/engine.cpp: <signal.h> (a system header outside platform)\n"},
        // Qt headers by their module, however spelled.
        {"agent/job.cpp", "#include <QtWidgets/qwidget.h>\n",
         "agent/job.cpp: <QtWidgets/qwidget.h> (beyond Qt Core)\n"},
        {"agent/job.cpp", "#include <qwidget.h>\n", "agent/job.cpp: <qwidget.h> (beyond Qt Core)\n"},
        {"agent/job.cpp", "#include <QtWidgets/QWidget>\n", "agent/job.cpp: <QtWidgets/QWidget> (beyond Qt Core)\n"},
        {"agent/job.cpp", "#include <QtWidgets>\n",
         "agent/job.cpp: <QtWidgets> (beyond Qt Core)\n"
         "agent/job.cpp: <QtWidgets> (it brings <QMessageBox>: every message box goes through the seam; only "
         "platform/qt/seam.cpp include it)\n"},
        {"backupset/set.cpp", "#include <qstring.h>\n",
         "backupset/set.cpp: <qstring.h> (a Qt header in a Qt-free library)\n"},
        {"agent/window/view.cpp", "#include <QNetworkReply>\n",
         "agent/window/view.cpp: <QNetworkReply> (Qt Network, which the row of halvora_agent_window does not name)\n"},
        {"agent/window/view.cpp", "#include <QNoSuchClass>\n",
         "agent/window/view.cpp: <QNoSuchClass> (in no module of the installed Qt)\n"},
        // Outside libraries only where the row names them.
        {"agent/job.cpp", "#include <zlib.h>\n",
         "agent/job.cpp: <zlib.h> (zlib, which the row of halvora_agent does not name)\n"},
        {"backupset/set.cpp", "#include <mysql.h>\n",
         "backupset/set.cpp: <mysql.h> (MariaDB Connector/C, which the row of halvora_backupset does not name)\n"},
        {"agent/job.cpp", "#include <openssl/evp.h>\n",
         "agent/job.cpp: <openssl/evp.h> (libcrypto, which the row of halvora_agent does not name)\n"},
        // Headers only some files include.
        {"agent/job.cpp", "#include <QProcess>\n",
         "agent/job.cpp: <QProcess> (every program is started through platform/spawn.h)\n"},
        {"agent/job.cpp", "#include <QtCore/qprocess.h>\n",
         "agent/job.cpp: <QtCore/qprocess.h> (every program is started through platform/spawn.h)\n"},
        {"agent/job.cpp", "#include <QtCore>\n",
         "agent/job.cpp: <QtCore> (it brings <QProcess>: every program is started through platform/spawn.h)\n"},
        {"agent/window/view.cpp", "#include <QMessageBox>\n",
         "agent/window/view.cpp: <QMessageBox> (every message box goes through the seam; only platform/qt/seam.cpp "
         "include it)\n"},
        {"agent/engine.cpp", "#include \"agent/thread.h\"\n",
         "agent/engine.cpp: agent/thread.h (engines see no thread; only agent/thread.cpp, agent/window/, "
         "agent/main_runner.cpp include it)\n"},
        {"agent/engine.cpp", "#include <QString>\n",
         "agent/engine.cpp: <QString> (agent uses Qt Core only for its thread; only agent/job.cpp, agent/thread.h, "
         "agent/main_runner.cpp include Qt there)\n"},
    };
    const TLayerRules rules = read_rules(kSmallDocument);
    const TQtHeaders qt = qt_headers();
    for (const auto& c : cases) {
        halvora::test::TempDir src;
        // Writing the listed exception's file in every tree keeps it from reporting "listed as an
        // exception, includes no system header" in each case.
        write_file(src.path(), "backupset/loader.cpp", "#include <dlfcn.h>\n");
        write_file(src.path(), c.file, c.text);
        // Each case gets its own tree, so faults of one case never leak into another's report.
        EXPECT_EQ(joined(check_tree(src.path(), rules, qt)), c.faults) << c.file << ":\n" << c.text;
    }
}

// Each file stays in its lane: platform uses system headers, the loader its listed exception,
// agent Qt Core, the window Widgets and the seam, and the program only what halvora_agent_window
// reaches.
TEST_F(IncludeGraphTest, KeptRulesPass)
{
    write("platform/lock.cpp", "#include <fcntl.h>\n#include <sys/file.h>\n#include \"platform/lock.h\"\n");
    write("backupset/loader.cpp", "#include <dlfcn.h>\n#include \"platform/lock.h\"\n");
    write("agent/job.cpp", "#include <QObject>\n#include <QtCore/QString>\n#include \"backupset/set.h\"\n");
    write("agent/window/window.cpp", "#include <QWidget>\n#include \"platform/qt/seam.h\"\n#include \"agent/job.h\"\n");
    // main_runner.cpp is judged by the target the Programs line gives it, halvora_agent_window,
    // not by the row of its folder agent.
    write("agent/main_runner.cpp", "#include \"agent/window/window.h\"\n#include <QApplication>\n");
    EXPECT_EQ(joined(faults()), "");
}

TEST_F(IncludeGraphTest, EachBrokenRuleIsNamed)
{
    write("platform/up.cpp", "#include \"platform/qt/seam.h\"\n");  // a library above
    write("backupset/window.cpp", "#include \"agent/job.h\"\n#include <QString>\n#include <unistd.h>\n");
    // Leading blanks and a blank after '#' still make a directive; this line must be read as
    // <QWidget>.
    write("agent/job.cpp", "  #  include <QWidget>\n#include \"agent/window/window.h\"\n#include \"nowhere/x.h\"\n");
    write("agent/other.cpp", "#include <csignal>\n");
    // A listed exception that includes only headers of ours is reported as unneeded.
    write("backupset/loader.cpp", "#include \"platform/lock.h\"\n");  // listed, but needs no exception
    write("stray/file.h", "");
    // The expected report lists include faults by file path first, then files outside every table
    // folder, then unneeded exceptions.
    EXPECT_EQ(joined(faults()),
              "agent/job.cpp: <QWidget> (beyond Qt Core)\n"
              "agent/job.cpp: agent/window/window.h (halvora_agent does not link halvora_agent_window)\n"
              "agent/job.cpp: nowhere/x.h (in no library folder of the table)\n"
              "agent/other.cpp: <csignal> (a system header outside platform)\n"
              "backupset/window.cpp: agent/job.h (halvora_backupset does not link halvora_agent)\n"
              "backupset/window.cpp: <QString> (a Qt header in a Qt-free library)\n"
              "backupset/window.cpp: <unistd.h> (a system header outside platform)\n"
              "platform/up.cpp: platform/qt/seam.h (halvora_platform does not link halvora_platform_qt)\n"
              "stray/file.h: in no library folder of the table\n"
              "backupset/loader.cpp: listed as an exception, includes no system header\n");
}

// A header that only some files include counts wherever it arrives: through a
// header of ours, through one in a file of any name, or as a class named.
TEST_F(IncludeGraphTest, WhatAHeaderBringsCountsInEveryFileThatIncludesIt)
{
    // Written so that the listed exception is used and adds no line to the report.
    write("backupset/loader.cpp", "#include <dlfcn.h>\n");
    // A chain engine.cpp → engine.h → parts.h → agent/thread.h is reported in each file, naming
    // the first header of ours it came through; steps.inc is judged though it isn't a .h or .cpp.
    write("agent/engine.h", "#include \"agent/parts.h\"\n");
    write("agent/parts.h", "#include \"agent/thread.h\"\n");
    write("agent/engine.cpp", "#include \"agent/engine.h\"\n#include \"agent/steps.inc\"\n");
    write("agent/steps.inc", "#include \"agent/thread.h\"\n");
    write("platform/qt/seam.h", "#include <QMessageBox>\n");
    // agent/window/ may include agent/thread.h directly, so view.cpp is reported only for the
    // QMessageBox that seam.h brings.
    write("agent/window/view.cpp", "#include \"platform/qt/seam.h\"\n#include \"agent/thread.h\"\n");
    // THE_THREAD is defined nowhere; the directive itself is reported, since its target can't be
    // known from the text.
    write("agent/window/view.h", "#include THE_THREAD\n");
    EXPECT_EQ(joined(faults()),
              "agent/engine.cpp: agent/thread.h (engines see no thread; only agent/thread.cpp, agent/window/, "
              "agent/main_runner.cpp include it; through agent/engine.h)\n"
              "agent/engine.h: agent/thread.h (engines see no thread; only agent/thread.cpp, agent/window/, "
              "agent/main_runner.cpp include it; through agent/parts.h)\n"
              "agent/parts.h: agent/thread.h (engines see no thread; only agent/thread.cpp, agent/window/, "
              "agent/main_runner.cpp include it)\n"
              "agent/steps.inc: agent/thread.h (engines see no thread; only agent/thread.cpp, agent/window/, "
              "agent/main_runner.cpp include it)\n"
              "agent/window/view.cpp: <QMessageBox> (every message box goes through the seam; only "
              "platform/qt/seam.cpp include it; through platform/qt/seam.h)\n"
              "agent/window/view.h: #include THE_THREAD (an include by a macro's name, which no rule can judge)\n"
              "platform/qt/seam.h: <QMessageBox> (every message box goes through the seam; only platform/qt/seam.cpp "
              "include it)\n");
}

TEST_F(IncludeGraphTest, AClassOfARestrictedHeaderNamedElsewhereIsNamed)
{
    write("backupset/loader.cpp", "#include <dlfcn.h>\n");
    // seam.cpp is allowed both to include and to name QMessageBox, so it adds nothing to the
    // report.
    write("platform/qt/seam.cpp",
          "#include <QMessageBox>\nint ask() { return QMessageBox::question(nullptr, \"\", \"\"); }\n");
    write("agent/window/view.cpp", "// not QProcess, nor \"QFileDialog\" in a text\n"
                                   "#include \"platform/qt/seam.h\"\n"
                                   "void warn() { QMessageBox::warning(nullptr, \"QProcess\", R\"(QFileDialog)\"); }\n"
                                   "void again() { QMessageBox::critical(nullptr, \"\", \"\"); }\n"
                                   "QString pick() { return QFileDialog::getOpenFileName(); }\n");
    // Names in comments, string literals and raw strings don't count, and QMessageBox, named
    // twice, is reported once.
    EXPECT_EQ(joined(faults()),
              "agent/window/view.cpp: QMessageBox named (every message box goes through the seam; only "
              "platform/qt/seam.cpp name it)\n"
              "agent/window/view.cpp: QFileDialog named (every message box goes through the seam; only "
              "platform/qt/seam.cpp name it)\n");
}

std::string real_document()
{
    return halvora::test::readFile(std::string(HALVORA_SOURCE_DIR) + "/docs/ARCHITECTURE.md");
}

// A tree of the real rules: the listed exceptions include their system header.
void write_exceptions(const fs::path& src, const TLayerRules& rules)
{
    // Every listed exception includes a system header, so none is reported as unneeded and the
    // tree holds nothing else.
    for (const std::string& file : rules.system_header_exceptions) write_file(src, file, "#include <dlfcn.h>\n");
}

// The faults of `file` alone in a tree that keeps every other rule of `rules`.
std::string faults_of(const TLayerRules& rules, const TQtHeaders& qt, const std::string& file, const std::string& text)
{
    // A fresh tree per call, so each case is judged alone.
    halvora::test::TempDir src;
    write_exceptions(src.path(), rules);
    write_file(src.path(), file, text);
    return joined(check_tree(src.path(), rules, qt));
}

// Each include in a tree that keeps every other rule of the real document.
TEST(IncludeGraph, PathsAreJudgedWhereTheCompilerFindsThem)
{
    // Paths with "..", "." or a doubled slash are judged by where they lead:
    // "catalog/../agent/job_context.h" is agent/job_context.h, allowed from agent and not from
    // catalog, and "sys/../wait.h" is reported as <wait.h>.
    const struct {
        const char* file;
        const char* text;
        const char* faults;
    } cases[] = {
        {"catalog/records.cpp", "#include \"catalog/../agent/job_context.h\"\n",
         "catalog/records.cpp: agent/job_context.h (halvora_catalog does not link halvora_agent)\n"},
        {"agent/window/agent_window.cpp", "#include \"platform/qt/../../manager/base/tdm.h\"\n",
         "agent/window/agent_window.cpp: manager/base/tdm.h (halvora_agent_window does not link "
         "halvora_manager_base)\n"},
        {"manager/editors/job_list_page.cpp", "#include \"manager/editors/../shell/manager_pages.h\"\n",
         "manager/editors/job_list_page.cpp: manager/shell/manager_pages.h (halvora_manager_editors does not link "
         "halvora_manager_shell)\n"},
        {"agent/backup_job.cpp", "#include \"agent/./job_thread.h\"\n",
         "agent/backup_job.cpp: agent/job_thread.h (engines see no thread; only agent/job_thread.cpp, agent/window/, "
         "agent/main_runner.cpp include it)\n"},
        {"agent/backup_job.cpp", "#include \"agent//job_thread.h\"\n",
         "agent/backup_job.cpp: agent/job_thread.h (engines see no thread; only agent/job_thread.cpp, agent/window/, "
         "agent/main_runner.cpp include it)\n"},
        {"agent/backup_job.cpp", "#include <sys/../wait.h>\n",
         "agent/backup_job.cpp: <wait.h> (a system header outside platform)\n"},
        {"agent/backup_job.cpp", "#include \"catalog/../agent/job_context.h\"\n", ""},
    };
    // The expected reasons and links come from the real document, so they must change when its
    // table or rules do.
    const TLayerRules rules = read_rules(real_document());
    const TQtHeaders qt = qt_headers();
    for (const auto& c : cases) EXPECT_EQ(faults_of(rules, qt, c.file, c.text), c.faults) << c.file << ":\n" << c.text;
}

// Qt's own modal dialogs block offscreen like a box, and the desktop's opener
// starts a program: only their seams include or name them.
TEST(IncludeGraph, NoWindowOpensADialogOrTheDesktopPastItsSeam)
{
    // Shared heads of the expected reasons; each case ends them with "include it)" or "name it)".
    const std::string seam = "every message box and file dialog goes through the dialog seam; only "
                             "platform/qt/dialog_seam.cpp, platform/qt/message_text.h, platform/qt/message_text.cpp ";
    const std::string desktop = "the desktop opens an address or a file only through platform/qt/desktop_browser.h; "
                                "only platform/qt/desktop_browser.cpp ";
    // The last two cases show that the seams themselves may include and name what the others may
    // not.
    const struct {
        const char* file;
        const char* text;
        std::string faults;
    } cases[] = {
        {"manager/shell/fmain.cpp", "#include <QInputDialog>\n",
         "manager/shell/fmain.cpp: <QInputDialog> (" + seam + "include it)\n"},
        {"manager/shell/fmain.cpp", "#include <QtWidgets/qerrormessage.h>\n",
         "manager/shell/fmain.cpp: <QtWidgets/qerrormessage.h> (" + seam + "include it)\n"},
        {"converter/converter_window.cpp", "#include <QColorDialog>\n",
         "converter/converter_window.cpp: <QColorDialog> (" + seam + "include it)\n"},
        {"manager/shell/fmain_menu.cpp", "#include <QDesktopServices>\n",
         "manager/shell/fmain_menu.cpp: <QDesktopServices> (" + desktop + "include it)\n"},
        {"manager/shell/fmain_menu.cpp", "void help() { QDesktopServices::openUrl(QUrl()); }\n",
         "manager/shell/fmain_menu.cpp: QDesktopServices named (" + desktop + "name it)\n"},
        {"platform/qt/desktop_browser.cpp",
         "#include <QDesktopServices>\nvoid go() { QDesktopServices::openUrl({}); }\n", ""},
        {"platform/qt/dialog_seam.cpp", "#include <QInputDialog>\n#include <QColorDialog>\n", ""},
    };
    const TLayerRules rules = read_rules(real_document());
    const TQtHeaders qt = qt_headers();
    for (const auto& c : cases) EXPECT_EQ(faults_of(rules, qt, c.file, c.text), c.faults) << c.file << ":\n" << c.text;
}

// The windows reach the SQLite layer neither directly nor through a header of
// the base library; the catalogue's users do.
TEST(IncludeGraph, NoWindowReachesTheSqliteLayer)
{
    // The closing parenthesis is left off because the lines that reach the header through another
    // file append "; through ...".
    const std::string why = "(the windows reach the catalogue only through manager/base's functions; only platform/, "
                            "catalog/, scheduler/, agent/, manager/base/ include it";
    const TLayerRules rules = read_rules(real_document());
    halvora::test::TempDir src;
    write_exceptions(src.path(), rules);
    write_file(src.path(), "platform/sqlite_db.h", "");
    write_file(src.path(), "catalog/fdm.h", "#include \"platform/sqlite_db.h\"\n");
    write_file(src.path(), "manager/base/tdm.h", "#include \"platform/sqlite_db.h\"\n");
    write_file(src.path(), "manager/base/server_form.cpp", "#include \"manager/base/tdm.h\"\n");
    // agent/ is among the allowed folders, so a unit of agent may reach the SQLite header through
    // catalog/fdm.h.
    write_file(src.path(), "agent/backup_job.cpp", "#include \"catalog/fdm.h\"\n");
    write_file(src.path(), "manager/shell/import_page.cpp", "#include \"manager/base/tdm.h\"\n");
    write_file(src.path(), "manager/editors/server_page.cpp", "#include \"platform/sqlite_db.h\"\n");
    write_file(src.path(), "converter/backup_tools.cpp", "#include \"platform/sqlite_db.h\"\n");
    // agent/window is its own table folder, longer than the entry "agent/", so the agent/
    // permission doesn't hold for it; the ".." path also resolves to catalog/fdm.h.
    write_file(src.path(), "agent/window/agent_window.cpp", "#include \"agent/../catalog/fdm.h\"\n");
    EXPECT_EQ(joined(check_tree(src.path(), rules, qt_headers())),
              "agent/window/agent_window.cpp: platform/sqlite_db.h " + why + "; through catalog/fdm.h)\n" +
                  "converter/backup_tools.cpp: platform/sqlite_db.h " + why + ")\n" +
                  "manager/editors/server_page.cpp: platform/sqlite_db.h " + why + ")\n" +
                  "manager/shell/import_page.cpp: platform/sqlite_db.h " + why + "; through manager/base/tdm.h)\n");
}

// The Qt folders the project's Widgets targets search.
std::vector<std::string> qt_include_flags()
{
    // For each Qt root found, adds the root and its QtCore, QtGui and QtWidgets folders, so both
    // <QtWidgets/QWidget> and <QWidget> resolve.
    std::vector<std::string> flags;
    std::istringstream list(HALVORA_QT_CORE_DIRS);
    std::string dir;
    while (std::getline(list, dir, ','))
        if (!dir.empty() && fs::is_directory(fs::path(dir) / "QtCore"))
            for (const char* module : {"", "/QtCore", "/QtGui", "/QtWidgets"}) flags.push_back("-I" + dir + module);
    return flags;
}

// What the compiler opens for each of `units` (paths under src), compiled as
// the project compiles its sources.
std::vector<TCompilerIncludes> compiled(const fs::path& src, const std::vector<std::string>& units)
{
    std::vector<std::vector<std::string>> commands;
    for (const std::string& unit : units) {
        // -I of the temporary src makes "platform/..." and the other paths of ours resolve inside
        // the test tree.
        std::vector<std::string> command{HALVORA_CXX, "-std=c++20", "-fPIC", "-I" + src.string()};
        for (const std::string& flag : qt_include_flags()) command.push_back(flag);
        command.push_back((src / unit).string());
        // The reporting flags come after the file; compiler_includes reads each run's report from
        // its standard error.
        for (const std::string& flag : include_report_flags()) command.push_back(flag);
        commands.push_back(command);
    }
    std::vector<TCompilerIncludes> found;
    const std::vector<halvora::test::RunResult> results = run_each(commands);
    // Results are paired with units by index, so run_each must return one result per command, in
    // order.
    for (size_t k = 0; k < results.size(); ++k) {
        // A failed compile is recorded, but its report is still read, so the other cases keep
        // running.
        EXPECT_EQ(results[k].exitCode, 0) << units[k] << ":\n" << results[k].err;
        found.push_back(compiler_includes((src / units[k]).string(), results[k].err));
    }
    return found;
}

// Directives the compiler reads that no regular expression over the text
// does, and a folder of ours reached through a link: each file judged by what
// the compiler opened and where that really lies.
TEST(IncludeGraph, WhatTheCompilerOpensIsJudgedWhereItLies)
{
    const std::string sqlite = "platform/sqlite_db.h (the windows reach the catalogue only through manager/base's "
                               "functions; only platform/, catalog/, scheduler/, agent/, manager/base/ include it)";
    const std::string seam = "every message box and file dialog goes through the dialog seam; only "
                             "platform/qt/dialog_seam.cpp, platform/qt/message_text.h, platform/qt/message_text.cpp "
                             "include it";
    const std::string thread = "agent/job_thread.h (engines see no thread; only agent/job_thread.cpp, "
                               "agent/window/, agent/main_runner.cpp include it)";
    // Each case is a directive that a text pattern would miss (#include_next, #import, the %:
    // digraph, a comment after '#', a backslash-newline splice), or a path through the pf link,
    // paired with a case that keeps the rules.
    const struct {
        const char* file;
        const char* text;
        std::string faults;  // "" when the file keeps the rules
    } cases[] = {
        {"agent/backup_job.cpp", "#include_next <wait.h>\n",
         "agent/backup_job.cpp: <wait.h> (a system header outside platform)\n"},
        {"agent/backup_job.cpp", "#include_next <cstdio>\n", ""},
        {"agent/backup_job.cpp", "#import \"agent/job_thread.h\"\n", "agent/backup_job.cpp: " + thread + "\n"},
        {"agent/backup_job.cpp", "#import \"agent/job_context.h\"\n", ""},
        {"manager/editors/server_page.cpp", "%:include <QMessageBox>\n",
         "manager/editors/server_page.cpp: <QMessageBox> (" + seam + ")\n"},
        {"manager/editors/server_page.cpp", "%:include <QWidget>\n", ""},
        {"manager/editors/server_page.cpp", "%:include <QInputDialog>\n",
         "manager/editors/server_page.cpp: <QInputDialog> (" + seam + ")\n"},
        {"agent/backup_job.cpp", "#/**/include <sys/wait.h>\n",
         "agent/backup_job.cpp: <sys/wait.h> (a system header outside platform)\n"},
        {"agent/backup_job.cpp", "#/**/include <memory>\n", ""},
        {"agent/backup_job.cpp", "#inc\\\nlude <sys/file.h>\n",
         "agent/backup_job.cpp: <sys/file.h> (a system header outside platform)\n"},
        {"agent/backup_job.cpp", "#inc\\\nlude <string>\n", ""},
        {"manager/editors/server_page.cpp", "#include \"manager/editors/pf/sqlite_db.h\"\n",
         "manager/editors/server_page.cpp: " + sqlite + "\n"},
        {"manager/editors/server_page.cpp", "#include \"manager/editors/pf/../agent/job_context.h\"\n",
         "manager/editors/server_page.cpp: agent/job_context.h (halvora_manager_editors does not link "
         "halvora_agent)\n"},
        {"manager/base/tdm.cpp", "#include \"manager/base/pf/sqlite_db.h\"\n", ""},
        {"manager/editors/server_page.cpp", "#include \"manager/editors/pf/file_names.h\"\n", ""},
    };
    const TLayerRules rules = read_rules(real_document());
    const TQtHeaders qt = qt_headers();
    for (const auto& c : cases) {
        halvora::test::TempDir src;
        for (const char* header :
             {"platform/sqlite_db.h", "platform/file_names.h", "agent/job_thread.h", "agent/job_context.h"})
            write_file(src.path(), header, "#pragma once\n");
        // pf links each folder to platform, so "manager/editors/pf/sqlite_db.h" really lies at
        // platform/sqlite_db.h. manager/base may include it and manager/editors may not, and
        // "pf/../agent/..." leads through the link to agent/job_context.h.
        for (const char* folder : {"manager/editors", "manager/base"}) {
            fs::create_directories(fs::path(src.path()) / folder);
            // The link's target is relative to the folder it lies in:
            // src/manager/editors/../../platform is src/platform.
            fs::create_directory_symlink("../../platform", fs::path(src.path()) / folder / "pf");
        }
        write_file(src.path(), c.file, c.text);
        EXPECT_EQ(joined(check_compiled(src.path(), compiled(src.path(), {c.file}), rules, qt)), c.faults)
            << c.file << ":\n"
            << c.text;
    }
}

// Every unit of src the real build compiles, as its compile database says.
TEST(IncludeGraph, WhatTheBuildCompiledKeepsTheDocumentedLayers)
{
    // The units come from the build's compile database, so each is preprocessed with the flags the
    // build really used.
    const fs::path src = fs::path(HALVORA_SOURCE_DIR) / "src";
    std::vector<std::vector<std::string>> commands;
    std::vector<std::string> files;
    for (const TSourceUnit& unit : units_under(read_compile_database(HALVORA_COMPILE_DATABASE), src.string())) {
        commands.push_back(preprocessor_command(unit.unit, include_report_flags()));
        files.push_back(unit.unit.file);
    }
    // More than 150 units guards against an empty or wrong database passing with nothing judged.
    ASSERT_GT(commands.size(), 150u);
    std::vector<TCompilerIncludes> units;
    const std::vector<halvora::test::RunResult> results = run_each(commands);
    for (size_t k = 0; k < results.size(); ++k) {
        EXPECT_EQ(results[k].exitCode, 0) << files[k] << ":\n" << results[k].err;
        units.push_back(compiler_includes(files[k], results[k].err));
    }
    // The real document and the installed Qt must agree with every header the build opened.
    EXPECT_EQ(joined(check_compiled(src, units, read_rules(real_document()), qt_headers())), "");
}

TEST(IncludeGraph, SourceTreeKeepsTheDocumentedLayers)
{
    const fs::path root = HALVORA_SOURCE_DIR;
    const TLayerRules rules = read_rules(halvora::test::readFile((root / "docs/ARCHITECTURE.md").string()));
    // These lower bounds and exact counts guard against a document whose format no longer parses,
    // which would otherwise yield empty rules and an empty report.
    ASSERT_GE(rules.folders.size(), 16u) << "the library table of docs/ARCHITECTURE.md was not read";
    ASSERT_EQ(rules.programs.size(), 4u);
    ASSERT_GE(rules.outside_headers.size(), 6u);
    ASSERT_GE(rules.header_rules.size(), 5u);
    ASSERT_EQ(rules.system_standard_headers, (std::set<std::string>{"csignal", "signal.h"}));
    // The empty report must hold for the directives as they read in src, beside the compiled check
    // above.
    EXPECT_EQ(joined(check_tree(root / "src", rules, qt_headers())), "");
}

}  // namespace
