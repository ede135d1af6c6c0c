/*
 * Imports backup files from disk into tblbackups. make_backup_info reads a file's folder, name,
 * date, size and catalogue id, and ParseBackupFileName derives the server, database, level and
 * table from the bracketed groups of its name and the format from its extension, recording
 * problems in name_check. check_correction and apply_correction let the user replace those values,
 * and check_import gates the ticked records before import_backup updates or inserts each one.
 * read_database_list lists a server's databases for choosing a new target.
 */
#include "manager/base/import_backup.h"

#include "backupset/backup_format.h"
#include "manager/base/manager_helpers.h"
#include "manager/base/manager_texts.h"
#include "manager/base/server_tree_reader.h"
#include "manager/base/tdm.h"
#include "platform/data_folder.h"
#include "platform/text_utils.h"

#include <algorithm>
#include <cctype>

namespace {

// These are bits of name_check and they add up, so 3 means both the name rule and the extension
// failed.
constexpr int kNoNameRule = 1;
constexpr int kNoKnownExtension = 2;
// The CHECK limits of tblbackups, in characters as SQLite's length() counts them.
constexpr size_t kServerNameLimit = 50;
constexpr size_t kNameLimit = 255;

size_t character_count(const std::string& text)
{
    // Counts every byte that is not a UTF-8 continuation byte; for example, "é" takes two bytes
    // but counts as one.
    return static_cast<size_t>(
        std::count_if(text.begin(), text.end(), [](unsigned char c) { return (c & 0xC0) != 0x80; }));
}

// The server and database a record is imported under.
struct TImportNames {
    std::string server;
    std::string database;
    bool typed_database = false;  // the database box's text, not the record's
};

TImportNames import_names(const TBackupInfo& info, const TImportTarget& target)
{
    // Without a new target, the record's own server and database are used.
    TImportNames names{info.server, info.database, false};
    if (target.new_target) {
        names.server = target.server;
        const std::string typed = trim_text(target.database_text);
        // With a new target the server is always replaced, but the database only when the trimmed
        // typed text is non-empty; typing "  " keeps the record's database.
        if (!typed.empty()) names = {target.server, typed, true};
    }
    return names;
}

// The first name of the ticked records that the catalogue's columns cannot take.
TImportCheck check_name_lengths(const std::vector<const TBackupInfo*>& ticked, const TImportTarget& target)
{
    // Stops at the first record that fails, checking server, then database, then table. Focus goes
    // to the database box only when the long name was typed there.
    for (const TBackupInfo* info : ticked) {
        const TImportNames names = import_names(*info, target);
        if (character_count(names.server) > kServerNameLimit)
            return {mtext::kImportServerTooLong + names.server, TImportFocus::List};
        if (character_count(names.database) > kNameLimit)
            return {mtext::kImportDatabaseTooLong + names.database,
                    names.typed_database ? TImportFocus::Database : TImportFocus::List};
        if (character_count(info->table) > kNameLimit)
            return {mtext::kImportTableTooLong + info->table, TImportFocus::List};
    }
    return {};
}

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

// Example: "[s][d][x]f.sql" gives "s", "d", "x". A last unclosed bracket takes the rest of the
// name, so "[a][b" gives "a", "b"; text outside brackets is dropped.
std::vector<std::string> bracket_groups(const std::string& name)
{
    std::vector<std::string> groups;
    size_t open = name.find('[');
    while (open != std::string::npos) {
        const size_t close = name.find(']', open + 1);
        if (close == std::string::npos) {
            groups.push_back(name.substr(open + 1));
            break;
        }
        groups.push_back(name.substr(open + 1, close - open - 1));
        open = name.find('[', close + 1);
    }
    return groups;
}

// Clears every derived field first, so parsing a record again leaves nothing stale. It returns
// name_check, which is 0 when both the name and the extension passed.
int ParseBackupFileName(TBackupInfo& info)
{
    const std::vector<std::string> groups = bracket_groups(info.file_name);
    info.server.clear();
    info.database.clear();
    info.table.clear();
    info.message.clear();
    info.name_check = 0;
    // Three groups mean database level and four mean table level; the table comes from the third
    // group, and the last group is not stored.
    if (groups.size() == 3 || groups.size() == 4) {
        info.server = trim_text(groups[0]);
        info.database = trim_text(groups[1]);
        info.level = groups.size() == 4 ? kLevelTable : kLevelDatabase;
        if (groups.size() == 4) info.table = groups[2];
    } else {
        info.level = kLevelUnknown;
        info.message = mtext::kImportNoNameRule;
        info.name_check = kNoNameRule;
    }
    // The format is checked even after the name rule failed, so both messages join and both bits
    // are set.
    info.kind = BackupKindFromExtension(info.file_name);
    if (!info.kind) {
        info.message += mtext::kImportUnknownFormat;
        info.name_check += kNoKnownExtension;
    }
    return info.name_check;
}

std::optional<TBackupFormat> BackupKindFromExtension(const std::string& file_name)
{
    // Each extension is searched anywhere in the lowered name, and the first entry of
    // kBackupExtensions that matches wins, so their order decides between extensions where one
    // contains another.
    const std::string name = lower(file_name);
    for (const auto& [extension, kind] : kBackupExtensions)
        if (name.find(extension) != std::string::npos) return kind;
    return std::nullopt;
}

const char* backup_format_caption(TBackupFormat format)
{
    switch (format) {
    case TBackupFormat::Set: return mtext::kBackupFormatSet;
    case TBackupFormat::Plain: return mtext::kBackupFormatPlain;
    case TBackupFormat::Gzip: return mtext::kBackupFormatGzip;
    case TBackupFormat::SevenZip: return mtext::kBackupFormatSevenZip;
    case TBackupFormat::Zip: return mtext::kBackupFormatZip;
    }
    unknown_backup_format(format);
}

int FindCatalogBackupId(const std::string& full_name)
{
    auto q = dm->open_query("select id from tblbackups where backupname=?", {full_name});
    // 0 means either no row matched or the query failed; only the first matching row is read.
    return q && !q->Eof() ? Tdm::field_as_int(*q, "id") : 0;
}

TBackupInfo make_backup_info(const std::string& path)
{
    TBackupInfo info;
    const size_t slash = path.rfind('/');
    // The folder keeps its trailing slash. A path without "/" gives an empty folder and the whole
    // path as the name.
    info.folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    info.file_name = slash == std::string::npos ? path : path.substr(slash + 1);
    info.file_date = get_file_date(path);
    info.size = get_file_size(path);
    // The lookup uses the path exactly as given, so it finds a row only when the stored backupname
    // is the same string.
    info.catalog_id = FindCatalogBackupId(path);
    ParseBackupFileName(info);
    return info;
}

std::string backup_level_text(int level)
{
    // Any other level, kLevelUnknown included, gives the unknown text.
    return level == kLevelDatabase ? mtext::kImportLevels[0]
           : level == kLevelTable  ? mtext::kImportLevels[1]
                                   : mtext::kImportLevelUnknown;
}

std::optional<std::string> check_correction(const TBackupCorrection& c)
{
    // The first failing check is returned; a negative level means none was chosen, and a table
    // name is required only for table level.
    if (trim_text(c.server).empty()) return mtext::kServerNameEmpty;
    if (trim_text(c.database).empty()) return mtext::kDatabaseNameEmpty;
    if (c.level < 0) return mtext::kSpecifyBackupLevel;
    if (c.level == kLevelTable && trim_text(c.table).empty()) return mtext::kTableNameEmpty;
    if (!c.kind) return mtext::kSpecifyBackupFormat;
    return std::nullopt;
}

void apply_correction(TBackupInfo& info, const TBackupCorrection& c)
{
    info.server = trim_text(c.server);
    info.database = trim_text(c.database);
    info.table = trim_text(c.table);
    info.level = c.level;
    info.kind = c.kind;
    // Clearing name_check lets check_import accept the record; the parse message is kept behind
    // the prefix.
    info.name_check = 0;
    info.message = mtext::kCorrectedPrefix + info.message;
}

TImportCheck check_import(const std::vector<const TBackupInfo*>& ticked, const TImportTarget& target)
{
    // One uncorrected record blocks the import before anything else is checked, even an empty
    // selection.
    if (std::any_of(ticked.begin(), ticked.end(), [](const TBackupInfo* info) { return info->name_check != 0; }))
        return {mtext::kCorrectBackupErrors, TImportFocus::None};
    if (ticked.empty()) return {mtext::kTickBackupToImport, TImportFocus::List};
    // Server and database are checked here only for a new target whose database was not picked
    // from the list.
    if (target.new_target && !target.database_selected) {
        if (target.server.empty()) return {mtext::kSelectServer, TImportFocus::Server};
        if (lower(target.database_text).find("...") != std::string::npos)
            return {mtext::kSelectTargetDatabase, TImportFocus::Database};
    }
    return check_name_lengths(ticked, target);
}

int import_backup(const TBackupInfo& info, const TImportTarget& target)
{
    const std::string full_name = info.full_name();
    const TImportNames names = import_names(info, target);
    // The order matches both statements' column lists: jobid is -1, jobname is "import", and a
    // missing format is stored as -1.
    const SqlValues values = {-1,
                              "import",
                              info.level,
                              job_type_code(TJobType::Backup),
                              names.server,
                              names.database,
                              full_name,
                              info.kind ? backup_format_code(*info.kind) : -1,
                              SqlValue::DateTime(get_file_date(full_name)),
                              info.table};
    // Looked up again now: the file may have been imported since it was listed.
    const int existing = FindCatalogBackupId(full_name);
    // An existing row is overwritten and marked successful, keeping its id; the id is appended as
    // the last bound value for the where clause.
    if (existing > 0) {
        SqlValues update = values;
        update.push_back(existing);
        return dm->exec_sql("update tblbackups set jobid=?, jobname=?, backuplevel=?, jobtype=?, servername=?, "
                            "dbname=?, backupname=?, backup_format=?, creationtime=?, tablename=?, isok=1 "
                            "where id=?",
                            update)
                   ? existing
                   : 0;
    }
    if (!dm->exec_sql("insert into tblbackups (jobid, jobname, backuplevel, jobtype, servername, dbname, backupname, "
                      "backup_format, creationtime, tablename, isok) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)",
                      values))
        return 0;
    // Returns the new row's id, or 0 when either statement failed.
    return static_cast<int>(dm->LastInsertId());
}

// `param` is a copy, so the timeouts set here do not reach the caller's parameters.
TDatabaseListing read_database_list(MYSQL_CONNECT_PARAM param)
{
    TDatabaseListing listing;
    // A server that never answers is given up within 10 s.
    param.connect_timeout = kManagerConnectTimeout;
    param.read_timeout = kManagerReadTimeout;
    MYSQL* mysql = connect_mysql(param);
    if (!mysql) {
        listing.message = mtext::kFailedToConnect + param.error;
        return listing;
    }
    listing.connected = true;
    std::string error;
    // On a listing failure, `connected` stays true while the names are emptied; the connection is
    // closed in both cases.
    if (!list_databases(mysql, listing.names, error)) {
        listing.names.clear();
        listing.message = mtext::kFailedDatabaseList + error;
    }
    close_mysql(mysql);
    return listing;
}
