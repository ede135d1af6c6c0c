/*
 * Builds backup and kept-copy file names by filling a job's name rule with the server, database,
 * table and start time. Every server-given value goes through path_safe_name before it is
 * inserted, and each finished name goes through confine_relative_path, so no value can add or
 * climb folder levels. backup_file_name fills the rule's folder levels and its file name
 * separately and then adds a placeholder extension that the writers replace with their own.
 */
#include "agent/backup_names.h"

#include <cctype>

#include "backupset/stream.h"
#include "catalog/records.h"
#include "platform/data_folder.h"
#include "platform/text_utils.h"

namespace {

// Every occurrence, matched without case; inserted text is not searched again
// within the same step.
std::string replace_all(const std::string& text, const std::string& from, const std::string& to)
{
    // An empty needle would be found at every position without ever advancing, so the text comes
    // back unchanged.
    if (from.empty()) return text;
    // Matches are searched in a lowered copy but copied from the original, so text around a match
    // keeps its case; because pos moves past each match, "[server]" replaced by "x" in
    // "A[Server]b" gives "Axb".
    std::string lowered = lower_text(text);
    std::string needle = lower_text(from);
    std::string result;
    size_t pos = 0;
    for (;;) {
        size_t hit = lowered.find(needle, pos);
        if (hit == std::string::npos) break;
        result.append(text, pos, hit - pos);
        result += to;
        pos = hit + needle.size();
    }
    result.append(text, pos, std::string::npos);
    return result;
}

std::string wrap(bool bracketed, const std::string& value) { return bracketed ? "[" + value + "]" : value; }

std::string fill_rule(bool bracketed, bool with_date, const std::string& pattern, const std::string& server,
                      const std::string& database, const std::string& table, TDateTime start_time)
{
    // The rule's own text ends up in lower case, while the values keep theirs because they are
    // inserted after the lowering.
    std::string text = lower_text(pattern);
    text = replace_all(text, "[server]", wrap(bracketed, server));
    text = replace_all(text, "[database]", wrap(bracketed, database));
    // An empty table removes "_[table]" with its underscore, so "[database]_[table]" for database
    // shop gives "shop" rather than "shop_".
    if (!table.empty())
        text = replace_all(text, "[table]", wrap(bracketed, table));
    else
        text = replace_all(text, "_[table]", "");
    text = replace_all(text, "[datetime]", wrap(bracketed, FormatDateTime("yyyy-mm-dd-hh-nn-ss", start_time)));
    if (with_date) text = replace_all(text, "[date]", wrap(bracketed, FormatDateTime("yyyy-mm-dd", start_time)));
    return text;
}

const char* placeholder_extension(int32_t outputfiletype)
{
    return outputfiletype != OUTPUT_FILE_SQL ? ".xml" : ".dat";
}

}  // namespace

std::string apply_name_rule(bool bracketed, const std::string& pattern, const std::string& server,
                            const std::string& database, const std::string& table, TDateTime start_time)
{
    return fill_rule(bracketed, true, pattern, server, database, table, start_time);
}

std::string path_safe_name(const std::string& name)
{
    // Control characters are cleaned before separators are replaced, so a name like "a/b" fills
    // one level as "a_b".
    std::string safe = control_characters_cleaned(name);
    for (auto& c : safe)
        if (c == '/' || c == '\\') c = '_';
    return safe;
}

std::string confine_relative_path(const std::string& path)
{
    std::string result;
    size_t pos = 0;
    // The "<=" lets the text after the last separator be taken as a level; pos then steps past the
    // end and the loop stops.
    while (pos <= path.size()) {
        size_t end = path.find_first_of("/\\", pos);
        if (end == std::string::npos) end = path.size();
        std::string level = path.substr(pos, end - pos);
        // Dots are replaced one for one, so "a//../b\c" becomes "a/__/b/c", and a leading
        // separator only leaves an empty level that is dropped.
        if (level == "." || level == "..") level.assign(level.size(), '_');
        if (!level.empty()) {
            if (!result.empty()) result += '/';
            result += level;
        }
        pos = end + 1;
    }
    return result;
}

std::string backup_file_name(const std::string& rule, const std::string& server, const std::string& database,
                             const std::string& table, TDateTime start_time, int32_t outputfiletype)
{
    // ".tmp" keeps a dot inside the rule from being taken for the extension.
    std::string full = rule + ".tmp";
    for (auto& c : full)
        if (c == '\\') c = '/';
    // Folder levels take bare values and the file name takes bracketed ones: with no separator,
    // "[database]_[table]" for database shop and no table becomes "[shop].tmp", then "[shop].dat"
    // for SQL output.
    std::string folder = folder_part(full);
    std::string file = file_part(full);
    std::string srv = path_safe_name(server);
    std::string db = path_safe_name(database);
    std::string tbl = path_safe_name(table);
    std::string name = fill_rule(false, true, folder, srv, db, tbl, start_time) +
                       fill_rule(true, true, file, srv, db, tbl, start_time);
    name = confine_relative_path(name);
    // The ".tmp" suffix is removed only if it is still last, after confining.
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) name.resize(name.size() - 4);
    return name + placeholder_extension(outputfiletype);
}

std::string sync_copy_file_name(const std::string& rule, const std::string& server, const std::string& database,
                                const std::string& table, TDateTime start_time, int32_t outputfiletype)
{
    // The whole rule is filled with bracketed values in one pass, and a "[date]" in it stays as
    // literal text.
    std::string name = fill_rule(true, false, rule, path_safe_name(server), path_safe_name(database),
                                 path_safe_name(table), start_time);
    return confine_relative_path(name) + placeholder_extension(outputfiletype);
}
