#pragma once
// The agent's catalogue module. The agent opens catalog.dat for each unit of
// work inside the cross-process lock "halvora_agent" and closes it right after:
//   lock_and_open_catalog(); open_query / exec_sql ...; close_and_unlock_catalog();
// Statements carry outside values as bound "?" parameters, never pasted in.
// The free functions below are the agent's; other programs keep their own
// catalogue functions as methods of their module object, so both link together.
#include "platform/sqlite_db.h"

#include <functional>
#include <memory>
#include <string>

class COptex;
class TStopEvent;

class Tfdm {
public:
    // Creates the lock, then moves an old catalog.dat from beside the program.
    Tfdm();
    ~Tfdm();
    Tfdm(const Tfdm&) = delete;
    Tfdm& operator=(const Tfdm&) = delete;

    // Opens (creating and upgrading when needed). Nested opens on one thread
    // share the connection; the last close disconnects.
    bool OpenCatalog();
    void CloseCatalog();
    // The run the module serves from now on, by its stop (null: none). The stop ends
    // every wait of the module's catalogue work (the lock, another program's hold),
    // and a catalogue the run has opened is never made anew under it once it was
    // emptied or removed: the run's records would go to a catalogue without its jobs.
    void AttachRun(const TStopEvent* stop);
    const TStopEvent* stop() const { return stop_; }

    // A failure sets the last catalogue error, reports it to the error sink
    // and returns null / false. An empty statement fails without a message.
    std::unique_ptr<TSqliteQuery> open_query(const std::string& sql, const SqlValues& values = {});
    bool exec_sql(const std::string& sql, const SqlValues& values = {});

    TSqliteConnection conn;

private:
    int open_count_ = 0;
    const TStopEvent* stop_ = nullptr;
    bool opened_in_run_ = false;
};

extern Tfdm* fdm;
extern COptex* g_catalog_lock;

// On true the caller holds the lock and an open catalogue. False when the lock
// is missing or unusable (never runs unlocked), the module's stop ended the wait
// for it, or the open failed; the lock is then not held.
bool lock_and_open_catalog();
// As lock_and_open_catalog, but an open that met another program's write lock past
// the busy wait is tried again, without the lock held in between, until it opens,
// fails otherwise or `stop` is set. For what must not be lost to a long lock, such
// as the record of a run.
bool lock_and_open_catalog_waiting(const TStopEvent* stop);
void close_and_unlock_catalog();
// One unit of catalogue work that waits out another program's hold as
// lock_and_open_catalog_waiting does, also when the hold comes between the open and
// a statement of `work`: `work` runs again until it returns true, fails otherwise or
// `stop` is set. The last catalogue error then tells why.
bool run_catalog_unit_waiting(const std::function<bool()>& work, const TStopEvent* stop);
// A change of the open catalogue that is kept only when Commit is reached. Its start
// takes the write lock (waiting as any statement does), so a step outside the
// catalogue that must go with the change can be taken before the change is kept,
// and no other program's hold can come in between.
class TCatalogChange {
public:
    TCatalogChange();
    // Undoes the change unless it was committed.
    ~TCatalogChange();
    TCatalogChange(const TCatalogChange&) = delete;
    TCatalogChange& operator=(const TCatalogChange&) = delete;
    // False when the write lock could not be taken; the last catalogue error says why.
    bool begun() const { return begun_; }
    // False when the change could not be kept (it is then undone); the last
    // catalogue error says why.
    bool Commit();

private:
    bool begun_ = false;
    bool committed_ = false;
};

// Through the global module; null / false when there is none.
std::unique_ptr<TSqliteQuery> open_query(const std::string& sql, const SqlValues& values = {});
bool exec_sql(const std::string& sql, const SqlValues& values = {});
std::string last_catalog_error();
// True when the last open or statement failed on another program's write lock.
bool last_catalog_busy();
