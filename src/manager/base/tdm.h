#pragma once
// The manager's catalogue module. Unlike the agent, the manager opens catalog.dat
// once at start-up and holds it open until exit, never takes the agents' lock and
// shows every failure at once (through the catalogue error sink, which the
// manager points at a message box). A query reads all its rows and finalises
// before it returns, so no read stays open to block an agent.
//
//   auto q = dm->open_query("select * from tbljob where jobname=?", {name});
//   if (q && !q->Eof()) id = Tdm::field_as_int(*q, "id");
//   if (dm->exec_sql("update tbljob set description=? where id=?", {text, id})) ...
//
// Values from outside always travel as bound "?" values, never inside the text.
#include "platform/sqlite_db.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class Tdm {
public:
    // Moves an old catalog.dat from beside the program into the data folder,
    // then opens the catalogue (a failure has been shown; the manager goes on).
    // The first module made becomes the global `dm`.
    Tdm();
    ~Tdm();
    Tdm(const Tdm&) = delete;
    Tdm& operator=(const Tdm&) = delete;

    // Creates and upgrades the file when needed; an open connection is closed
    // first. False after the failure was reported.
    bool OpenCatalog();
    void CloseCatalog();
    bool Connected() const { return conn.Connected(); }

    // Null (and one reported error) when the statement fails; null without a
    // word for an empty text.
    std::unique_ptr<TSqliteQuery> open_query(const std::string& sql, const SqlValues& values = {});
    // False (and one reported error) when the statement fails; false without a
    // word for an empty text.
    bool exec_sql(const std::string& sql, const SqlValues& values = {});
    // Deletes the row `id` of `table`. Nothing when deleted; otherwise `failure`
    // followed by the statement with the id in it, for the user.
    std::optional<std::string> delete_row(const std::string& table, int32_t id, const std::string& failure);
    // Of the last successful exec_sql: rows it changed, and the id an insert made.
    int Changes() const { return conn.Changes(); }
    int64_t LastInsertId() const { return conn.LastInsertId(); }

    // The current row's field; a missing field throws TSqliteError.
    static int field_as_int(const TSqliteQuery& query, const std::string& name);
    // As text, with every 0x01 (the old stand-in for a quote) turned back into "'".
    static std::string field_as_string(const TSqliteQuery& query, const std::string& name);

    void close_catalog() { CloseCatalog(); }
    // Waits reopen_delay_ms, then the whole opening again (upgrade check included).
    bool reopen_catalog();
    // Rewrites <data>/Schedule/schedule.ntf in place with "Schedule changed on:
    // <time>" so the running service's folder watch reloads. False (after a
    // reported error) when the file cannot be written.
    bool notify_schedule_changed();
    // What a job editor does after its INSERT or UPDATE succeeded: close, notify,
    // reopen. The catalogue is reopened even when the notice fails.
    bool job_saved();

    int reopen_delay_ms = 1000;

private:
    TSqliteConnection conn;
};

// The manager's module; null until one exists.
extern Tdm* dm;
