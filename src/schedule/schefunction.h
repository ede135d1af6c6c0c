#pragma once
// The schedule model shared by the manager's editors and the scheduler service:
// the schedule XML, its parsed item and the next-run computation.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/datetime.h"

// Schedule type codes as stored in the schedule XML.
enum ScheduleType : int32_t {
    kScheduleOnce = 0,
    kScheduleDaily = 1,
    kScheduleWeekly = 2,
    kScheduleStartupDelay = 3,
    kScheduleMonthly = 4,
};

// A job timer as the service arms it; the host that creates it decides what
// firing does. Destroying it disarms it.
class ScheduleTimer {
public:
    virtual ~ScheduleTimer() = default;
    virtual void start(int64_t interval_ms) = 0;
    virtual void stop() = 0;
    virtual bool active() const = 0;
    virtual int64_t interval() const = 0;
};

struct SCHE_ITEM {
    SCHE_ITEM();

    int32_t jobid = 0;
    int32_t type = kScheduleDaily;
    TDateTime date;
    TDateTime time;
    // The agent's argument vector; command_line is its text form for the trace only.
    std::vector<std::string> command;
    std::string command_line;
    bool repeat = false;
    int32_t every = 10;
    int32_t every_unit = 0;  // 0 minutes, 1 hours
    int32_t delay = 1;
    int32_t delay_unit = 0;  // 0 minutes, 1 hours
    TDateTime until;
    TDateTime next_run = 0;
    std::string weekdays;
    std::string months;
    std::string monthdays;
    int32_t enabled = 1;
    std::string jobname;
    std::unique_ptr<ScheduleTimer> timer;  // none until a service gives it one
};

// Full path of the running program; empty when it cannot be read.
std::string get_running_module_path();
// Folder of the running program with a final "/"; empty when unknown.
std::string get_running_module_folder();

// Whole seconds from b to a: positive when a is later, 0 under one second apart.
int64_t signed_seconds_between(TDateTime a, TDateTime b);
bool is_last_day_of_month(TDateTime d);
bool step_repeat(TDateTime& t, const SCHE_ITEM& item);
bool next_schedule_day(TDateTime& t, const SCHE_ITEM& item);
// Always true; a result not at least one second after `now` means "no next run".
bool calc_next_run_time(const SCHE_ITEM& item, TDateTime base, TDateTime now, TDateTime& next);

// Reads "y-m-d" or "y/m/d" (anything after the three numbers is ignored).
// Throws std::runtime_error when the numbers form no date.
bool parse_date(const std::string& text, TDateTime& date);
// The date-time parse of the schedule texts: "h:mm[:ss[.zzz]]", a date as above, or
// a date, a blank and such a time; the whole text must match.
bool parse_date_time(const std::string& text, TDateTime& value);

// On failure no item is handed over and, unless the text was empty, error says why.
bool PraseSchedule(int32_t jobid, const std::string& schedule, std::unique_ptr<SCHE_ITEM>& item, std::string& error);

// The next run for the editors (base 0); 0 when the text does not parse or the job is paused.
TDateTime get_next_run_time(const std::string& schedule, bool& paused, TDateTime now);
TDateTime get_next_run_time(const std::string& schedule, bool& paused);

// What `nextruntime` holds for a paused schedule.
inline constexpr const char* kNextRunPausedText = "Paused";
// The one text form of `nextruntime`, whatever the locale.
std::string next_run_time_text(TDateTime value);
// What a job editor stores in `nextruntime` for its schedule.
std::string schedule_nextruntime_text(bool use_schedule, const std::string& schedule, TDateTime now);
std::string schedule_nextruntime_text(bool use_schedule, const std::string& schedule);
