/*
 * Parses an ini file into sections of raw lines, keeping comments and blank lines as text so a
 * save writes them back. Lookups scan sections by name without case; a write edits the lines in
 * memory, then save rewrites the whole file through a per-process temporary file, and the lines in
 * memory are restored when that fails.
 */
#include "platform/ini_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fd_io.h"

namespace {

std::string trim(const std::string& text)
{
    size_t b = text.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    size_t e = text.find_last_not_of(" \t\r\n");
    return text.substr(b, e - b + 1);
}

bool same(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// A value stays on its line.
std::string one_line(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (c != '\r' && c != '\n') out += c;
    return out;
}

}  // namespace

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) { load(); }

void TIniFile::load()
{
    // Section 0 is the nameless prelude; a missing or unreadable file leaves only it, so every
    // read returns its default.
    sections_.assign(1, Section{});
    std::ifstream in(fileName_, std::ios::binary);
    std::string raw;
    while (std::getline(in, raw)) {
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        std::string line = trim(raw);
        if (line.size() >= 2 && line.front() == '[' && line.find(']') != std::string::npos) {
            sections_.push_back(Section{trim(line.substr(1, line.find(']') - 1)), {}});
            continue;
        }
        Line entry{raw, {}, {}};
        size_t eq = line.find('=');
        // Lines starting with ';' or '#', or with nothing before '=', stay as text with an empty
        // key, so lookups pass over them.
        if (!line.empty() && line[0] != ';' && line[0] != '#' && eq != std::string::npos && eq > 0) {
            entry.key = trim(line.substr(0, eq));
            entry.value = trim(line.substr(eq + 1));
            // Matching quotes around a value are stripped: 'a b' reads as a b.
            if (entry.value.size() >= 2 && (entry.value.front() == '"' || entry.value.front() == '\'') &&
                entry.value.back() == entry.value.front())
                entry.value = entry.value.substr(1, entry.value.size() - 2);
        }
        sections_.back().lines.push_back(entry);
    }
}

const TIniFile::Line* TIniFile::find(const std::string& section, const std::string& key) const
{
    // Starts at 1, so keys before any header are never found; sections repeated under one name are
    // searched in order and the first key found wins.
    for (size_t s = 1; s < sections_.size(); ++s) {
        if (!same(sections_[s].name, section)) continue;
        for (const auto& line : sections_[s].lines)
            if (!line.key.empty() && same(line.key, key)) return &line;
    }
    return nullptr;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const
{
    const Line* line = find(section, key);
    return line ? line->value : def;
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int def) const
{
    std::string text = ReadString(section, key, "");
    if (text.empty()) return def;
    int base = 10;
    std::string digits = text;
    bool negative = false;
    if (digits[0] == '-' || digits[0] == '+') {
        negative = digits[0] == '-';
        digits.erase(0, 1);
    }
    // The sign comes off before the hex prefix, so "-0x10" reads as -16 and "$FF" as 255.
    if (digits.size() > 2 && (digits.compare(0, 2, "0x") == 0 || digits.compare(0, 2, "0X") == 0)) {
        base = 16;
        digits.erase(0, 2);
    } else if (!digits.empty() && digits[0] == '$') {
        base = 16;
        digits.erase(0, 1);
    }
    // strtoll would accept its own sign or leading spaces, so a second sign or a space after the
    // first is refused here.
    if (digits.empty() || digits[0] == '-' || digits[0] == '+' || digits[0] == ' ') return def;
    errno = 0;
    char* end = nullptr;
    long long value = strtoll(digits.c_str(), &end, base);
    // Trailing text such as "12abc", or a value beyond long long, gives the default.
    if (errno != 0 || *end != '\0') return def;
    if (negative) value = -value;
    if (value < INT32_MIN || value > INT32_MAX) return def;
    return static_cast<int>(value);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const
{
    // Any nonzero integer is true; text that is no integer gives def.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const
{
    return find(section, key) != nullptr;
}

bool TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    // Line breaks are dropped from key and value so one write cannot add lines; saved is the copy
    // restored when the save fails.
    std::string k = trim(one_line(key)), v = one_line(value);
    auto saved = sections_;
    Section* target = nullptr;
    for (size_t s = 1; s < sections_.size() && !target; ++s)
        if (same(sections_[s].name, section)) target = &sections_[s];
    if (!target) {
        sections_.push_back(Section{trim(one_line(section)), {}});
        target = &sections_.back();
    }
    bool done = false;
    for (auto& line : target->lines) {
        if (!line.key.empty() && same(line.key, k)) {
            line.value = v;
            // The line is rebuilt as key=value, losing its spacing and quotes; the key keeps the
            // spelling it had in the file.
            line.text = line.key + "=" + v;
            done = true;
            break;
        }
    }
    if (!done) {
        // New keys go after the section's last entry, before trailing blank lines.
        size_t at = target->lines.size();
        while (at > 0 && trim(target->lines[at - 1].text).empty()) --at;
        target->lines.insert(target->lines.begin() + static_cast<long>(at), Line{k + "=" + v, k, v});
    }
    if (save()) return true;
    sections_ = std::move(saved);
    return false;
}

bool TIniFile::WriteInteger(const std::string& section, const std::string& key, int value)
{
    return WriteString(section, key, std::to_string(value));
}

bool TIniFile::WriteBool(const std::string& section, const std::string& key, bool value)
{
    return WriteString(section, key, value ? "1" : "0");
}

bool TIniFile::save() const
{
    std::string text;
    for (size_t s = 0; s < sections_.size(); ++s) {
        // Section 0 gets no header; every line is written with CRLF, whatever the file used.
        if (s > 0) text += "[" + sections_[s].name + "]\r\n";
        for (const auto& line : sections_[s].lines) text += line.text + "\r\n";
    }
    // The process id in the temporary name keeps two processes' saves of one file apart; the
    // rename then replaces the file in one step.
    std::string temp = fileName_ + ".tmp" + std::to_string(getpid());
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0660);
    if (fd < 0) return false;
    struct stat st {};
    // An existing file's permission bits carry over to the replacement; a new file keeps 0660 less
    // the umask.
    if (stat(fileName_.c_str(), &st) == 0) fchmod(fd, st.st_mode & 07777);
    bool ok = write_all(fd, text.data(), text.size()) && fsync(fd) == 0;
    // The close is checked too, as it can report a failed write; on any failure the temporary file
    // is removed.
    ok = close(fd) == 0 && ok;
    if (ok) ok = rename(temp.c_str(), fileName_.c_str()) == 0;
    if (!ok) unlink(temp.c_str());
    return ok;
}
