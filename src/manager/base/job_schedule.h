#pragma once
// The "Schedule" section of the job editors without its window: whether the job
// runs on a schedule, the schedule panel's XML and its check, and the columns it
// writes with the next run that the service would plan. Every job editor has it.
#include <optional>
#include <string>

#include "platform/datetime.h"

class TSqlMaker;
class TSqliteQuery;

struct TJobSchedule {
    bool use_schedule = false;
    std::string schedule;                       // the schedule panel's XML
    std::optional<std::string> schedule_error;  // the panel's check, when it fails
};

void load_job_schedule(const TSqliteQuery& row, TJobSchedule& schedule);
// The panel's message, only when the schedule is used.
std::optional<std::string> check_job_schedule(const TJobSchedule& schedule);
// `use_schedule`, `schedule` (also when it is not used) and `nextruntime`, what
// the service would plan for the schedule at `now`.
void add_job_schedule_columns(const TJobSchedule& schedule, TDateTime now, TSqlMaker& maker);
