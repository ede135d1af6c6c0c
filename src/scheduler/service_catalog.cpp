/*
 * Implements the scheduler's catalogue connection over one SQLite connection. Connect opens the
 * file through open_catalog_file, passing whether it has been opened before. QuerySchedules reads
 * every job with use_schedule = 1, QueryJob reads one job whatever its flag, and UpdateNextRunTime
 * writes a job's nextruntime. Each call first clears busy_ and sets it again only from its own
 * failure, so Busy describes the latest call alone. Vanished depends on opened_before_, which is
 * set by the first successful open.
 */
#include "scheduler/service_catalog.h"

#include "catalog/catalog_schema.h"
#include "platform/data_folder.h"

ServiceCatalog::ServiceCatalog(std::string path) : path_(std::move(path)) { conn_.SetBusyLimit(kBusyWait); }

bool ServiceCatalog::Connect(std::string& error)
{
    // Cleared before the early return, so an already-open connection never reports a stale busy
    // flag.
    busy_ = false;
    if (conn_.Connected()) return true;
    CatalogOpenError failure;
    if (open_catalog_file(conn_, path_, failure, opened_before_)) {
        opened_before_ = true;
        return true;
    }
    busy_ = failure.busy;
    // A failure at the connect stage gets the fixed code-002 text; failures at later stages use
    // the failure's own text.
    if (failure.stage == CatalogOpenStage::Connect)
        error = "Failed to connect to catalog (error code = 002) , error=" + failure.message;
    else
        error = failure.text();
    return false;
}

bool ServiceCatalog::QuerySchedules(std::vector<ScheduleRow>& rows, std::string& error)
{
    rows.clear();
    busy_ = false;
    try {
        const auto query = conn_.Query(
            "select id , jobname , schedule , lastruntime from tbljob where use_schedule = 1");
        // Rows follow the query's order; each field is read by its column position in the select
        // list.
        for (query->First(); !query->Eof(); query->Next()) {
            ScheduleRow row;
            row.id = query->Field(0).AsInteger();
            row.jobname = query->Field(1).AsString();
            row.schedule = query->Field(2).AsString();
            row.lastruntime = query->Field(3).AsDateTime();
            rows.push_back(std::move(row));
        }
        return true;
    } catch (const TSqliteError& e) {
        error = e.what();
        busy_ = e.busy();
        // Cleared again so that a caller never works from a partial list after a mid-read failure.
        rows.clear();
        return false;
    }
}

bool ServiceCatalog::QueryJob(int32_t jobid, ScheduleRow& row, bool& found, std::string& error)
{
    found = false;
    busy_ = false;
    try {
        const auto query = conn_.Query(
            "select id , jobname , schedule , lastruntime , use_schedule from tbljob where id = ?", {jobid});
        query->First();
        // A missing job still counts as success: the return is true, found stays false, and row is
        // left untouched.
        if (query->Eof()) return true;
        row.id = query->Field(0).AsInteger();
        row.jobname = query->Field(1).AsString();
        row.schedule = query->Field(2).AsString();
        row.lastruntime = query->Field(3).AsDateTime();
        // Any value other than exactly 1, such as 2 or 0, reads as unscheduled.
        row.use_schedule = query->Field(4).AsInteger() == 1;
        found = true;
        return true;
    } catch (const TSqliteError& e) {
        error = e.what();
        busy_ = e.busy();
        return false;
    }
}

// Always false until a successful open; after one, a missing file or a zero-length file both count
// as gone.
bool ServiceCatalog::Vanished() const { return opened_before_ && (!path_exists(path_) || get_file_size(path_) == 0); }

bool ServiceCatalog::UpdateNextRunTime(int32_t jobid, const std::string& text, std::string& error)
{
    busy_ = false;
    try {
        conn_.Execute("update tbljob set nextruntime=? where id=?", {text, jobid});
        return true;
    } catch (const TSqliteError& e) {
        error = e.what();
        busy_ = e.busy();
        return false;
    }
}
