/*
 * Helpers for file paths, the shared data folder, a one-way file move and text formatting, built
 * on POSIX calls. Most file functions report trouble through an empty string, false or zero rather
 * than exceptions. move_file_if_missing copies, syncs and links, so the target appears whole or
 * not at all, and an existing target is never replaced.
 */
#include "mysqlclient/lgmysql.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fd_io.h"

namespace {

bool exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}


// Copies source into a new, exclusively created file beside target; returns its name.
std::string copyToTemporary(const std::string& source, const std::string& target)
{
    const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return {};
    struct stat st;
    // Only a regular file is copied; anything else yields an empty name and creates nothing.
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(in);
        return {};
    }
    std::string temp = target + ".XXXXXX";
    // mkostemp fills in the X's and creates the file exclusively; temp then holds its real name.
    const int out = mkostemp(temp.data(), O_CLOEXEC);
    if (out < 0) {
        close(in);
        return {};
    }
    // mkostemp creates with 0600, so the source's permission bits are copied over.
    bool ok = fchmod(out, st.st_mode & 07777) == 0;
    static constexpr size_t kBlock = 64 * 1024;
    std::unique_ptr<char[]> buf(new char[kBlock]);
    while (ok) {
        const ssize_t n = read(in, buf.get(), kBlock);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        ok = write_all(out, buf.get(), static_cast<size_t>(n));
    }
    // The source is deleted afterwards: the copy must be on disk first.
    ok = ok && fsync(out) == 0;
    // close is checked too, as a write error may surface only there; it runs even when ok is
    // false.
    ok = close(out) == 0 && ok;
    close(in);
    if (!ok) {
        unlink(temp.c_str());
        return {};
    }
    return temp;
}

// Puts temp at target only when nothing is there; never replaces.
bool placeWithoutReplacing(const std::string& temp, const std::string& target)
{
    // link refuses an existing target with EEXIST in one atomic step; afterwards temp is a second
    // name and is dropped.
    if (link(temp.c_str(), target.c_str()) == 0) {
        unlink(temp.c_str());
        return true;
    }
    if (errno == EEXIST) return false;
    // File systems without hard links.
    return renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0;
}

void appendText(const pugi::xml_node& node, std::string& text)
{
    // Depth-first, so <a>x<b>y</b>z</a> yields xyz; comments add nothing.
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            text += child.value();
        else if (child.type() == pugi::node_element)
            appendText(child, text);
    }
}

}  // namespace

std::string get_shared_data_path(const std::string& sub_path)
{
    // ALLUSERSPROFILE=/srv with sub_path app gives /srv/app/; unset or empty means /var/lib.
    const char* profile = std::getenv("ALLUSERSPROFILE");
    std::string path = profile && *profile ? profile : "/var/lib";
    if (path.back() != '/') path += '/';
    path += sub_path;
    // If create_dir_tree fails, create_directories tries with default modes; its error is ignored,
    // so the path is returned either way.
    if (!exists(path) && !create_dir_tree(path)) {
        std::error_code ignored;
        std::filesystem::create_directories(path, ignored);
    }
    add_trailing_backslash(path);
    return path;
}

bool create_dir_tree(const std::string& path)
{
    if (path.empty()) return false;
    std::string dir = path;
    // The trailing slash goes so rfind finds the parent's separator; a lone / is kept.
    if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (exists(dir)) return true;
    const int pos = last_char_pos(dir, '/');
    // For /var/lib/app last_char_pos gives 9 and substr(0, 8) is /var/lib; a slash at index 0
    // gives 1, so the root is never made.
    if (pos > 1 && !create_dir_tree(dir.substr(0, static_cast<size_t>(pos - 1)))) return false;
    if (mkdir(dir.c_str(), 0700) != 0) return errno == EEXIST && exists(dir);  // another process was first
    // mkdir ignores the set-group-id bit and applies the umask: set the mode itself.
    return chmod(dir.c_str(), kSharedFolderMode) == 0;
}

// One past the last c, 0 when absent: a/b/c with '/' gives 4.
int last_char_pos(const std::string& text, char c)
{
    const auto pos = text.rfind(c);
    return pos == std::string::npos ? 0 : static_cast<int>(pos) + 1;
}

void add_trailing_backslash(std::string& text)
{
    if (!text.empty() && text.back() != '/') text += '/';
}

void last_error_text(std::string& text, uint32_t& code)
{
    // errno is taken first, before other calls can change it.
    const int err = errno;
    code = static_cast<uint32_t>(err);
    char buf[1024] = {};
    text = strerror_r(err, buf, sizeof buf);
}

int64_t get_file_size(const std::string& file_name)
{
    struct stat st;
    if (stat(file_name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    return static_cast<int64_t>(st.st_size);
}

std::string format_thousands(int64_t value)
{
    const bool negative = value < 0;
    // Negate in unsigned arithmetic so the smallest value survives.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    const std::string digits = std::to_string(magnitude);
    std::string text = negative ? "-" : "";
    const size_t n = digits.size();
    // For 1234567 (n = 7) commas follow i = 0 and i = 3, where 6 and 3 digits remain: 1,234,567.
    for (size_t i = 0; i < n; ++i) {
        text += digits[i];
        if (i + 1 < n && (n - i - 1) % 3 == 0) text += ',';
    }
    return text;
}

std::string xml_child_text(const pugi::xml_node& node, const char* name, const std::string& default_text)
{
    // Only the first element with that name counts; if it holds no text the result is empty, not
    // default_text.
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && std::strcmp(child.name(), name) == 0) {
            std::string text;
            appendText(child, text);
            return text;
        }
    }
    return default_text;
}

void move_file_if_missing(const std::string& source, const std::string& target)
{
    // Every failure returns quietly; source is removed only once the copy stands at target.
    if (exists(target) || !exists(source)) return;
    const std::string temp = copyToTemporary(source, target);
    if (temp.empty()) return;
    if (placeWithoutReplacing(temp, target))
        unlink(source.c_str());
    else
        unlink(temp.c_str());
}

std::string new_guid_text()
{
    unsigned char b[16];
    if (getrandom(b, sizeof b, 0) != static_cast<ssize_t>(sizeof b)) return {};
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4 (random)
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // variant 1
    char text[39];
    std::snprintf(text, sizeof text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return text;
}

std::string join_string_list(const std::vector<std::string>& list)
{
    std::string text;
    for (const auto& item : list) {
        // While text is empty an item replaces it, so ["", "a"] gives a.
        if (text.empty())
            text = item;
        else
            text += "," + item;
    }
    return text;
}

std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // \r\n is one break: a\r\nb\n\nc gives a, b, an empty line, c; a final break adds no empty
        // line.
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::string trim_text(const std::string& text)
{
    // As the platform trimmed: every control character and blank counts.
    size_t first = 0, last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
    return text.substr(first, last - first);
}
