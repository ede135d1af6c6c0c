/*
 * Unit tests for the shared platform helpers: the shared data folder, folder-tree creation, path
 * and text utilities, integer parsing, errno text, 64-bit file sizes, XML child text, moves that
 * never replace a file, temporary part files beside a target and their cleanup, whole-file
 * publishing, part-name shortening and identifier text. Tests that touch the disk make their own
 * TempDir, so they share no files, while the data-path test works under ScopedDataFolder. Mode
 * checks go through modeOf, which keeps the setgid bit so 02770 is compared whole. Table-driven
 * cases stream their input on failure to show which row broke.
 */
#include "platform/data_folder.h"
#include "platform/part_files.h"
#include "platform/temporary_file.h"
#include "platform/text_utils.h"
#include "platform/xml_utils.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <regex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "support/test_support.h"

using namespace halvora::test;

namespace {

// Returns the permission bits plus setuid, setgid and sticky (mask 07777), so 02770 reads as
// setgid with read, write and search for owner and group and nothing for others.
mode_t modeOf(const std::string& path)
{
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

}  // namespace

TEST(SharedHelpers, SharedDataPathCreatesEveryLevelClosedToOthers)
{
    ScopedDataFolder data;
    const std::string path = get_shared_data_path(kDataSubPath);
    EXPECT_EQ(path, data.dataFolder());
    EXPECT_TRUE(std::filesystem::is_directory(path));
    // The intermediate level under the profile gets the same mode as the leaf, not only the last
    // folder created.
    EXPECT_EQ(modeOf(data.profile() + "/Velmar"), 02770u);
    EXPECT_EQ(modeOf(path), 02770u);
    // Asked again (trailing "/" in the sub-path too), same single final "/".
    EXPECT_EQ(get_shared_data_path("Velmar/Halvora/"), path);
}

TEST(SharedHelpers, SharedDataPathDefaultsToVarLib)
{
    const char* saved = getenv("ALLUSERSPROFILE");
    // Copied because the pointer getenv returned may not stay valid once unsetenv changes the
    // environment.
    const std::string keep = saved ? saved : "";
    unsetenv("ALLUSERSPROFILE");
    TempDir tmp;  // the sub-path is absolute below /var/lib only by name; create nothing there
    const std::string path = get_shared_data_path("../.." + tmp.path() + "/x");
    // Put back right after the call, so the environment is unset no longer than the one call
    // needs.
    if (saved) setenv("ALLUSERSPROFILE", keep.c_str(), 1);
    // The base and sub-path are joined by "/" and closed by one "/", with ".." kept as text; if
    // tmp.path() were /tmp/abc the result would be "/var/lib/../../tmp/abc/x/", which resolves
    // into the temporary folder.
    EXPECT_EQ(path, "/var/lib/../.." + tmp.path() + "/x/");
    EXPECT_TRUE(std::filesystem::is_directory(tmp.path() + "/x"));
}

TEST(SharedHelpers, CreateDirTreeCases)
{
    TempDir tmp;
    writeFile(tmp.file("plain"), "x");
    struct Case {
        std::string path;
        bool ok;
    } cases[] = {
        {"", false},
        {tmp.file("a/b/c"), true},
        {tmp.file("d/e/"), true},        // trailing "/" as without it
        {tmp.file("plain"), true},       // anything under that name counts
        {tmp.file("plain/sub"), false},  // a file where a folder should be
        {"/", true},
    };
    // Cases run in order, so "plain/sub" fails because "plain" was written as a file first; the
    // empty path fails and "/" succeeds as an existing name.
    for (const auto& c : cases) EXPECT_EQ(create_dir_tree(c.path), c.ok) << c.path;
    EXPECT_TRUE(std::filesystem::is_directory(tmp.file("a/b/c")));
    EXPECT_TRUE(std::filesystem::is_directory(tmp.file("d/e")));
    // Folders made on the way, not only the last, get mode 02770.
    EXPECT_EQ(modeOf(tmp.file("a/b")), 02770u);
}

TEST(SharedHelpers, TextHelpers)
{
    // last_char_pos gives a 1-based position of the last match, 0 for none: "a/b/c" gives 4, "/"
    // gives 1, and an empty text or no slash gives 0.
    EXPECT_EQ(last_char_pos("a/b/c", '/'), 4);
    EXPECT_EQ(last_char_pos("abc", '/'), 0);
    EXPECT_EQ(last_char_pos("", '/'), 0);
    EXPECT_EQ(last_char_pos("/", '/'), 1);

    // add_trailing_backslash appends "/" only to a non-empty text that does not already end in
    // one; the empty text stays empty.
    struct {
        std::string in, out;
    } slashes[] = {{"", ""}, {"a", "a/"}, {"a/", "a/"}, {"/", "/"}};
    for (auto c : slashes) {
        add_trailing_backslash(c.in);
        EXPECT_EQ(c.in, c.out);
    }

    // folder_part keeps everything up to and including the last "/", file_part the rest; a
    // backslash is no separator, so "a\\b/c" splits only at the slash.
    struct {
        const char* path;
        const char* folder;
        const char* file;
    } parts[] = {{"/var/lib/x/catalog.dat", "/var/lib/x/", "catalog.dat"},
                 {"catalog.dat", "", "catalog.dat"},
                 {"/", "/", ""},
                 {"a/", "a/", ""},
                 {"", "", ""},
                 {"a\\b/c", "a\\b/", "c"}};
    for (const auto& c : parts) {
        EXPECT_EQ(folder_part(c.path), c.folder) << c.path;
        EXPECT_EQ(file_part(c.path), c.file) << c.path;
    }

    // Only ASCII letters are lowered; digits, spaces and punctuation stay.
    EXPECT_EQ(lower_text("MySQLDump: Got ERROR 1045"), "mysqldump: got error 1045");
    // Case is ignored only for ASCII letters: the two single non-ASCII bytes in the last row are
    // not taken as equal, and a length or character difference fails.
    struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {{"Shop", "shop", true},   {"SHOP", "shop", true},  {"", "", true},
                 {"shop", "shops", false}, {"shop", "sh0p", false}, {"\xC4", "\xE4", false}};
    for (const auto& c : cases) EXPECT_EQ(same_text_nocase(c.a, c.b), c.same) << c.a << " / " << c.b;

    // A comma every three digits from the right and a leading minus, down to INT64_MIN, whose
    // magnitude no positive int64_t can hold.
    struct {
        int64_t value;
        const char* text;
    } numbers[] = {{0, "0"},
                   {100, "100"},
                   {999, "999"},
                   {1000, "1,000"},
                   {1234567, "1,234,567"},
                   {1000000, "1,000,000"},
                   {INT64_MAX, "9,223,372,036,854,775,807"},
                   {-1234, "-1,234"},
                   {INT64_MIN, "-9,223,372,036,854,775,808"}};
    for (const auto& c : numbers) EXPECT_EQ(format_thousands(c.value), c.text) << c.value;

    // Items are joined by "," with nothing added; an empty item in the middle stays ("a,,b"), a
    // leading empty item is dropped ("", "a" gives "a"), and an empty list gives an empty text.
    struct {
        std::vector<std::string> list;
        const char* text;
    } joins[] = {{{"a", "", "b"}, "a,,b"}, {{}, ""}, {{"", "a"}, "a"}, {{"x y", "z"}, "x y,z"}};
    for (const auto& c : joins) EXPECT_EQ(join_string_list(c.list), c.text);
}

TEST(SharedHelpers, TextToIntReadsAsStrToIntDid)
{
    // Leading spaces and a sign are accepted over the full int32_t range; trailing spaces, a bare
    // sign, decimals, hex and out-of-range values fail, and value reads 0 after a failure.
    const struct {
        const char* text;
        bool ok;
        int32_t value;
    } cases[] = {
        {"42", true, 42},
        {"  -7", true, -7},
        {"+8", true, 8},
        {"2147483647", true, INT32_MAX},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},
        {"12 ", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"1.5", false, 0},
        {"0x10", false, 0},
        {"9999999999", false, 0},
    };
    for (const auto& c : cases) {
        int32_t value = 0;
        EXPECT_EQ(text_to_int(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    // The rejected text is quoted in single quotes inside a fixed message.
    EXPECT_EQ(invalid_integer_text("1.5"), "'1.5' is not a valid integer value");
}

TEST(SharedHelpers, LastErrorTextTakesErrno)
{
    // errno is set right before the call because last_error_text takes its code from errno at that
    // moment.
    errno = ENOENT;
    std::string text;
    uint32_t code = 0;
    last_error_text(text, code);
    EXPECT_EQ(code, static_cast<uint32_t>(ENOENT));
    EXPECT_EQ(text, "No such file or directory");
}

TEST(SharedHelpers, FileSizeIsTheReal64BitSize)
{
    TempDir tmp;
    writeFile(tmp.file("small"), "12345");
    // Sparse files: beyond 4 GiB, and one whose low 32 bits are all ones.
    struct {
        std::string name;
        off_t size;
    } sparse[] = {{"big", (off_t(5) << 30) + 7}, {"ones", off_t(0x1FFFFFFFF)}};
    for (const auto& s : sparse)
        ASSERT_EQ(truncate((writeFile(tmp.file(s.name), ""), tmp.file(s.name)).c_str(), s.size), 0);
    EXPECT_EQ(get_file_size(tmp.file("small")), 5);
    EXPECT_EQ(get_file_size(tmp.file("big")), (int64_t(5) << 30) + 7);
    EXPECT_EQ(get_file_size(tmp.file("ones")), int64_t(0x1FFFFFFFF));
    // A missing path and a folder both give 0 rather than an error.
    EXPECT_EQ(get_file_size(tmp.file("missing")), 0);
    EXPECT_EQ(get_file_size(tmp.path()), 0);
}

TEST(SharedHelpers, XmlChildText)
{
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<job><name>first</name><name>second</name><Path>p</Path>"
                                "<deep><inner>x</inner></deep><mixed>a<b>b</b><![CDATA[c]]></mixed><empty/></job>"));
    const pugi::xml_node job = doc.child("job");
    // Of two elements with one name the first is taken.
    EXPECT_EQ(xml_child_text(job, "name", "def"), "first");
    EXPECT_EQ(xml_child_text(job, "path", "def"), "def");  // case matters
    EXPECT_EQ(xml_child_text(job, "Path", "def"), "p");
    EXPECT_EQ(xml_child_text(job, "inner", "def"), "def");  // only direct children
    // Mixed content joins plain text, nested element text and CDATA in order: "a", "b" and "c"
    // give "abc".
    EXPECT_EQ(xml_child_text(job, "mixed", "def"), "abc");
    // A present but empty element gives an empty text, not the default; only a missing element or
    // a null node gives the default.
    EXPECT_EQ(xml_child_text(job, "empty", "def"), "");
    EXPECT_EQ(xml_child_text(pugi::xml_node(), "name", "def"), "def");
}

TEST(SharedHelpers, MoveFileIfMissing)
{
    TempDir tmp;
    // Lists the names in the temporary folder, to show that the moves left nothing stray.
    auto leftovers = [&] {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(tmp.path())) names.insert(e.path().filename());
        return names;
    };

    writeFile(tmp.file("src"), "new data");
    chmod(tmp.file("src").c_str(), 0640);
    move_file_if_missing(tmp.file("src"), tmp.file("dst"));
    EXPECT_EQ(readFile(tmp.file("dst")), "new data");
    EXPECT_FALSE(fileExists(tmp.file("src")));
    // The target keeps the source's mode 0640 and the source is gone.
    EXPECT_EQ(modeOf(tmp.file("dst")), 0640u);

    // Target exists: both untouched.
    writeFile(tmp.file("src"), "other");
    move_file_if_missing(tmp.file("src"), tmp.file("dst"));
    EXPECT_EQ(readFile(tmp.file("dst")), "new data");
    EXPECT_EQ(readFile(tmp.file("src")), "other");

    // The copy cannot be made (target folder missing): the source stays.
    move_file_if_missing(tmp.file("src"), tmp.file("nofolder/dst"));
    EXPECT_EQ(readFile(tmp.file("src")), "other");

    // Source is a folder, or missing: nothing happens.
    std::filesystem::create_directory(tmp.file("dir"));
    move_file_if_missing(tmp.file("dir"), tmp.file("dst2"));
    move_file_if_missing(tmp.file("missing"), tmp.file("dst3"));
    // Only src, dst and dir remain: the refused and failed moves created no target or leftover
    // file.
    EXPECT_EQ(leftovers(), (std::set<std::string>{"src", "dst", "dir"}));
}

TEST(SharedHelpers, MoveFileNoReplace)
{
    TempDir tmp;
    writeFile(tmp.file("a"), "a data");
    writeFile(tmp.file("b"), "b data");
    // Refusing an existing target sets errno to EEXIST and leaves both files as they were.
    EXPECT_FALSE(move_file_no_replace(tmp.file("a"), tmp.file("b")));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(readFile(tmp.file("a")), "a data");
    EXPECT_EQ(readFile(tmp.file("b")), "b data");
    EXPECT_TRUE(move_file_no_replace(tmp.file("a"), tmp.file("c")));
    EXPECT_FALSE(fileExists(tmp.file("a")));
    EXPECT_EQ(readFile(tmp.file("c")), "a data");
    // A missing source fails with ENOENT.
    EXPECT_FALSE(move_file_no_replace(tmp.file("missing"), tmp.file("d")));
    EXPECT_EQ(errno, ENOENT);

    // Across file systems (tmpfs to the temporary folder) when the machine has two.
    struct stat here {};
    struct stat shm {};
    // Runs only when /dev/shm exists and sits on another device than the temporary folder,
    // compared by st_dev.
    if (stat(tmp.path().c_str(), &here) != 0 || stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev)
        GTEST_SKIP() << "no second file system";
    const std::string away = "/dev/shm/" + uniqueName("move");
    writeFile(away, "far data");
    // Across devices a plain rename fails with EXDEV, yet an existing target is still refused and
    // a successful move still removes the source.
    EXPECT_FALSE(move_file_no_replace(away, tmp.file("c")));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(readFile(tmp.file("c")), "a data");
    EXPECT_TRUE(move_file_no_replace(away, tmp.file("far")));
    EXPECT_EQ(readFile(tmp.file("far")), "far data");
    EXPECT_FALSE(fileExists(away));
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(tmp.path())) names.insert(e.path().filename());
    // No temporary copy is left beside the moved file.
    EXPECT_EQ(names, (std::set<std::string>{"b", "c", "far"}));
}

TEST(SharedHelpers, TemporaryFileBesideItsTarget)
{
    TempDir tmp;
    // umask 027 fixes the expected mode: 0666 masked by 027 gives 0640, as for a file opened with
    // default permissions.
    const mode_t saved = umask(027);
    std::set<std::string> names;
    for (int i = 0; i < 3; ++i) {
        TTemporaryBeside temp;
        const int fd = temp.Create(tmp.file("x.sql"));
        ASSERT_GE(fd, 0) << strerror(errno);
        // The name is the target, a dot, six characters starting with a letter, and ".part".
        EXPECT_TRUE(std::regex_match(temp.Path(), std::regex(tmp.file("x\\.sql\\.[A-Za-z][A-Za-z0-9]{5}\\.part"))))
            << temp.Path();
        EXPECT_EQ(modeOf(temp.Path()), 0640u) << "as a file created the usual way";
        // The descriptor is opened close-on-exec.
        EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
        close(fd);
        names.insert(temp.Path());
    }
    umask(saved);
    // Three calls gave three different names.
    EXPECT_EQ(names.size(), 3u);

    // A name at the limit leaves room for the suffix.
    const std::string longest(NAME_MAX, 'n');
    TTemporaryBeside temp;
    const int fd = temp.Create(tmp.file(longest));
    ASSERT_GE(fd, 0) << strerror(errno);
    close(fd);
    // The name part (path minus folder and slash) is exactly NAME_MAX, so the target name was
    // shortened to make room.
    EXPECT_EQ(temp.Path().size() - tmp.path().size() - 1, static_cast<size_t>(NAME_MAX));
    // The shortened name still begins with the target's own letters.
    EXPECT_EQ(temp.Path().rfind(tmp.file("nnnn")), 0u);

    TTemporaryBeside missing;
    // A missing folder gives -1 with errno ENOENT.
    EXPECT_EQ(missing.Create(tmp.file("missing/x.sql")), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST(SharedHelpers, TemporaryFilesOfDeadWritersAreCleared)
{
    TempDir tmp;
    // Held: the writer lives, whether or not it still has the file open for writing.
    TTemporaryBeside held;
    close(held.Create(tmp.file("held.sql")));
    // Released without taking its name: what a killed writer leaves.
    std::string dead;
    {
        TTemporaryBeside gone;
        close(gone.Create(tmp.file("dead.gz")));
        dead = gone.Path();
    }
    // Names outside the part pattern for the listed endings stay: one lacks ".part", one has the
    // ".txt" ending, one has a random part starting with a digit.
    for (const char* name : {"user.sql.backup", "user.txt.Abcdef.part", "user.sql.1abcde.part"})
        writeFile(tmp.file(name), "user's");
    // Only gone's part file is removed and returned; held's stays while held lives.
    EXPECT_EQ(remove_dead_temporaries(tmp.path(), {".sql", ".gz"}), std::vector<std::string>{dead});
    EXPECT_TRUE(fileExists(held.Path()));
    held.Release();
    // After Release the held part counts as dead too, and a trailing "/" on the folder is
    // accepted.
    EXPECT_EQ(remove_dead_temporaries(tmp.path() + "/", {".sql"}), std::vector<std::string>{held.Path()});
    // Three files remain: the user's three, no part file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.path()), {}), 3);
}

TEST(SharedHelpers, PublishWholeFileTakesAnyNameTheFileSystemTakes)
{
    TempDir tmp;
    const std::string three = "\xe8\xaa\x9e";  // one letter of three bytes
    std::string longest = "aaa";
    // 3 bytes plus 84 letters of three bytes make 255 bytes, which the next line requires NAME_MAX
    // to be.
    for (int i = 0; i < 84; ++i) longest += three;
    ASSERT_EQ(longest.size(), static_cast<size_t>(NAME_MAX));
    for (const std::string& name : {std::string("key"), std::string(NAME_MAX, 'k'), longest}) {
        SCOPED_TRACE(name.size());
        const std::string path = tmp.file(name);
        // 0 means the file now holds the 5 bytes given.
        ASSERT_EQ(publish_whole_file(path, "whole", 5, 0640), 0);
        EXPECT_EQ(readFile(path), "whole");
        // A second writer finds the file there and leaves it.
        EXPECT_EQ(publish_whole_file(path, "other", 5, 0640), 0);
        EXPECT_EQ(readFile(path), "whole");
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(tmp.path())) names.push_back(e.path().filename());
        EXPECT_EQ(names, std::vector<std::string>{name}) << "no private name is left behind";
        std::filesystem::remove(path);
    }
}

TEST(SharedHelpers, PartNamesStayLegalAndApart)
{
    const std::string folder = "/b/";
    const std::string three = "\xe8\xaa\x9e";  // one letter of three bytes
    struct Case {
        std::string name, suffix;
    } cases[] = {
        {"x.sql", ".7.part"},
        {std::string(248, 'a'), ".7.part"},
        {std::string(249, 'a'), ".7.part"},
        {std::string(249, 'a'), ".1234567.part"},
        {std::string(255, 'a'), ".Abc123.part"},
        {"a" +
             [&] {
                 std::string s;
                 for (int i = 0; i < 84; ++i) s += three;
                 return s;
             }(),
         ".7.part"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.size());
        const std::string part = part_name_beside(folder + c.name, c.suffix);
        const std::string name = part.substr(folder.size());
        EXPECT_EQ(part.rfind(folder, 0), 0u);
        EXPECT_LE(name.size(), static_cast<size_t>(NAME_MAX));
        EXPECT_EQ(name.substr(name.size() - c.suffix.size()), c.suffix);
        // fits decides what is expected: a fitting name comes back whole with the suffix, any
        // other is cut and part_name_was_cut must report it.
        const bool fits = c.name.size() + c.suffix.size() <= NAME_MAX;
        EXPECT_EQ(name == c.name + c.suffix, fits);
        EXPECT_EQ(part_name_was_cut(name.substr(0, name.size() - c.suffix.size())), !fits);
        // Whole letters only: "a" and then three bytes a letter up to the cut.
        if (!fits && c.name.find(three) != std::string::npos) EXPECT_EQ((name.find('~') - 1) % 3, 0u);
    }
    // Long names alike up to their end keep different parts.
    const std::string stem(260, 'd');
    // Two names differing only past the cut must still give different part names.
    EXPECT_NE(part_name_beside(folder + stem + " (2).sql", ".7.part"),
              part_name_beside(folder + stem + ".sql", ".7.part"));
}

TEST(SharedHelpers, GuidText)
{
    // Braced uppercase text of a random version 4 identifier: version digit 4, variant digit 8, 9,
    // A or B, 38 characters with braces and dashes.
    const std::regex form("^\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}$");
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::string g = new_guid_text();
        EXPECT_EQ(g.size(), 38u);
        EXPECT_TRUE(std::regex_match(g, form)) << g;
        seen.insert(g);
    }
    // 100 calls gave 100 different values.
    EXPECT_EQ(seen.size(), 100u);
}
