#pragma once
// What the backup, restore and synchronisation job editors share without their
// windows: which row they edit, the duplicate-name check and the save of the
// job's statement followed by the schedule notice.
#include <cstdint>
#include <optional>
#include <string>

#include "manager/base/manager_texts.h"

class TSqlMaker;

// The editor's mode: id 0 is a new job; an id with copy false is an edit (an
// UPDATE of that row); with copy true the row was loaded and a new one is made.
struct TJobIdentity {
    int32_t id = 0;
    bool copy = false;
    std::string loaded_name;  // the name as loaded; empty for a new job

    bool Updates() const { return id != 0 && !copy; }
};

// How loading a job's row went. Failed: the query failed (the catalogue module
// has shown why); Missing: the row is gone. Both leave the form as it was.
enum class TJobLoad { Failed, Missing, Loaded };

// Whether another job of any type has the (trimmed) name; names compare without
// case, as the catalogue compares them. An edited job that keeps its loaded name
// is not checked, and never counts against itself. A failed query counts as free
// (the catalogue module has shown why).
bool job_name_taken(const std::string& name, const TJobIdentity& identity);

// Saves the columns of `maker` (every value bound) as a new row, or as an update
// of the identity's row; after a success the catalogue is closed, the schedule
// notice written and the catalogue reopened. Nothing when saved, else the
// message to show: the failed statement (with its "?" marks, so the job's key is
// not shown), or that the edited job is gone.
std::optional<std::string> save_job(TSqlMaker& maker, const TJobIdentity& identity);
