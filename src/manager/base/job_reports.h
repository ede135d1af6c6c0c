#pragma once
// The job runs the agents recorded in tbljobreport and their report files in the
// folder Reports of the data folder: listing, deleting one, clearing all.
#include <optional>
#include <string>
#include <vector>

struct TJobReportRow {
    int id = 0;
    std::string creation_time;
    std::string jobname;
    int jobstate = 0;
    int jobtype = 0;
    std::string filename;
};

// Every job type at once.
inline constexpr int kAllJobTypes = -1;

// The rows of one job type (or all), newest first. Nothing when the query failed
// (the catalogue module has shown why).
std::optional<std::vector<TJobReportRow>> load_job_reports(int jobtype);

// <data folder>/Reports/ (as the agents make it; not created here).
std::string reports_folder();
// The report file a catalogue row names. Only the name's last part counts, so a
// row can never point outside the report folder; empty for a name without one
// ("", ".", "..", a name ending in a slash).
std::string report_file_path(const std::string& filename);

// Deletes the report file when it exists, then the row. False when the row could
// not be deleted (the catalogue module has shown why).
bool delete_job_report(int id, const std::string& filename);

enum class TClearReports {
    NoFolder,   // the report folder cannot be listed: nothing was touched
    RowsKept,   // the ".log" files are gone, the rows could not be deleted
    Cleared,
};
// Deletes every plain file of the report folder whose extension is exactly
// ".log" (other files stay), then every row.
TClearReports clear_job_reports();
