/*
 * Moves a job's schedule between catalogue rows and TJobSchedule. load_job_schedule reads the two
 * stored columns. check_job_schedule reports the panel's error only for a schedule that is in use.
 * add_job_schedule_columns writes both columns plus a next run time worked out from them.
 */
#include "manager/base/job_schedule.h"

#include "catalog/sqlmaker.h"
#include "manager/base/tdm.h"
#include "schedule/schefunction.h"

void load_job_schedule(const TSqliteQuery& row, TJobSchedule& schedule)
{
    // Only a stored 1 counts as scheduled; any other value, 0 included, reads as not scheduled.
    schedule.use_schedule = Tdm::field_as_int(row, "use_schedule") == 1;
    schedule.schedule = Tdm::field_as_string(row, "schedule");
}

std::optional<std::string> check_job_schedule(const TJobSchedule& schedule)
{
    if (schedule.use_schedule && schedule.schedule_error) return schedule.schedule_error;
    return std::nullopt;
}

void add_job_schedule_columns(const TJobSchedule& schedule, TDateTime now, TSqlMaker& maker)
{
    maker.AddValue("use_schedule", schedule.use_schedule);
    maker.AddValue("schedule", schedule.schedule);
    maker.AddValue("nextruntime", schedule_nextruntime_text(schedule.use_schedule, schedule.schedule, now));
}
