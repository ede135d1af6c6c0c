#include "scheduler/scheduler_engine.h"

#include <cerrno>
#include <cmath>
#include <exception>

#include "platform/process_spawn.h"

#define STRACE(text) trace(__LINE__, (text))

// Arms the host's timer for a moment on the monotonic clock; a host timer that
// fires before that moment is re-armed for the rest instead of running the job early.
class THalvoraSchedulerEngine::DeadlineTimer : public ScheduleTimer {
public:
    DeadlineTimer(ServiceClock& clock, ServiceTimerHost& host, std::function<void()> on_fire)
        : clock_(clock), on_fire_(std::move(on_fire))
    {
        timer_ = host.CreateTimer([this] { fired(); });
    }
    void start(int64_t interval_ms) override
    {
        interval_ = interval_ms;
        deadline_ = clock_.MonotonicMs() + interval_ms;
        timer_->start(interval_ms);
    }
    void stop() override { timer_->stop(); }
    bool active() const override { return timer_->active(); }
    int64_t interval() const override { return interval_; }

    bool replan = false;  // the next firing plans the item again instead of starting the agent

private:
    void fired()
    {
        const int64_t left = deadline_ - clock_.MonotonicMs();
        if (left > 0) {
            timer_->start(left);
            return;
        }
        on_fire_();
    }

    ServiceClock& clock_;
    std::function<void()> on_fire_;
    std::unique_ptr<ScheduleTimer> timer_;
    int64_t interval_ = 0;
    int64_t deadline_ = 0;
};

namespace {

const std::string kDashes(56, '-');

// Holds the catalogue lock for a scope, so no early return or exception leaves it taken.
class LockHold {
public:
    explicit LockHold(CatalogLock& lock) : lock_(lock) { lock_.Enter(); }
    ~LockHold() { lock_.Leave(); }
    LockHold(const LockHold&) = delete;
    LockHold& operator=(const LockHold&) = delete;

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
    DropItems(true);
    clock_check_timer_.reset();
    refresh_timer_.reset();
    dir_debounce_timer_.reset();
    watch_restart_timer_.reset();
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
    LoadAllSchedules();
}

bool THalvoraSchedulerEngine::OpenServiceCatalog()
{
    if (host_.catalog->Connected()) {
        ++open_count_;
        return true;
    }
    std::string error;
    if (!host_.catalog->Connect(error)) {
        STRACE(error);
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

void THalvoraSchedulerEngine::DropItems(bool all)
{
    const TDateTime now = host_.clock->Now();
    std::erase_if(items_, [&](const std::unique_ptr<SCHE_ITEM>& item) {
        const int64_t s = signed_seconds_between(item->next_run, now);
        return all || s <= 0 || s >= 10;
    });
}

SCHE_ITEM* THalvoraSchedulerEngine::FindItem(int32_t jobid) const
{
    for (const auto& item : items_)
        if (item->jobid == jobid) return item.get();
    return nullptr;
}

void THalvoraSchedulerEngine::AddItem(const ScheduleRow& row, bool verbose, bool show_schedule)
{
    if (show_schedule) {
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
    PlanItem(*items_.back(), verbose);
}

void THalvoraSchedulerEngine::LoadAllSchedules() { ReadSchedules(true, true); }

void THalvoraSchedulerEngine::RefreshSchedules(bool verbose) { ReadSchedules(false, verbose); }

// A full load rebuilds every item; a refresh keeps the items about to fire so a
// change notice never swallows a start that is seconds away. The lock is held only
// while the catalogue is read or written, never while next runs are computed, so
// the agents waiting for it are not held up by the schedules.
void THalvoraSchedulerEngine::ReadSchedules(bool full, bool verbose)
{
    bool opened = false;
    try {
        std::vector<ScheduleRow> rows;
        {
            LockHold hold(*host_.lock);
            if (verbose) STRACE("Refresh schedule settings.");
            if (!OpenServiceCatalog()) {
                STRACE("Failed to connect to database.");
                return;
            }
            opened = true;
            std::string error;
            if (!host_.catalog->QuerySchedules(rows, error)) {
                STRACE(error);
                opened = false;
                CloseServiceCatalog();
                STRACE("Failed to query schedule info.");
                return;
            }
        }
        DropItems(full);
        for (const ScheduleRow& row : rows)
            if (full || !FindItem(row.id)) AddItem(row, verbose, verbose);
        if (rows.empty()) STRACE("No scheudle defined.");
    } catch (const std::exception& e) {
        STRACE(std::string("Run function error, message=") + e.what());
    }
    if (opened) {
        LockHold hold(*host_.lock);
        CloseServiceCatalog();
    }
}

void THalvoraSchedulerEngine::PlanItem(SCHE_ITEM& item, bool verbose)
{
    item.timer->stop();
    static_cast<DeadlineTimer&>(*item.timer).replan = false;
    if (!item.enabled) {
        STRACE("Task '" + item.jobname + "' paused.");
        return;
    }
    const TDateTime now = host_.clock->Now();
    TDateTime next = 0;
    if (!calc_next_run_time(item, start_time_, now, next)) {
        STRACE(item.jobname + ": Get next time return false ");
        return;
    }
    const int64_t s = signed_seconds_between(next, now);
    std::string text;
    if (s <= 0) {
        STRACE(item.jobname + ": Get next time second =0 ");
        item.next_run = 0;
    } else {
        item.next_run = next;
        text = next_run_time_text(next);
        if (verbose) STRACE("Job '" + item.jobname + "' will run on: " + text);
        if (s < kArmWithinSeconds) item.timer->start(s * 1000 + 1000);
    }

    LockHold hold(*host_.lock);
    bool reconnected = false;
    if (!host_.catalog->Connected()) {
        if (verbose) STRACE("reconnect catalog.");
        if (!OpenServiceCatalog()) {
            STRACE("Failed to connect to database.");
            return;
        }
        reconnected = true;
    }
    std::string error;
    if (host_.catalog->UpdateNextRunTime(item.jobid, text, error)) {
        if (verbose) STRACE("OK update next run time.");
    } else {
        STRACE("Failed to update next run time ,error=" + error);
    }
    if (reconnected) CloseServiceCatalog();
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
            return;
        }
        RunJobCommand(*item);
        // Plan again a little later, once the due moment lies well behind; the
        // event loop keeps serving the other jobs meanwhile.
        timer.start(kReplanDelayMs);
        timer.replan = true;
    } catch (const std::exception& e) {
        STRACE(std::string("Run function error, message=") + e.what());
    }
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

void THalvoraSchedulerEngine::RunJobCommand(const SCHE_ITEM& item)
{
    if (ClockJumped()) {
        STRACE("System time changed , winter time or summer time");
        return;
    }
    MarkTick();
    const int error = host_.start_agent ? host_.start_agent(item.command) : ENOENT;
    if (error == 0)
        STRACE("************* [" + item.jobname + "] OK run command line : " + item.command_line);
    else
        STRACE(startErrorText(error));
}

void THalvoraSchedulerEngine::OnClockCheck()
{
    clock_check_timer_->start(kClockCheckMs);
    if (ClockJumped()) {
        STRACE("User changed system time.");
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
    if (failure)
        watch_failed_ = true;
    else
        change_pending_ = true;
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
