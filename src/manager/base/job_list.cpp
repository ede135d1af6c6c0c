/*
 * Builds the data of the job list pages: the column table of each job type, each column's text
 * from a tbljob row, row loading that reads only the needed columns, a three-state sort, the
 * newest report of a job and the Run Now command. load_job_rows builds its select list from the
 * column table. It then fills each row's texts through job_column_text in column order, so texts
 * and captions match by index. TJobListSort keeps its direction and column between clicks, and
 * Compare reads texts by that same index.
 */
#include "manager/base/job_list.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "manager/base/manager_helpers.h"
#include "manager/base/manager_texts.h"
#include "manager/base/tdm.h"
#include "platform/agent_command.h"
#include "platform/data_folder.h"
#include "platform/text_utils.h"

const std::vector<TJobColumn> kBackupJobColumns = {
    {mtext::kJobColumnId, 0, TJobField::Id},
    {mtext::kJobColumnName, 150, TJobField::JobName},
    {mtext::kJobColumnServer, 150, TJobField::Server},
    {mtext::kJobColumnDatabase, 150, TJobField::Database},
    {mtext::kJobColumnBackupPath, 200, TJobField::BackupPath},
    {mtext::kJobColumnLastRun, 120, TJobField::LastRunTime},
    {mtext::kJobColumnNextRun, 120, TJobField::NextRunTime},
    {mtext::kJobColumnStatus, 100, TJobField::Status},
};

const std::vector<TJobColumn> kRestoreJobColumns = {
    {mtext::kJobColumnId, 0, TJobField::Id},
    {mtext::kJobColumnName, 150, TJobField::JobName},
    {mtext::kJobColumnDatabase, 350, TJobField::StoredDatabases},
    {mtext::kJobColumnLastRun, 120, TJobField::LastRunTime},
    {mtext::kJobColumnNextRun, 120, TJobField::NextRunTime},
    {mtext::kJobColumnStatus, 100, TJobField::Status},
};

const std::vector<TJobColumn> kSyncJobColumns = {
    {mtext::kJobColumnId, 0, TJobField::Id},
    {mtext::kJobColumnName, 150, TJobField::JobName},
    {mtext::kJobColumnDatabase, 350, TJobField::Database},
    {mtext::kJobColumnLastRun, 120, TJobField::LastRunTime},
    {mtext::kJobColumnNextRun, 120, TJobField::NextRunTime},
    {mtext::kJobColumnStatus, 100, TJobField::Status},
};

std::string job_database_text(int32_t isexclude, int32_t usefilter, const std::string& filters,
                              const std::string& databases)
{
    // The filter text is used whenever usefilter is nonzero, even when it is empty; the selection
    // is then ignored.
    std::string text = trim_text(usefilter != 0 ? filters : databases);
    // Each CRLF becomes one comma, and the search resumes after the inserted comma. Example:
    // "a\r\nb\r\nc" gives "a,b,c", while a lone "\n" stays as it is.
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 1))
        text.replace(at, 2, ",");
    if (isexclude == 0) return text;
    // Only an empty tree selection reads as None; an exclude job's empty filter list stays empty
    // after the prefix.
    if (usefilter == 0 && text.empty()) text = mtext::kJobDatabaseNone;
    return mtext::kJobDatabaseExclude + text;
}

std::string job_column_text(const TSqliteQuery& row, TJobField field)
{
    switch (field) {
    case TJobField::Id: return std::to_string(Tdm::field_as_int(row, "id"));
    case TJobField::JobName: return Tdm::field_as_string(row, "jobname");
    case TJobField::Server: return Tdm::field_as_string(row, "servername");
    case TJobField::Database:
        return job_database_text(Tdm::field_as_int(row, "isexclude"), Tdm::field_as_int(row, "usefilter"),
                                 Tdm::field_as_string(row, "filters"), Tdm::field_as_string(row, "databases"));
    case TJobField::StoredDatabases: return Tdm::field_as_string(row, "databases");
    case TJobField::BackupPath: return Tdm::field_as_string(row, "backuppath");
    case TJobField::LastRunTime: return Tdm::field_as_string(row, "lastruntime");
    case TJobField::NextRunTime: return Tdm::field_as_string(row, "nextruntime");
    case TJobField::Status: return job_state_text(Tdm::field_as_int(row, "lastrunstate"));
    }
    // Reached only for a value outside the enum.
    return {};
}

namespace {

// The tbljob columns a field is made of.
std::vector<const char*> field_columns(TJobField field)
{
    switch (field) {
    case TJobField::Id: return {"id"};
    case TJobField::JobName: return {"jobname"};
    case TJobField::Server: return {"servername"};
    case TJobField::Database: return {"isexclude", "usefilter", "filters", "databases"};
    case TJobField::StoredDatabases: return {"databases"};
    case TJobField::BackupPath: return {"backuppath"};
    case TJobField::LastRunTime: return {"lastruntime"};
    case TJobField::NextRunTime: return {"nextruntime"};
    case TJobField::Status: return {"lastrunstate"};
    }
    return {};
}

// Only what the columns show: a job's schedule and restore texts can be long,
// and a list of thousands of jobs should not read them.
std::string selected_columns(const std::vector<TJobColumn>& columns)
{
    // "id" comes first because load_job_rows reads it for every row, even when no column shows it,
    // and repeated names are dropped. Example: the backup columns give "id, jobname, servername,
    // isexclude, usefilter, filters, databases, backuppath, lastruntime, nextruntime,
    // lastrunstate".
    std::vector<std::string> names = {"id"};
    for (const TJobColumn& column : columns)
        for (const char* name : field_columns(column.field))
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

}  // namespace

bool load_job_rows(TJobType jobtype, const std::vector<TJobColumn>& columns, std::vector<TJobListRow>& rows)
{
    rows.clear();
    // Only the job type is bound; the column list is spliced into the statement from
    // field_columns.
    auto q = dm->open_query("select " + selected_columns(columns) + " from tbljob where jobtype=? order by id desc",
                            {job_type_code(jobtype)});
    if (!q) return false;
    rows.reserve(q->RecordCount());
    for (; !q->Eof(); q->Next()) {
        TJobListRow row;
        row.id = Tdm::field_as_int(*q, "id");
        row.texts.reserve(columns.size());
        // There is one text per column, in column order, so the model can index texts by its
        // column number.
        for (const TJobColumn& column : columns) row.texts.push_back(job_column_text(*q, column.field));
        rows.push_back(std::move(row));
    }
    return true;
}

std::optional<std::string> delete_job(int32_t id) { return dm->delete_row("tbljob", id, mtext::kDeleteJobFailed); }

void TJobListSort::ColumnClick(int column)
{
    // Example: from 0 a click gives 1; the next gives 2, which wraps to -1; the next gives 0
    // again.
    if (++direction_ > 1) direction_ = -1;
    column_ = column;
}

int TJobListSort::Compare(const TJobListRow& a, const TJobListRow& b) const
{
    // Direction 0 ignores the clicked column and returns ascending id order.
    if (direction_ == 0) return a.id < b.id ? -1 : (a.id > b.id ? 1 : 0);
    int order = 0;
    // A negative column, or one beyond either row's texts, leaves order at 0, so the stable sort
    // keeps those rows where they stood.
    if (column_ == 0)
        order = a.id < b.id ? -1 : (a.id > b.id ? 1 : 0);
    else if (column_ > 0 && static_cast<size_t>(column_) < a.texts.size() &&
             static_cast<size_t>(column_) < b.texts.size())
        order = compare_text_nocase(a.texts[column_], b.texts[column_]);
    // A direction of -1 reverses the order for a descending sort.
    return order * direction_;
}

void TJobListSort::Sort(std::vector<TJobListRow>& rows) const
{
    std::stable_sort(rows.begin(), rows.end(),
                     [this](const TJobListRow& a, const TJobListRow& b) { return Compare(a, b) < 0; });
}

std::optional<std::string> newest_report_file(int32_t jobid)
{
    // Reports of one second stand in the order they were written.
    auto q = dm->open_query(
        "select filename from tbljobreport where jobid=? order by creation_time desc, id desc limit 1", {jobid});
    if (!q) return std::nullopt;
    // When the query succeeds but finds no report, the result is an empty text, which keeps it
    // apart from a failed query's nothing.
    if (q->Eof()) return std::string();
    return Tdm::field_as_string(*q, "filename");
}

std::vector<std::string> read_report_lines(const std::string& path)
{
    // Binary mode hands the line ends to split_lines exactly as they were written.
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return split_lines(text.str());
}

std::vector<std::string> run_now_command(const std::string& program_folder, int32_t jobid)
{
    return agent_command(program_folder, jobid, true);
}
