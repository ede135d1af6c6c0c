/*
 * Holds the global catalogue module, a cross-process lock, and the last failure text and busy flag
 * that callers read after a false result. A unit of work takes the lock, opens through the
 * module's counted open, runs statements, then closes and leaves the lock. The waiting variants
 * repeat that cycle while the failure was another program's write lock. Each failure goes through
 * fail, which stores the text under a mutex and hands it to the error sink.
 */
#include "catalog/fdm.h"

#include "backupset/optex.h"
#include "backupset/trace_log.h"
#include "catalog/catalog_error_sink.h"
#include "catalog/catalog_location.h"
#include "catalog/catalog_schema.h"
#include "catalog/catalog_statement.h"

#include <atomic>
#include <mutex>

#include "platform/stop_event.h"

Tfdm* fdm = nullptr;
COptex* g_catalog_lock = nullptr;

namespace {

std::mutex g_error_mutex;
std::string g_last_error;
std::atomic<bool> g_busy{false};

void set_last_error(const std::string& text)
{
    std::lock_guard<std::mutex> lock(g_error_mutex);
    g_last_error = text;
}

void fail(const std::string& text)
{
    set_last_error(text);
    report_catalog_error(text);
}

}  // namespace

std::string last_catalog_error()
{
    std::lock_guard<std::mutex> lock(g_error_mutex);
    return g_last_error;
}

bool last_catalog_busy() { return g_busy; }

Tfdm::Tfdm()
{
    // Made only when none exists; the destructor deletes it and resets the pointer, so a later
    // module makes a fresh one.
    if (!g_catalog_lock) g_catalog_lock = new COptex("halvora_agent", 4000);
    move_old_catalog();
}

Tfdm::~Tfdm()
{
    conn.Close();
    delete g_catalog_lock;
    g_catalog_lock = nullptr;
}

bool Tfdm::OpenCatalog()
{
    // A nested open only counts up: with a count of 2, the first CloseCatalog just drops it to 1
    // and the connection stays up.
    if (open_count_ > 0 && conn.Connected()) {
        ++open_count_;
        return true;
    }
    const std::string path = catalog_path();
    CatalogOpenError error;
    conn.SetStop(stop_);
    // Once this module has opened the catalogue under the attached run, or when
    // catalog_must_exist() is true, a vanished or emptied file is refused rather than made anew.
    const bool opened = open_catalog_file(conn, path, error, opened_in_run_ || catalog_must_exist());
    // Assigned on every open, so a success clears a busy flag left by an earlier failure.
    g_busy = !opened && error.busy;
    if (!opened) {
        if (error.stage == CatalogOpenStage::Create) {
            TRACE_LOG("Failed to create database, error = %s", error.message.c_str());
            TRACE_LOG("Database name = %s", path.c_str());
        }
        fail(error.text());
        return false;
    }
    open_count_ = 1;
    opened_in_run_ = stop_ != nullptr;
    return true;
}

void Tfdm::AttachRun(const TStopEvent* stop)
{
    stop_ = stop;
    opened_in_run_ = false;
}

void Tfdm::CloseCatalog()
{
    if (open_count_ > 1) {
        --open_count_;
        return;
    }
    open_count_ = 0;
    conn.Close();
}

std::unique_ptr<TSqliteQuery> Tfdm::open_query(const std::string& sql, const SqlValues& values)
{
    set_last_error("");
    return query_catalog(conn, sql, values, fail);
}

bool Tfdm::exec_sql(const std::string& sql, const SqlValues& values)
{
    set_last_error("");
    bool busy = false;
    const bool done = execute_catalog(conn, sql, values, fail, &busy);
    g_busy = busy;
    return done;
}

bool lock_and_open_catalog()
{
    g_busy = false;
    if (!fdm || !g_catalog_lock) return false;
    if (!g_catalog_lock->IsValid()) {
        fail("Failed to open the catalog lock halvora_agent");
        return false;
    }
    if (!g_catalog_lock->Enter(fdm->stop())) {
        // Another agent held it until the stop.
        g_busy = true;
        fail("Stopped while waiting for the catalog lock halvora_agent");
        return false;
    }
    if (!fdm->OpenCatalog()) {
        // The lock is released on a failed open, so a false result never leaves it held.
        g_catalog_lock->Leave();
        return false;
    }
    return true;
}

bool lock_and_open_catalog_waiting(const TStopEvent* stop)
{
    bool traced = false;
    while (!lock_and_open_catalog()) {
        // Only a busy failure is tried again; any other failure or a set stop ends the loop.
        if (!last_catalog_busy() || (stop && stop->is_set())) return false;
        if (!traced) TRACE_LOG("The catalog is locked by another program; waiting for it.");
        traced = true;
        // SQLite has waited already; this only keeps a lock that fails at once
        // from being asked in a tight loop.
        wait_fd(-1, kFdReadable, 1000, stop);
    }
    return true;
}

bool run_catalog_unit_waiting(const std::function<bool()>& work, const TStopEvent* stop)
{
    for (;;) {
        if (!lock_and_open_catalog_waiting(stop)) return false;
        bool done = false;
        try {
            done = work();
        } catch (...) {
            // The catalogue is closed and the lock left before the exception travels on.
            close_and_unlock_catalog();
            throw;
        }
        close_and_unlock_catalog();
        // A false result from work is retried only when its failure was a busy one and the stop is
        // not set.
        if (done || !last_catalog_busy() || (stop && stop->is_set())) return done;
    }
}

void close_and_unlock_catalog()
{
    if (fdm) fdm->CloseCatalog();
    if (g_catalog_lock) g_catalog_lock->Leave();
}

std::unique_ptr<TSqliteQuery> open_query(const std::string& sql, const SqlValues& values)
{
    return fdm ? fdm->open_query(sql, values) : nullptr;
}

bool exec_sql(const std::string& sql, const SqlValues& values) { return fdm && fdm->exec_sql(sql, values); }

TCatalogChange::TCatalogChange() : begun_(exec_sql("BEGIN IMMEDIATE")) {}

TCatalogChange::~TCatalogChange()
{
    if (!begun_ || committed_ || !fdm) return;
    try {
        // Run on the connection directly rather than through exec_sql, so a failing rollback
        // neither replaces the last error nor reaches the error sink.
        fdm->conn.Execute("ROLLBACK");
    } catch (const TSqliteError&) {
        // A failed statement or commit may have ended the transaction already.
    }
}

bool TCatalogChange::Commit()
{
    committed_ = begun_ && exec_sql("COMMIT");
    return committed_;
}
