#pragma once
// The job runs the agents recorded in tbljobreport and their report files in the
// folder Reports of the data folder: listing, deleting one, clearing all.
#include <optional>
#include <string>
#include <vector>

#include "catalog/records.h"
#include "platform/report_files.h"

struct TJobReportRow {
    int id = 0;
    std::string creation_time;
    std::string jobname;
    int jobstate = 0;
    TJobType jobtype = TJobType::Backup;
    std::string filename;
};

// The rows of one job type (or, for nothing, of all), newest first. Nothing when
// the query failed (the catalogue module has shown why).
std::optional<std::vector<TJobReportRow>> load_job_reports(std::optional<TJobType> jobtype);

// Deletes the report file when it exists, then the row. False when the row could
// not be deleted (the catalogue module has shown why).
bool delete_job_report(int id, const std::string& filename);

enum class TClearReports {
    NoFolder,  // the report folder cannot be listed: nothing was touched
    RowsKept,  // the ".log" files are gone, the rows could not be deleted
    Cleared,
};
// Deletes every plain file of the report folder whose extension is exactly
// ".log" (other files stay), then every row.
TClearReports clear_job_reports();
