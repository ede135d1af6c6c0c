#include "scheduler/scheduler_engine.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <exception>

#include "platform/process_spawn.h"
#include "scheduler/deadline_timer.h"

#define STRACE(text) trace(__LINE__, (text))

namespace {

const std::string kDashes(56, '-');
const TDateTime kOneSecond = 1.0 / 86400;

// Leaves a lock taken with TryEnter at the end of a scope, on every path.
class LockRelease {
public:
    explicit LockRelease(CatalogLock& lock) : lock_(lock) {}
    ~LockRelease() { lock_.Leave(); }
    LockRelease(const LockRelease&) = delete;
    LockRelease& operator=(const LockRelease&) = delete;

private:
    CatalogLock& lock_;
};

std::string startErrorText(int error)
{
    switch (error) {
    case ENOMEM:
    case EAGAIN: return "The system is out of memory or resources.";
    case ENOENT: return "The specified file was not found.";
    case ENOTDIR: return "The specified path was not found.";
    case ENOEXEC: return "The .exe file is invalid (non-Win .exe or error in .exe image).";
    default: return "Unknow error , return code =" + std::to_string(error) + ".";
    }
}

}  // namespace

THalvoraSchedulerEngine::THalvoraSchedulerEngine(SchedulerEngineHost host) : host_(std::move(host)) {}

THalvoraSchedulerEngine::~THalvoraSchedulerEngine()
{
    if (running_) StopEngine();
}

void THalvoraSchedulerEngine::trace(int line, const std::string& text)
{
    if (host_.log) host_.log->Entry(__FILE__, line, text);
}

std::unique_ptr<ScheduleTimer> THalvoraSchedulerEngine::makeTimer(std::function<void()> on_fire)
{
    return std::make_unique<DeadlineTimer>(*host_.clock, *host_.timers, std::move(on_fire));
}

void THalvoraSchedulerEngine::StartEngine()
{
    STRACE("service started.");
    running_ = true;
    start_time_ = host_.clock->Now();
    clock_check_timer_ = makeTimer([this] { OnClockCheck(); });
    refresh_timer_ = makeTimer([this] { OnRefreshTimer(); });
    dir_debounce_timer_ = makeTimer([this] { OnDirDebounce(); });
    watch_restart_timer_ = makeTimer([this] { OnWatchRestart(); });
    catalog_retry_timer_ = makeTimer([this] { OnCatalogRetry(); });
    sweep_timer_ = makeTimer([this] { OnSweep(); });
    refresh_timer_->start(kRefreshMs);
    watch_restart_timer_->start(kWatchRestartMs);
    LoadAllSchedules();
    // Both clocks are read together after the load: a slow first load must not
    // look like a clock change to the first job that falls due.
    MarkTick();
    clock_check_timer_->start(kClockCheckMs);
    StartDirWatch();
}

void THalvoraSchedulerEngine::StopEngine()
{
    StopDirWatch();
    // A last look for the next run times a hold kept out; the stop never waits for one.
    FlushNextRunTimes(true);
    DropItems();
    clock_check_timer_.reset();
    refresh_timer_.reset();
    dir_debounce_timer_.reset();
    watch_restart_timer_.reset();
    catalog_retry_timer_.reset();
    sweep_timer_.reset();
    if (open_count_ > 0) {
        open_count_ = 0;
        host_.catalog->Disconnect();
    }
    running_ = false;
    STRACE("service stop.");
}

void THalvoraSchedulerEngine::ServiceControl(int code)
{
    if (code != kReloadControlCode) return;
    STRACE("Data Updated!  Reload Scheduled jobs.");
    NoteChange();
    LoadAllSchedules();
}

bool THalvoraSchedulerEngine::OpenServiceCatalog(bool quiet)
{
    if (host_.catalog->Connected()) {
        ++open_count_;
        return true;
    }
    std::string error;
    if (!host_.catalog->Connect(error)) {
        if (!quiet) STRACE(error);
        return false;
    }
    ++open_count_;
    return true;
}

void THalvoraSchedulerEngine::CloseServiceCatalog()
{
    if (--open_count_ > 0) return;
    open_count_ = 0;
    if (host_.catalog->Connected()) host_.catalog->Disconnect();
}

void THalvoraSchedulerEngine::DropItems()
{
    items_.clear();
    retired_.clear();
}

SCHE_ITEM* THalvoraSchedulerEngine::FindItem(int32_t jobid) const
{
    for (const auto& item : items_)
        if (item->jobid == jobid) return item.get();
    return nullptr;
}

void THalvoraSchedulerEngine::AddItem(const ScheduleRow& row, bool verbose, TDateTime from)
{
    if (verbose) {
        STRACE(kDashes);
        STRACE(row.schedule);
        STRACE(kDashes);
    }
    std::unique_ptr<SCHE_ITEM> item;
    std::string error;
    if (!PraseSchedule(row.id, row.schedule, item, error)) {
        STRACE(error);
        return;
    }
    const int32_t jobid = row.id;
    item->timer = makeTimer([this, jobid] { OnJobTimer(jobid); });
    item->jobname = row.jobname;
    items_.push_back(std::move(item));
    PlanItem(*items_.back(), verbose, from);
}

void THalvoraSchedulerEngine::LoadAllSchedules() { ReadSchedules(true); }

void THalvoraSchedulerEngine::RefreshSchedules(bool verbose) { ReadSchedules(verbose); }

// The rows, read inside the lock without waiting for it or for the catalogue:
// false when another program holds either, or the catalogue cannot be read.
bool THalvoraSchedulerEngine::ReadRows(std::vector<ScheduleRow>& rows, bool quiet)
{
    if (!host_.lock->TryEnter()) {
        if (!quiet) STRACE("The lock halvora_agent is held by another program.");
        return false;
    }
    LockRelease release(*host_.lock);
    if (!OpenServiceCatalog(quiet)) {
        if (!quiet) STRACE("Failed to connect to database.");
        return false;
    }
    std::string error;
    const bool read = host_.catalog->QuerySchedules(rows, error);
    CloseServiceCatalog();
    if (!read && !quiet) {
        STRACE(error);
        STRACE("Failed to query schedule info.");
    }
    return read;
}

// Every item is rebuilt from what was saved, so an edit or a delete decides what
// runs, however near its moment. A moment an item was planned for and has not
// started is owed: its successor starts it when the saved schedule still holds
// it, even when a reload lands between the moment and its timer. So is a moment
// that came between the notice of a change and the reload that could read it.
// The lock is held only while the catalogue is read or written, never while next
// runs are computed.
void THalvoraSchedulerEngine::ReadSchedules(bool verbose, bool retry)
{
    try {
        if (verbose && !retry) STRACE("Refresh schedule settings.");
        std::vector<ScheduleRow> rows;
        if (!ReadRows(rows, retry)) {
            WaitForCatalog(true, verbose || reload_verbose_);
            return;
        }
        if (reload_waiting_) STRACE("The catalog can be read again.");
        reload_waiting_ = false;
        reload_verbose_ = false;
        const TDateTime now = host_.clock->Now();
        const TDateTime noticed = NoticedAt();
        noticed_mono_.reset();
        std::map<int32_t, TDateTime> owed;
        for (const auto& item : items_) {
            const auto run = last_runs_.find(item->jobid);
            if (item->next_run > 0 && (run == last_runs_.end() || run->second < item->next_run))
                owed[item->jobid] = item->next_run;
        }
        RememberRuns(rows, now);
        DropItems();
        for (const ScheduleRow& row : rows) {
            TDateTime from = noticed;
            if (const auto due = owed.find(row.id); due != owed.end())
                from = from > 0 ? std::min(from, due->second) : due->second;
            AddItem(row, verbose, from);
        }
        if (rows.empty()) STRACE("No scheudle defined.");
    } catch (const std::exception& e) {
        STRACE(std::string("Run function error, message=") + e.what());
    }
    FlushNextRunTimes(retry);
}

// What a wait for another program leaves: the items as they are, with their
// timers, so the runs still start; the reload or the writes come once it is free.
void THalvoraSchedulerEngine::WaitForCatalog(bool reload, bool verbose)
{
    if (reload) {
        if (!reload_waiting_)
            STRACE("Keep " + std::to_string(items_.size()) + " scheduled jobs until the catalog can be read.");
        reload_waiting_ = true;
        reload_verbose_ = verbose;
    }
    if (!catalog_retry_timer_->active()) catalog_retry_timer_->start(kCatalogRetryMs);
}

void THalvoraSchedulerEngine::OnCatalogRetry()
{
    if (reload_waiting_)
        ReadSchedules(reload_verbose_, true);
    else
        FlushNextRunTimes(true);
}

TDateTime THalvoraSchedulerEngine::LastRun(int32_t jobid, TDateTime now) const
{
    const auto run = last_runs_.find(jobid);
    if (run == last_runs_.end() || signed_seconds_between(run->second, now) > kRememberedAheadSeconds) return 0;
    return run->second;
}

// The agent's start of a job, in the catalogue, is a run to remember when the
// clock has gone back behind it since: what a stopped service saw before the
// change, so it is taken at the first read only; from then on the service knows
// its own runs, and a start time written under a wrong clock is never taken for
// a run under the present one. Jobs that are gone are forgotten.
void THalvoraSchedulerEngine::RememberRuns(const std::vector<ScheduleRow>& rows, TDateTime now)
{
    std::map<int32_t, TDateTime> kept;
    for (const ScheduleRow& row : rows) {
        TDateTime last = 0;
        if (const auto run = last_runs_.find(row.id); run != last_runs_.end()) last = run->second;
        if (!runs_read_ && signed_seconds_between(row.lastruntime, now) > 0) last = std::max(last, row.lastruntime);
        if (last > 0) kept[row.id] = last;
    }
    runs_read_ = true;
    last_runs_ = std::move(kept);
}

// Runs remembered further ahead than a clock is ever put back were started under a
// clock that was wrong; forgotten at once, they cannot come back within reach later.
void THalvoraSchedulerEngine::ForgetRunsAheadOf(TDateTime now)
{
    std::erase_if(last_runs_,
                  [now](const auto& run) { return signed_seconds_between(run.second, now) > kRememberedAheadSeconds; });
}

// The first notice of a change not yet read, on the present clock.
void THalvoraSchedulerEngine::NoteChange()
{
    if (!noticed_mono_) noticed_mono_ = host_.clock->MonotonicMs();
}

TDateTime THalvoraSchedulerEngine::NoticedAt() const
{
    if (!noticed_mono_) return 0;
    return host_.clock->Now() - static_cast<double>(host_.clock->MonotonicMs() - *noticed_mono_) / 86400000.0;
}

// A job runs once per planned moment: the next one lies after the last moment
// started, also when the clock has gone back behind it. A moment the clock
// jumped over, or that came while the item was rebuilt, is found in the past and
// starts at once.
void THalvoraSchedulerEngine::PlanItem(SCHE_ITEM& item, bool verbose, TDateTime from)
{
    item.timer->stop();
    static_cast<DeadlineTimer&>(*item.timer).replan = false;
    item.next_run = 0;
    if (!item.enabled) {
        STRACE("Task '" + item.jobname + "' paused.");
        QueueNextRunTime(item.jobid, kNextRunPausedText, verbose);
        return;
    }
    const TDateTime now = host_.clock->Now();
    TDateTime after = now;
    if (from > 0) after = std::min(after, from - kOneSecond);
    if (const TDateTime last = LastRun(item.jobid, now); last > 0) after = std::max(after, last);
    TDateTime next = 0;
    if (!calc_next_run_time(item, start_time_, after, next)) {
        STRACE(item.jobname + ": Get next time return false ");
        return;
    }
    std::string text;
    if (signed_seconds_between(next, after) <= 0) {
        STRACE(item.jobname + ": Get next time second =0 ");
    } else {
        const int64_t s = signed_seconds_between(next, now);
        item.next_run = next;
        text = next_run_time_text(next);
        if (verbose) STRACE("Job '" + item.jobname + "' will run on: " + text);
        if (s < 0) STRACE("Job '" + item.jobname + "' was due on " + text + " and starts now.");
        if (s < kArmWithinSeconds) item.timer->start(std::max<int64_t>(0, s * 1000 + 1000));
    }
    QueueNextRunTime(item.jobid, text, verbose);
}

void THalvoraSchedulerEngine::QueueNextRunTime(int32_t jobid, const std::string& text, bool verbose)
{
    unwritten_[jobid] = {text, verbose};
}

// Writes the next run times inside the lock, without waiting for it or for the
// catalogue: what another program's hold keeps out is written on a later look.
void THalvoraSchedulerEngine::FlushNextRunTimes(bool quiet)
{
    if (unwritten_.empty()) return;
    if (!host_.lock->TryEnter()) {
        WaitForCatalog(false, false);
        return;
    }
    LockRelease release(*host_.lock);
    if (!OpenServiceCatalog(quiet)) {
        if (!quiet) STRACE("Failed to connect to database.");
        WaitForCatalog(false, false);
        return;
    }
    for (auto entry = unwritten_.begin(); entry != unwritten_.end();) {
        std::string error;
        if (host_.catalog->UpdateNextRunTime(entry->first, entry->second.text, error)) {
            if (entry->second.verbose) STRACE("OK update next run time.");
        } else if (host_.catalog->Busy()) {
            WaitForCatalog(false, false);
            break;
        } else {
            STRACE("Failed to update next run time ,error=" + error);
        }
        entry = unwritten_.erase(entry);
    }
    CloseServiceCatalog();
}

void THalvoraSchedulerEngine::OnJobTimer(int32_t jobid)
{
    try {
        SCHE_ITEM* item = FindItem(jobid);
        if (!item) {
            STRACE("No item matchs id");
            return;
        }
        item->timer->stop();
        auto& timer = static_cast<DeadlineTimer&>(*item->timer);
        if (timer.replan) {
            PlanItem(*item, true);
            if (!host_.catalog->Connected()) STRACE("reconnect catalog.");
            FlushNextRunTimes(false);
            return;
        }
        if (!StillDue(*item) || !RunJobCommand(*item)) return;
        // Plan again a little later, once the due moment lies well behind; the
        // event loop keeps serving the other jobs meanwhile.
        timer.start(kReplanDelayMs);
        timer.replan = true;
    } catch (const std::exception& e) {
        STRACE(std::string("Run function error, message=") + e.what());
    }
}

// The job's row as saved now, read inside the lock without waiting for another
// program's hold: Unread when one keeps it out (the run then starts as planned).
THalvoraSchedulerEngine::SavedRow THalvoraSchedulerEngine::ReadJobRow(int32_t jobid, ScheduleRow& row)
{
    if (host_.clock->MonotonicMs() < reread_after_mono_ || !host_.lock->TryEnter()) return SavedRow::Unread;
    LockRelease release(*host_.lock);
    if (!OpenServiceCatalog(true)) {
        if (host_.catalog->Vanished()) return SavedRow::Vanished;
        if (host_.catalog->Busy()) reread_after_mono_ = host_.clock->MonotonicMs() + kCatalogRetryMs;
        return SavedRow::Unread;
    }
    bool found = false;
    std::string error;
    const bool read = host_.catalog->QueryJob(jobid, row, found, error);
    CloseServiceCatalog();
    if (read) return found ? SavedRow::Read : SavedRow::Absent;
    if (host_.catalog->Busy())
        reread_after_mono_ = host_.clock->MonotonicMs() + kCatalogRetryMs;
    else
        STRACE(error);
    return SavedRow::Unread;
}

// A change saved just before the moment may not have been reloaded yet: the row
// is read again, and a run the saved job no longer has is not started. Neither is
// one while the catalogue is gone: a run could not read its job, and the moment
// starts once the catalogue is back.
bool THalvoraSchedulerEngine::StillDue(SCHE_ITEM& item)
{
    const TDateTime moment = item.next_run;
    const std::string text = next_run_time_text(moment);
    ScheduleRow row;
    switch (ReadJobRow(item.jobid, row)) {
    case SavedRow::Unread: return true;
    case SavedRow::Vanished:
        STRACE("The catalog is missing or empty , Job '" + item.jobname + "' due on " + text + " waits for it.");
        WaitForCatalog(true, true);
        return false;
    case SavedRow::Absent:
        STRACE("Job '" + item.jobname + "' was deleted , not started.");
        RetireItem(item);
        return false;
    case SavedRow::Read: break;
    }
    if (!row.use_schedule) {
        STRACE("Job '" + item.jobname + "' no longer uses a schedule , not started.");
        RetireItem(item);
        return false;
    }
    std::unique_ptr<SCHE_ITEM> saved;
    std::string error;
    if (!PraseSchedule(row.id, row.schedule, saved, error)) {
        if (!error.empty()) STRACE(error);
        STRACE("Job '" + item.jobname + "' has a schedule that cannot be read , not started.");
        RetireItem(item);
        return false;
    }
    TDateTime next = 0;
    const bool due = saved->enabled && calc_next_run_time(*saved, start_time_, moment - kOneSecond, next) &&
                     signed_seconds_between(next, moment) == 0;
    saved->timer = std::move(item.timer);
    saved->jobname = row.jobname;
    saved->next_run = moment;
    item = std::move(*saved);
    if (due) return true;
    if (item.enabled)
        STRACE("Job '" + item.jobname + "' is no longer due on " + text + " , not started.");
    else
        STRACE("Job '" + item.jobname + "' was paused , not started.");
    PlanItem(item, true, moment + kOneSecond);
    FlushNextRunTimes(false);
    return false;
}

// An item is not destroyed by its own timer's call: it is dropped right after.
void THalvoraSchedulerEngine::RetireItem(SCHE_ITEM& item)
{
    item.timer->stop();
    item.next_run = 0;
    retired_.insert(item.jobid);
    if (!sweep_timer_->active()) sweep_timer_->start(0);
}

void THalvoraSchedulerEngine::OnSweep()
{
    std::erase_if(items_, [this](const auto& item) { return retired_.count(item->jobid) > 0; });
    retired_.clear();
}

bool THalvoraSchedulerEngine::ClockJumped() const
{
    // Compare how far the wall clock moved with how far time really passed, so a
    // busy machine that checks late is not taken for a clock change.
    const int64_t wall_ms = std::llround((host_.clock->Now() - last_tick_wall_) * 86400000.0);
    const int64_t mono_ms = host_.clock->MonotonicMs() - last_tick_mono_;
    const int64_t d = (wall_ms - mono_ms) / 1000;
    return d > kClockJumpSeconds || d < -kClockJumpSeconds;
}

void THalvoraSchedulerEngine::MarkTick()
{
    last_tick_wall_ = host_.clock->Now();
    last_tick_mono_ = host_.clock->MonotonicMs();
}

// False when the clock jumped: the clock check, run at once, plans every item
// again by the clock as it now reads, so the moment is neither lost nor doubled.
bool THalvoraSchedulerEngine::RunJobCommand(const SCHE_ITEM& item)
{
    if (ClockJumped()) {
        STRACE("System time changed , winter time or summer time");
        clock_check_timer_->stop();
        clock_check_timer_->start(0);
        return false;
    }
    MarkTick();
    last_runs_[item.jobid] = item.next_run;
    const int error = host_.start_agent ? host_.start_agent(item.command) : ENOENT;
    if (error == 0)
        STRACE("************* [" + item.jobname + "] OK run command line : " + item.command_line);
    else
        STRACE(startErrorText(error));
    return true;
}

void THalvoraSchedulerEngine::OnClockCheck()
{
    clock_check_timer_->start(kClockCheckMs);
    if (ClockJumped()) {
        STRACE("User changed system time.");
        ForgetRunsAheadOf(host_.clock->Now());
        LoadAllSchedules();
    }
    MarkTick();
}

void THalvoraSchedulerEngine::OnRefreshTimer()
{
    refresh_timer_->start(kRefreshMs);
    RefreshSchedules(false);
}

void THalvoraSchedulerEngine::OnDirectoryEvent(bool failure)
{
    if (failure) {
        watch_failed_ = true;
    } else {
        change_pending_ = true;
        NoteChange();
    }
    dir_debounce_timer_->stop();
    dir_debounce_timer_->start(kDirDebounceMs);
}

void THalvoraSchedulerEngine::OnDirDebounce()
{
    if (watch_failed_) {
        watch_failed_ = false;
        STRACE("Restart watch thread.");
        StopDirWatch();
        StartDirWatch();
    }
    if (change_pending_) {
        change_pending_ = false;
        STRACE("schedule changed, refresh data");
        RefreshSchedules(true);
    }
}

void THalvoraSchedulerEngine::OnWatchRestart()
{
    watch_restart_timer_->start(kWatchRestartMs);
    STRACE("**** Auto restart directory watch thread.");
    StopDirWatch();
    StartDirWatch();
}

bool THalvoraSchedulerEngine::StartDirWatch()
{
    if (!host_.watch) return false;
    std::string error;
    const bool ok = host_.watch->Start(
        host_.schedule_folder,
        [this](bool failure, const std::string& why) {
            if (failure) STRACE("Failed to read directory changes,error=" + why);
            OnDirectoryEvent(failure);
        },
        error);
    if (!ok) {
        STRACE("Unable to open directory " + host_.schedule_folder + ". GLE=" + error);
        return false;
    }
    watching_ = true;
    return true;
}

void THalvoraSchedulerEngine::StopDirWatch()
{
    if (!watching_ || !host_.watch) return;
    host_.watch->Stop();
    watching_ = false;
}

void THalvoraSchedulerEngine::ReapAgents() { reap_ended_children(); }
