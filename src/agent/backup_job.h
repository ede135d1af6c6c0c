#pragma once
// The backup engine: prepares a job of type 0 (server, dump command, folder and
// write test, privileges, selection), builds one item per database or table, moves
// every item through the writer of the job's output form, and purges old backups
// and reports only when every item succeeded.
#include <string>

class TtblJob;
class TJobContext;
class TMadeFolders;

// The job status (0 succeeded, 1 partly, 2 failed, 3 cancelled), also kept in the job.
int run_backup_job(TtblJob& job, TJobContext* context);

// The job's backup folder with every missing level, and the test that a file can be
// written into it and deleted; both write their own lines. The synchronisation
// engine prepares its kept copies' folder with them too.
// False with an error line for a folder that is not a full path: under the service
// the agent's working folder is "/", and a relative one would land anywhere.
bool check_full_backup_path(const std::string& folder, TJobContext* context);
bool create_backup_path(const std::string& folder, TJobContext* context);
bool test_backup_path(const std::string& folder, TJobContext* context);

// Creates the folder of a backup file when it is missing, and tells `made` what it
// made, so that the run can take it back.
bool ensure_backup_folder(const std::string& file_path, TJobContext* context, TMadeFolders& made);
