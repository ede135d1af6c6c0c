/*
 * Converts job types and backup formats to and from their stored integer codes and texts. It also
 * builds the one-line-per-item text of a job's restore and sync items.
 */
#include "catalog/records.h"

#include "mysqlclient/mysql_client.h"
#include "platform/text_utils.h"
#include <stdexcept>

std::string job_type_text(TJobType type)
{
    switch (type) {
    case TJobType::Backup: return "Backup";
    case TJobType::Restore: return "Restore";
    case TJobType::Sync: return "Database Synchronization";
    }
    // Reached only for a value outside the three named types, such as one made by
    // job_type_from_code from a code that names none.
    return "Backup";
}

int32_t job_type_code(TJobType type) { return static_cast<int32_t>(type); }

TJobType job_type_from_code(int32_t code) { return static_cast<TJobType>(code); }

int32_t backup_format_code(TBackupFormat format) { return static_cast<int32_t>(format); }

TBackupFormat backup_format_from_code(int32_t code)
{
    // A code beyond the type's byte would wrap onto a form: 260 is not zip.
    if (code < 0 || code > UINT8_MAX) return TBackupFormat::SevenZip;
    const auto format = static_cast<TBackupFormat>(code);
    // A code that is_backup_format does not accept also falls back to SevenZip, so the result is
    // always an accepted format or SevenZip.
    return is_backup_format(format) ? format : TBackupFormat::SevenZip;
}

void unknown_backup_format(TBackupFormat format)
{
    throw std::logic_error("unknown output form " + std::to_string(backup_format_code(format)));
}

TtblJob::~TtblJob() { close_mysql(mysql); }

namespace {

std::string item_line(const std::string& server, const std::string& db, const std::string& target_server,
                      const std::string& target_db, const std::string& table, int32_t level)
{
    // Example: server "Srv1" and db "Shop" with target "srv1"."shop" differ only in case, so the
    // line is "Srv1.Shop\r\n"; a table-level item adds " [table]" before the line break.
    const bool same = same_text_nocase(server, target_server) && same_text_nocase(db, target_db);
    std::string line = server + "." + db;
    if (!same) line += "=>" + target_server + "." + target_db;
    if (level == LEVEL_TABLE) line += " [" + table + "]";
    return line + "\r\n";
}

}  // namespace

std::string restore_items_text(const TtblJob& job)
{
    std::string text;
    for (const auto& item : job.restore_items)
        text += item_line(item->servername, item->dbname, item->target_server, item->target_dbname, item->tablename,
                          item->backuplevel);
    return text;
}

std::string sync_items_text(const TtblJob& job)
{
    std::string text;
    for (const auto& item : job.sync_items)
        text += item_line(item->source_server, item->dbname, item->target_server, item->target_dbname, item->tablename,
                          item->level);
    return text;
}
