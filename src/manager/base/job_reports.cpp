/*
 * Lists tbljobreport rows, newest first, and deletes reports: either one row with its log file, or
 * every row with every .log file in the reports folder. Files are removed before rows, and the
 * result of a file removal does not affect the row delete.
 */
#include "manager/base/job_reports.h"

#include "manager/base/tdm.h"
#include "platform/file_names.h"

#include <memory>

namespace {

bool has_log_extension(const std::string& name)
{
    const size_t dot = name.rfind('.');
    // Compares the suffix after the last dot, with case: "a.log" matches, while "a.LOG" and
    // "a.log.1" do not.
    return dot != std::string::npos && name.compare(dot, std::string::npos, ".log") == 0;
}

}  // namespace

std::optional<std::vector<TJobReportRow>> load_job_reports(std::optional<TJobType> jobtype)
{
    std::unique_ptr<TSqliteQuery> q =
        !jobtype ? dm->open_query("select * from tbljobreport order by creation_time desc")
                 : dm->open_query("select * from tbljobreport where jobtype=? order by creation_time desc",
                                  {job_type_code(*jobtype)});
    if (!q) return std::nullopt;
    std::vector<TJobReportRow> rows;
    for (; !q->Eof(); q->Next()) {
        TJobReportRow row;
        row.id = Tdm::field_as_int(*q, "id");
        row.creation_time = Tdm::field_as_string(*q, "creation_time");
        row.jobname = Tdm::field_as_string(*q, "jobname");
        row.jobstate = Tdm::field_as_int(*q, "jobstate");
        row.jobtype = job_type_from_code(Tdm::field_as_int(*q, "jobtype"));
        row.filename = Tdm::field_as_string(*q, "filename");
        rows.push_back(std::move(row));
    }
    return rows;
}

bool delete_job_report(int id, const std::string& filename)
{
    const std::string path = report_file_path(filename);
    // An empty path or a folder is skipped; the row is deleted either way, and only the result of
    // the row delete is returned.
    if (!path.empty() && !is_folder_name(path)) remove_name(path);
    return dm->exec_sql("delete from tbljobreport where id=?", {id});
}

TClearReports clear_job_reports()
{
    const std::string folder = reports_folder();
    const std::optional<std::vector<std::string>> names = folder_names(folder);
    // When the folder cannot be listed, nothing is deleted, rows included.
    if (!names) return TClearReports::NoFolder;
    for (const std::string& name : *names) {
        if (!has_log_extension(name)) continue;
        const std::string path = folder + name;
        if (!is_folder_name(path)) remove_name(path);
    }
    // RowsKept means the files may already be gone while their rows remain.
    return dm->exec_sql("delete from tbljobreport") ? TClearReports::Cleared : TClearReports::RowsKept;
}
