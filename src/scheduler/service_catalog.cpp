#include "scheduler/service_catalog.h"

#include <sqlite3.h>

namespace {

constexpr int kBusyTimeoutMs = 10000;

class Statement {
public:
    Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    bool ok() const { return rc_ == SQLITE_OK; }
    sqlite3_stmt* get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_ = SQLITE_ERROR;
};

std::string columnText(sqlite3_stmt* stmt, int column)
{
    const unsigned char* text = sqlite3_column_text(stmt, column);
    return text ? reinterpret_cast<const char*>(text) : "";
}

}  // namespace

ServiceCatalog::ServiceCatalog(std::string path) : path_(std::move(path)) {}

ServiceCatalog::~ServiceCatalog() { Disconnect(); }

bool ServiceCatalog::Connect(std::string& error)
{
    if (db_) return true;
    // Never creates the file: a catalogue that is not there is a failure to report.
    const int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        error = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    char* message = nullptr;
    if (sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, &message) != SQLITE_OK) {
        error = message ? message : "cannot open the catalogue";
        sqlite3_free(message);
        Disconnect();
        return false;
    }
    return true;
}

void ServiceCatalog::Disconnect()
{
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool ServiceCatalog::QuerySchedules(std::vector<ScheduleRow>& rows, std::string& error)
{
    rows.clear();
    if (!db_) {
        error = "not connected";
        return false;
    }
    Statement stmt(db_, "select id , jobname , schedule from tbljob where use_schedule = 1");
    if (!stmt.ok()) {
        error = sqlite3_errmsg(db_);
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        ScheduleRow row;
        row.id = sqlite3_column_int(stmt.get(), 0);
        row.jobname = columnText(stmt.get(), 1);
        row.schedule = columnText(stmt.get(), 2);
        rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) {
        error = sqlite3_errmsg(db_);
        rows.clear();
        return false;
    }
    return true;
}

bool ServiceCatalog::UpdateNextRunTime(int32_t jobid, const std::string& text, std::string& error)
{
    if (!db_) {
        error = "not connected";
        return false;
    }
    Statement stmt(db_, "update tbljob set nextruntime=? where id=?");
    if (!stmt.ok()) {
        error = sqlite3_errmsg(db_);
        return false;
    }
    sqlite3_bind_text(stmt.get(), 1, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(stmt.get(), 2, jobid);
    if (sqlite3_step(stmt.get()) != SQLITE_DONE) {
        error = sqlite3_errmsg(db_);
        return false;
    }
    return true;
}
