/*
 * Maps a stored output form to the one the editors offer, loads a job's folder and form from its
 * row, and checks the typed folder.
 */
#include "manager/base/job_backup_path.h"

#include "manager/base/manager_texts.h"
#include "manager/base/tdm.h"
#include "platform/text_utils.h"

TBackupFormat offered_backup_format(TBackupFormat stored)
{
    return stored == TBackupFormat::Set ? TBackupFormat::SevenZip : stored;
}

void load_job_backup_path(const TSqliteQuery& row, TJobBackupPath& path)
{
    path.backuppath = Tdm::field_as_string(row, "backuppath");
    path.backup_format = offered_backup_format(backup_format_from_code(Tdm::field_as_int(row, "backup_format")));
}

std::optional<std::string> check_job_backup_path(const TJobBackupPath& path)
{
    // The blank test uses the trimmed text, but the slash test reads the text as typed, so "
    // /data" is refused as not a full path.
    if (trim_text(path.backuppath).empty()) return mtext::kSpecifyBackupPath;
    if (path.backuppath.front() != '/') return mtext::kFullBackupPath;
    return std::nullopt;
}
