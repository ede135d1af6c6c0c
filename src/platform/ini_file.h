#pragma once
// Windows-style ini files: "[section]" headers and "key=value" lines; sections and
// keys compare without case, booleans are written 1/0 and read as "not 0".
// Reads never fail (a missing file or key gives the default); every write rewrites
// the file at once through a temporary file, so readers never see half of it.
#include <string>
#include <vector>

class TIniFile {
public:
    explicit TIniFile(std::string fileName);

    const std::string& FileName() const { return fileName_; }

    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
    // Decimal, or hex with "0x" or "$"; anything else gives the default.
    int ReadInteger(const std::string& section, const std::string& key, int def) const;
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;
    bool ValueExists(const std::string& section, const std::string& key) const;

    // False when the file cannot be written; the file is then unchanged.
    bool WriteString(const std::string& section, const std::string& key, const std::string& value);
    bool WriteInteger(const std::string& section, const std::string& key, int value);
    bool WriteBool(const std::string& section, const std::string& key, bool value);

private:
    struct Line {
        std::string text;  // the line as read, for comments and blank lines
        std::string key;   // empty unless a "key=value" line
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Line> lines;
    };

    void load();
    bool save() const;
    const Line* find(const std::string& section, const std::string& key) const;

    std::string fileName_;
    std::vector<Section> sections_;  // the first one, nameless, holds lines before any header
};
