#pragma once
// Recording backup files that the system did not write itself (or that were
// moved) in tblbackups, so restore jobs can use them. Only names, sizes and dates
// are read; a backup file is never opened. Server, database, table and level come
// from the file name when it follows the bracket name rule
// ("[server][database][time].sql", "[server][database][table][time].sql.gz").
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalog/records.h"
#include "mysqlclient/mysql_client.h"
#include "platform/datetime.h"

enum TBackupLevelChoice { kLevelUnknown = -1, kLevelDatabase = 0, kLevelTable = 1 };

// One listed file (the page's __backupinfo).
struct TBackupInfo {
    std::string folder;  // with its trailing "/"
    std::string file_name;
    std::string server;
    std::string database;
    std::string table;
    int level = kLevelUnknown;
    TDateTime file_date = 0;
    std::optional<TBackupFormat> kind;  // by extension; nothing when unknown
    int name_check = 0;                 // 0 fine; 1 no name rule; 2 no known extension; 3 both
    int64_t size = 0;
    int catalog_id = 0;  // the tblbackups row with the same backupname; 0 none
    std::string message;

    std::string full_name() const { return folder + file_name; }
};

// The texts between "[" and "]" in order; an unclosed "[" takes the rest of the name.
std::vector<std::string> bracket_groups(const std::string& name);
// Fills server, database, table, level, kind and message from the file name;
// returns the name check result (also stored).
int ParseBackupFileName(TBackupInfo& info);
// The form of the first of kBackupExtensions found anywhere in the lower-case
// name; nothing for none.
std::optional<TBackupFormat> BackupKindFromExtension(const std::string& file_name);

// The forms the correction dialog lists, in its order, and the caption of each.
inline constexpr TBackupFormat kImportFormats[] = {TBackupFormat::Set, TBackupFormat::Plain, TBackupFormat::Gzip,
                                                   TBackupFormat::SevenZip, TBackupFormat::Zip};
const char* backup_format_caption(TBackupFormat format);
// The id of the tblbackups row whose backupname is the full name; 0 when none
// (or when the query failed, after the catalogue module said so).
int FindCatalogBackupId(const std::string& full_name);
// A record for one chosen file: name, date, size, catalogue id and the parse.
TBackupInfo make_backup_info(const std::string& path);

// "Database", "Table" or "Unknow".
std::string backup_level_text(int level);

// What the correction dialog holds; level is a list index, -1 for none.
struct TBackupCorrection {
    std::string server;
    std::string database;
    std::string table;
    int level = kLevelUnknown;
    std::optional<TBackupFormat> kind;
};
// The first failing check's message, or nothing.
std::optional<std::string> check_correction(const TBackupCorrection& correction);
// Takes the trimmed texts, level and kind; the record no longer has a name problem.
void apply_correction(TBackupInfo& info, const TBackupCorrection& correction);

// Where the import puts each file.
struct TImportTarget {
    bool new_target = false;         // "Following specified server and database."
    std::string server;              // the selected server ("" for none)
    bool database_selected = false;  // an item of the database list is chosen
    std::string database_text;       // the database box's text
};
enum class TImportFocus { None, List, Server, Database };
struct TImportCheck {
    std::string message;  // empty: the import may run
    TImportFocus focus = TImportFocus::None;
};
// The checks of "Import" on the ticked records, in their order.
TImportCheck check_import(const std::vector<const TBackupInfo*>& ticked, const TImportTarget& target);

// Inserts the record's row (job -1, "import", isok 1), or updates the row that
// already names the same file, so a file is never in the catalogue twice. The
// row's id, or 0 when the statement failed (the catalogue module has said why).
int import_backup(const TBackupInfo& info, const TImportTarget& target);

// The databases of the target server, read off the GUI thread.
struct TDatabaseListing {
    bool connected = false;
    std::vector<std::string> names;
    std::string message;  // the failure to show; empty when listed
};
TDatabaseListing read_database_list(MYSQL_CONNECT_PARAM param);
