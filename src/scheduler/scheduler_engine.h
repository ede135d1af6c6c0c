#pragma once
// The scheduler service's core: one item and timer per scheduled job, next run
// times written back to the catalogue, agent starts, reloads on clock jumps,
// schedule-change notices and requests. Runs entirely on one event-loop thread.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "scheduler/service_host.h"

struct SchedulerEngineHost {
    ServiceClock* clock = nullptr;
    ServiceTimerHost* timers = nullptr;
    ServiceLogSink* log = nullptr;
    ScheduleCatalog* catalog = nullptr;
    CatalogLock* lock = nullptr;
    DirectoryWatch* watch = nullptr;  // may be null: no folder watch
    AgentStarter start_agent;
    std::string schedule_folder;  // the watched `Schedule` folder
};

class THalvoraSchedulerEngine {
public:
    static constexpr int kReloadControlCode = 168;
    static constexpr int64_t kClockCheckMs = 2000;
    static constexpr int64_t kRefreshMs = 333333;
    static constexpr int64_t kDirDebounceMs = 2000;
    static constexpr int64_t kWatchRestartMs = 666663;
    static constexpr int64_t kReplanDelayMs = 3000;
    static constexpr int64_t kClockJumpSeconds = 5;
    static constexpr int64_t kArmWithinSeconds = 3600;
    // While another program holds the lock or the catalogue, the service looks again this often.
    static constexpr int64_t kCatalogRetryMs = 1000;
    // A run remembered further ahead of the clock than a clock is ever put back
    // (summer time, a correction) was made under a wrong clock and is forgotten.
    static constexpr int64_t kRememberedAheadSeconds = 3 * 3600;

    explicit THalvoraSchedulerEngine(SchedulerEngineHost host);
    ~THalvoraSchedulerEngine();
    THalvoraSchedulerEngine(const THalvoraSchedulerEngine&) = delete;
    THalvoraSchedulerEngine& operator=(const THalvoraSchedulerEngine&) = delete;

    void StartEngine();
    void StopEngine();
    void ServiceControl(int code);  // 168 reloads
    void LoadAllSchedules();
    void RefreshSchedules(bool verbose);
    // Rebuilds every item from the catalogue; `retry` is a quiet look after a wait.
    void ReadSchedules(bool verbose, bool retry = false);
    // A change (or a broken watch) in the schedule folder.
    void OnDirectoryEvent(bool failure);
    // Child processes that ended; the program calls this on SIGCHLD.
    static void ReapAgents();

    const std::vector<std::unique_ptr<SCHE_ITEM>>& Items() const { return items_; }
    SCHE_ITEM* FindItem(int32_t jobid) const;
    bool Running() const { return running_; }

private:
    // What a look at one job's saved row found just before its run.
    enum class SavedRow { Read, Absent, Unread, Vanished };

    void trace(int line, const std::string& text);
    bool OpenServiceCatalog(bool quiet);
    void CloseServiceCatalog();
    bool ReadRows(std::vector<ScheduleRow>& rows, bool quiet);
    void DropItems();
    void AddItem(const ScheduleRow& row, bool verbose, TDateTime from);
    // `from`, when earlier than now, is the first moment that may still start: one the
    // item's predecessor was planned for and has not started, or one since a change
    // was noticed.
    void PlanItem(SCHE_ITEM& item, bool verbose, TDateTime from = 0);
    TDateTime LastRun(int32_t jobid, TDateTime now) const;
    void RememberRuns(const std::vector<ScheduleRow>& rows, TDateTime now);
    void ForgetRunsAheadOf(TDateTime now);
    void NoteChange();
    TDateTime NoticedAt() const;
    SavedRow ReadJobRow(int32_t jobid, ScheduleRow& row);
    bool StillDue(SCHE_ITEM& item);
    void RetireItem(SCHE_ITEM& item);
    void OnSweep();
    void QueueNextRunTime(int32_t jobid, const std::string& text, bool verbose);
    void FlushNextRunTimes(bool quiet);
    void WaitForCatalog(bool reload, bool verbose);
    void OnCatalogRetry();
    void OnJobTimer(int32_t jobid);
    bool RunJobCommand(const SCHE_ITEM& item);
    bool ClockJumped() const;
    void MarkTick();
    void OnClockCheck();
    void OnRefreshTimer();
    void OnDirDebounce();
    void OnWatchRestart();
    bool StartDirWatch();
    void StopDirWatch();
    std::unique_ptr<ScheduleTimer> makeTimer(std::function<void()> on_fire);

    SchedulerEngineHost host_;
    bool running_ = false;
    TDateTime start_time_ = 0;
    std::vector<std::unique_ptr<SCHE_ITEM>> items_;
    std::map<int32_t, TDateTime> last_runs_;  // job -> the latest planned moment started
    bool runs_read_ = false;                  // the agents' start times were taken from the catalogue
    std::optional<int64_t> noticed_mono_;     // the first change noticed and not read yet
    int64_t reread_after_mono_ = 0;           // a busy catalogue is not looked at again before this
    std::set<int32_t> retired_;               // items no longer in the catalogue, dropped next
    struct UnwrittenRunTime {
        std::string text;
        bool verbose = false;
    };
    std::map<int32_t, UnwrittenRunTime> unwritten_;  // next run times the catalogue has not taken yet
    bool reload_waiting_ = false;                    // a reload waits for the lock or the catalogue
    bool reload_verbose_ = false;
    TDateTime last_tick_wall_ = 0;
    int64_t last_tick_mono_ = 0;
    int open_count_ = 0;
    bool watching_ = false;
    bool change_pending_ = false;  // survives a watch failure, so no notice is lost
    bool watch_failed_ = false;
    std::unique_ptr<ScheduleTimer> clock_check_timer_;
    std::unique_ptr<ScheduleTimer> refresh_timer_;
    std::unique_ptr<ScheduleTimer> dir_debounce_timer_;
    std::unique_ptr<ScheduleTimer> watch_restart_timer_;
    std::unique_ptr<ScheduleTimer> catalog_retry_timer_;
    std::unique_ptr<ScheduleTimer> sweep_timer_;
};
