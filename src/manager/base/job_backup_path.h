#pragma once
// The backup folder and the output form of the backup and synchronisation
// editors without their window, and the folder's check. The two columns stand
// apart in the backup editor's statement, so each editor writes them in its own
// place (`backuppath` as typed, `backup_format` as the code).
#include <cstdint>
#include <optional>
#include <string>

class TSqliteQuery;

struct TJobBackupPath {
    std::string backuppath;      // as typed
    int32_t backup_format = 3;   // 1 SQL, 2 gzip, 3 7-Zip, 4 zip
};

// The backup set (0) is offered no more, and no other code is known: such a job
// shows, and is saved, as 7-Zip.
void load_job_backup_path(const TSqliteQuery& row, TJobBackupPath& path);
// "Please specify backup path." for a folder of blanks only.
std::optional<std::string> check_job_backup_path(const TJobBackupPath& path);
