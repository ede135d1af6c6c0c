#pragma once
// The job list pages (backup, restore, synchronisation) without their windows:
// the rows of one job type with their column texts, the three-click sort, the
// newest report of a job and the agent's argument vector for Run Now.
#include "manager/base/job_reports.h"

#include "catalog/records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TSqliteQuery;

// What a column shows of a tbljob row.
enum class TJobField {
    Id,               // the id in decimal
    JobName,          // jobname
    Server,           // servername
    Database,         // the selection's summary (job_database_text)
    StoredDatabases,  // databases as stored (the restore page)
    BackupPath,       // backuppath
    LastRunTime,      // lastruntime
    NextRunTime,      // nextruntime: a time, "Paused" or empty
    Status,           // job_state_text of lastrunstate
};

struct TJobColumn {
    const char* caption;
    int width;  // pixels; 0 leaves the list's default
    TJobField field;
};

// The backup page's columns, in their order.
extern const std::vector<TJobColumn> kBackupJobColumns;
// The restore page's: no server or backup path; the selection's display text as stored.
extern const std::vector<TJobColumn> kRestoreJobColumns;
// The synchronisation page's: no server or backup path, a wider database column.
extern const std::vector<TJobColumn> kSyncJobColumns;

// The "Database" column of backup and synchronisation jobs: the filter lines when
// the job selects by filter, else its selection, trimmed, lines joined by ",";
// "Exclude : " before it for an exclude job, whose empty tree selection reads "None".
std::string job_database_text(int32_t isexclude, int32_t usefilter, const std::string& filters,
                              const std::string& databases);

// One column's text of the query's current row.
std::string job_column_text(const TSqliteQuery& row, TJobField field);

struct TJobListRow {
    int32_t id = 0;
    std::vector<std::string> texts;  // by column, the ID column included
};

// The jobs of one type, newest id first, through the manager's catalogue module.
// False (the module has shown why) when the query failed.
bool load_job_rows(TJobType jobtype, const std::vector<TJobColumn>& columns, std::vector<TJobListRow>& rows);

// Nothing when deleted; otherwise the message to show.
std::optional<std::string> delete_job(int32_t id);

// A column click cycles the direction 1, -1, 0 whatever column was clicked;
// direction 0 orders by ascending id.
class TJobListSort {
public:
    void ColumnClick(int column);
    int Direction() const { return direction_; }
    int Column() const { return column_; }
    // Negative, 0 or positive as a sorts before, with or after b. The ID column
    // compares numbers, every other column its text without regard to case.
    int Compare(const TJobListRow& a, const TJobListRow& b) const;
    // Rows that compare equal keep their order.
    void Sort(std::vector<TJobListRow>& rows) const;

private:
    int direction_ = 0;
    int column_ = -1;
};

// The file name of the job's newest report; an empty text when it has none, and
// nothing when the query failed (the catalogue module has shown why).
std::optional<std::string> newest_report_file(int32_t jobid);

// The file's lines; none when it cannot be read.
std::vector<std::string> read_report_lines(const std::string& path);

// The agent started by Run Now: the agent beside the manager, the job and "show".
std::vector<std::string> run_now_command(const std::string& program_folder, int32_t jobid);
