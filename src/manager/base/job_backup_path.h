#pragma once
// The backup folder and the output form of the backup and synchronisation
// editors without their window, and the folder's check. add_dump_job_columns
// writes its two columns (`backuppath` as typed, `backup_format` as the form's
// code).
#include <cstdint>
#include <optional>
#include <string>

#include "catalog/records.h"

class TSqliteQuery;

struct TJobBackupPath {
    std::string backuppath;  // as typed
    TBackupFormat backup_format = TBackupFormat::SevenZip;
};

// The form the editors show, and save, for a stored one: the backup set is
// offered no more and reads as 7-Zip.
TBackupFormat offered_backup_format(TBackupFormat stored);

// A code of no form reads as 7-Zip too (offered_backup_format).
void load_job_backup_path(const TSqliteQuery& row, TJobBackupPath& path);
// "Please specify backup path." for a folder of blanks only; a folder as typed
// that does not start with "/" is refused too.
std::optional<std::string> check_job_backup_path(const TJobBackupPath& path);
