// The service core driven by a hand-wound clock and timer host, over a real
// SQLite catalogue file.
#include "scheduler/scheduler_engine.h"
#include "scheduler/service_catalog.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "support/test_support.h"

namespace {

using halvora::test::TempDir;

TDateTime at(const char* text)
{
    TDateTime v = 0;
    EXPECT_TRUE(ParseDateTimeText(text, v)) << text;
    return v;
}

class FakeClock : public ServiceClock {
public:
    TDateTime Now() override { return wall; }
    int64_t MonotonicMs() override { return mono; }
    void pass(int64_t ms)
    {
        mono += ms;
        wall += static_cast<double>(ms) / 86400000.0;
    }
    TDateTime wall = 0;
    int64_t mono = 1000000;
};

// Timers fire only when the test winds the clock on, in the order they fall due.
class FakeTimerHost : public ServiceTimerHost {
public:
    explicit FakeTimerHost(FakeClock& clock) : clock_(clock) {}

    class Timer : public ScheduleTimer {
    public:
        Timer(FakeTimerHost& host, std::function<void()> fire) : host_(host), fire_(std::move(fire))
        {
            host_.timers_.push_back(this);
        }
        ~Timer() override { host_.timers_.erase(std::find(host_.timers_.begin(), host_.timers_.end(), this)); }
        void start(int64_t interval_ms) override
        {
            interval_ = interval_ms;
            due_ = host_.clock_.mono + interval_ms;
            active_ = true;
        }
        void stop() override { active_ = false; }
        bool active() const override { return active_; }
        int64_t interval() const override { return interval_; }
        int64_t due() const { return due_; }
        void fire()
        {
            active_ = false;
            fire_();
        }

    private:
        FakeTimerHost& host_;
        std::function<void()> fire_;
        int64_t interval_ = 0, due_ = 0;
        bool active_ = false;
    };

    std::unique_ptr<ScheduleTimer> CreateTimer(std::function<void()> on_fire) override
    {
        return std::make_unique<Timer>(*this, std::move(on_fire));
    }

    // Winds both clocks on by ms, firing every timer that falls due on the way.
    void advance(int64_t ms)
    {
        const int64_t end = clock_.mono + ms;
        for (;;) {
            Timer* next = nullptr;
            for (Timer* t : timers_)
                if (t->active() && t->due() <= end && (!next || t->due() < next->due())) next = t;
            if (!next) break;
            clock_.pass(next->due() - clock_.mono);
            next->fire();
        }
        clock_.pass(end - clock_.mono);
    }

    std::vector<Timer*> timers_;

private:
    FakeClock& clock_;
};

class RecordingLog : public ServiceLogSink {
public:
    void Entry(const char*, int, const std::string& text) override { lines.push_back(text); }
    int count(const std::string& text) const { return static_cast<int>(std::count(lines.begin(), lines.end(), text)); }
    std::vector<std::string> lines;
};

class CountingLock : public CatalogLock {
public:
    void Enter() override { ++depth; }
    void Leave() override { --depth; }
    int depth = 0;
};

class FakeWatch : public DirectoryWatch {
public:
    bool Start(const std::string&, std::function<void(bool, const std::string&)> on_event, std::string& error) override
    {
        ++starts;
        if (!openable) {
            error = "2";
            return false;
        }
        callback = std::move(on_event);
        return true;
    }
    void Stop() override { callback = nullptr; }
    std::function<void(bool, const std::string&)> callback;
    int starts = 0;
    bool openable = true;
};

// The real catalogue, whose first schedule query can be made to take a while on
// the test's clock, as a large catalogue on a busy disk does.
class SlowFirstLoadCatalog : public ServiceCatalog {
public:
    SlowFirstLoadCatalog(std::string path, FakeClock& clock) : ServiceCatalog(std::move(path)), clock_(clock) {}
    bool QuerySchedules(std::vector<ScheduleRow>& rows, std::string& error) override
    {
        clock_.pass(first_load_ms);
        first_load_ms = 0;
        return ServiceCatalog::QuerySchedules(rows, error);
    }
    int64_t first_load_ms = 0;

private:
    FakeClock& clock_;
};

std::string schedule(const std::string& type, const std::string& date, const std::string& time,
                     const std::string& extra = "")
{
    return "<schedule><type>" + type + "</type><date>" + date + "</date><time>" + time +
           "</time><until>23:59:59</until>" + extra + "</schedule>";
}

class SchedulerEngineTest : public ::testing::Test {
protected:
    SchedulerEngineTest() : timers(clock), catalog(dir.file("catalog.dat"), clock)
    {
        clock.wall = at("2024-03-01 10:00:00");
        std::string error;
        EXPECT_TRUE(catalog.Connect(error)) << error;  // a new catalogue, built by the shared ladder
        catalog.Disconnect();
    }

    void exec(const std::string& sql)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(dir.file("catalog.dat").c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }

    int addJob(const std::string& name, const std::string& xml, int use_schedule = 1)
    {
        exec("insert into tbljob (jobname, schedule, use_schedule, nextruntime) values ('" + name + "', '" + xml +
             "', " + std::to_string(use_schedule) + ", 'old')");
        return ++jobs;
    }

    std::string nextRunTime(int id)
    {
        sqlite3* db = nullptr;
        sqlite3_open(dir.file("catalog.dat").c_str(), &db);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, ("select nextruntime from tbljob where id=" + std::to_string(id)).c_str(), -1, &stmt,
                           nullptr);
        std::string value = "<none>";
        if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0))
            value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return value;
    }

    THalvoraSchedulerEngine& engine()
    {
        if (!engine_) {
            engine_ = std::make_unique<THalvoraSchedulerEngine>(
                SchedulerEngineHost{.clock = &clock,
                                    .timers = &timers,
                                    .log = &log,
                                    .catalog = &catalog,
                                    .lock = &lock,
                                    .watch = &watch,
                                    .start_agent =
                                        [this](const std::vector<std::string>& argv) {
                                            started.push_back(argv);
                                            return start_error;
                                        },
                                    .schedule_folder = dir.path() + "/Schedule/"});
            engine_->StartEngine();
        }
        return *engine_;
    }

    ScheduleTimer* jobTimer(int id) { return engine().FindItem(id) ? engine().FindItem(id)->timer.get() : nullptr; }

    TempDir dir;
    FakeClock clock;
    FakeTimerHost timers;
    RecordingLog log;
    CountingLock lock;
    FakeWatch watch;
    SlowFirstLoadCatalog catalog;
    std::vector<std::vector<std::string>> started;
    int start_error = 0;
    int jobs = 0;
    std::unique_ptr<THalvoraSchedulerEngine> engine_;
};

TEST_F(SchedulerEngineTest, JobDueInHalfAnHourIsArmedStartedAndPlannedAgain)
{
    const int id = addJob("nightly", schedule("1", "2024-03-01", "10:30:00"));
    engine();
    EXPECT_EQ(nextRunTime(id), "2024-03-01 10:30:00");
    EXPECT_EQ(log.count("Job 'nightly' will run on: 2024-03-01 10:30:00"), 1);
    ASSERT_TRUE(jobTimer(id) && jobTimer(id)->active());
    EXPECT_EQ(jobTimer(id)->interval(), 1800 * 1000 + 1000);
    EXPECT_EQ(lock.depth, 0);
    EXPECT_FALSE(catalog.Connected());

    timers.advance(1800 * 1000);
    EXPECT_TRUE(started.empty());
    timers.advance(1000);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0][1], "jobid=" + std::to_string(id));
    EXPECT_EQ(log.count("************* [nightly] OK run command line : " + engine().FindItem(id)->command_line), 1);

    timers.advance(3000);
    EXPECT_EQ(nextRunTime(id), "2024-03-02 10:30:00");
    EXPECT_FALSE(jobTimer(id)->active());  // a day away: a later refresh arms it
    EXPECT_EQ(lock.depth, 0);
}

TEST_F(SchedulerEngineTest, JobDueInTwoHoursIsArmedOnlyByARefreshWithinTheHour)
{
    const int id = addJob("later", schedule("0", "2024-03-01", "12:00:00"));
    engine();
    EXPECT_EQ(nextRunTime(id), "2024-03-01 12:00:00");
    EXPECT_FALSE(jobTimer(id)->active());

    // Refreshes come every 333,333 ms; the first one inside the last hour arms it.
    int64_t waited = 0;
    while (!jobTimer(id)->active() && waited < 7200 * 1000) {
        timers.advance(1000);
        waited += 1000;
    }
    ASSERT_TRUE(jobTimer(id)->active());
    const int64_t refresh = THalvoraSchedulerEngine::kRefreshMs;
    const int64_t arming_refresh = (3600 * 1000 / refresh + 1) * refresh;  // the first one under an hour before
    EXPECT_EQ(waited, (arming_refresh + 999) / 1000 * 1000);
    timers.advance(7200 * 1000 - waited + 1000);
    EXPECT_EQ(started.size(), 1u);
}

TEST_F(SchedulerEngineTest, RefreshKeepsItemsDueWithinNineSecondsAndRebuildsTheRest)
{
    const int soon = addJob("soon", schedule("0", "2024-03-01", "10:00:05"));
    const int later = addJob("later", schedule("0", "2024-03-01", "10:20:00"));
    const int stale = addJob("stale", schedule("0", "2024-03-01", "09:00:00"));
    engine();
    EXPECT_EQ(nextRunTime(stale), "");
    EXPECT_EQ(log.count("stale: Get next time second =0 "), 1);
    const SCHE_ITEM* kept = engine().FindItem(soon);
    exec("update tbljob set schedule='" + schedule("0", "2024-03-01", "10:00:06") +
         "' where id=" + std::to_string(soon));
    exec("update tbljob set schedule='" + schedule("0", "2024-03-01", "10:30:00") +
         "' where id=" + std::to_string(later));
    log.lines.clear();
    engine().RefreshSchedules(true);
    EXPECT_EQ(engine().FindItem(soon), kept);
    EXPECT_TRUE(kept->timer->active());
    EXPECT_EQ(nextRunTime(soon), "2024-03-01 10:00:05");
    EXPECT_EQ(nextRunTime(later), "2024-03-01 10:30:00");
    EXPECT_EQ(log.count("Job 'later' will run on: 2024-03-01 10:30:00"), 1);
    EXPECT_EQ(engine().Items().size(), 3u);
}

TEST_F(SchedulerEngineTest, StartIsSkippedWhenTheWallClockJumped)
{
    const int id = addJob("jump", schedule("0", "2024-03-01", "10:00:10"));
    engine();
    ASSERT_EQ(jobTimer(id)->interval(), 11000);
    timers.advance(10500);
    clock.wall += 1.0 / 24;  // the wall clock moves an hour on; real time does not
    timers.advance(500);
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(log.count("System time changed , winter time or summer time"), 1);
    timers.advance(1000);
    EXPECT_EQ(log.count("User changed system time."), 1);
    EXPECT_EQ(log.count("Refresh schedule settings."), 2);
}

TEST_F(SchedulerEngineTest, ASlowFirstLoadIsNoClockChangeForAJobDueRightAfterIt)
{
    // The load takes 8 s; the job falls due 3 s after it ends.
    const int id = addJob("prompt", schedule("1", "2024-03-01", "10:00:11"));
    catalog.first_load_ms = 8000;
    engine();
    ASSERT_TRUE(jobTimer(id) && jobTimer(id)->active());
    timers.advance(4000);
    EXPECT_EQ(started.size(), 1u);
    EXPECT_EQ(log.count("System time changed , winter time or summer time"), 0);
    EXPECT_EQ(log.count("User changed system time."), 0);
    EXPECT_EQ(log.count("Refresh schedule settings."), 1);
    timers.advance(3000);
    EXPECT_EQ(nextRunTime(id), "2024-03-02 10:00:11");
}

TEST_F(SchedulerEngineTest, ALateClockCheckOnABusyMachineIsNoClockChange)
{
    addJob("calm", schedule("1", "2024-03-01", "11:00:00"));
    engine();
    clock.pass(30000);  // the loop was busy: both clocks moved, no timer ran
    timers.advance(0);
    EXPECT_EQ(log.count("User changed system time."), 0);
}

TEST_F(SchedulerEngineTest, ATimerFiringEarlyWaitsForTheRest)
{
    const int id = addJob("early", schedule("0", "2024-03-01", "10:10:00"));
    engine();
    auto* host_timer = timers.timers_.back();  // the job's own host timer
    clock.pass(100 * 1000);
    host_timer->fire();
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(host_timer->active());
    EXPECT_EQ(host_timer->interval(), 501 * 1000);
    timers.advance(501 * 1000);
    EXPECT_EQ(started.size(), 1u);
    (void)id;
}

TEST_F(SchedulerEngineTest, PausedBrokenAndMissingSchedules)
{
    const int paused = addJob("held", schedule("1", "2024-03-01", "10:30:00", "<pause>1</pause>"));
    const int broken = addJob("broken", "<schedule><type>1</type></schedule>");
    addJob("off", schedule("1", "2024-03-01", "10:30:00"), 0);
    engine();
    EXPECT_EQ(log.count("Task 'held' paused."), 1);
    EXPECT_EQ(nextRunTime(paused), "old");
    EXPECT_EQ(nextRunTime(broken), "old");
    EXPECT_EQ(log.count("Failed to PraseSchedule schedule , error=Failed to prase date string : "), 1);
    EXPECT_EQ(engine().Items().size(), 1u);

    exec("delete from tbljob");
    engine().ServiceControl(168);
    EXPECT_EQ(log.count("Data Updated!  Reload Scheduled jobs."), 1);
    EXPECT_EQ(log.count("No scheudle defined."), 1);
    EXPECT_TRUE(engine().Items().empty());
}

TEST_F(SchedulerEngineTest, CatalogueFailuresGoToTheLogAndKeepTheItems)
{
    const int id = addJob("kept", schedule("1", "2024-03-01", "10:30:00"));
    engine();
    exec("alter table tbljob rename to gone");
    engine().LoadAllSchedules();
    EXPECT_EQ(log.count("Failed to query schedule info."), 1);
    EXPECT_NE(engine().FindItem(id), nullptr);
    EXPECT_EQ(lock.depth, 0);

    std::string error;
    ServiceCatalog missing(dir.file("nothing/catalog.dat"));
    EXPECT_FALSE(missing.Connect(error));
    EXPECT_EQ(error.rfind("Failed to create database, error=", 0), 0u) << error;

    halvora::test::writeFile(dir.file("junk.dat"), std::string(4096, 'j'));
    ServiceCatalog junk(dir.file("junk.dat"));
    EXPECT_FALSE(junk.Connect(error));
    EXPECT_EQ(error.rfind("Failed to connect to catalog (error code = 002) , error=", 0), 0u) << error;
    EXPECT_EQ(halvora::test::readFile(dir.file("junk.dat")), std::string(4096, 'j'));

    // The service's own connection fails the same way: a trace, items kept.
    std::filesystem::remove(dir.file("catalog.dat"));
    std::filesystem::create_directory(dir.file("catalog.dat"));
    engine().LoadAllSchedules();
    EXPECT_EQ(log.count("Failed to connect to database."), 1);
    EXPECT_NE(engine().FindItem(id), nullptr);
    EXPECT_EQ(lock.depth, 0);
}

TEST_F(SchedulerEngineTest, ScheduleNoticesAreDebouncedAndSurviveAWatchFailure)
{
    const int id = addJob("edited", schedule("1", "2024-03-01", "11:00:00"));
    engine();
    ASSERT_TRUE(watch.callback);
    exec("update tbljob set schedule='" + schedule("1", "2024-03-01", "11:30:00") + "' where id=" + std::to_string(id));
    watch.callback(false, "");
    timers.advance(1500);
    watch.callback(false, "");
    timers.advance(1999);
    EXPECT_EQ(log.count("schedule changed, refresh data"), 0);
    timers.advance(1);
    EXPECT_EQ(log.count("schedule changed, refresh data"), 1);
    EXPECT_EQ(nextRunTime(id), "2024-03-01 11:30:00");

    // A change, then the watch breaks before the quiet time is over: the
    // watch restarts and the change is still refreshed.
    exec("update tbljob set schedule='" + schedule("1", "2024-03-01", "11:45:00") + "' where id=" + std::to_string(id));
    watch.callback(false, "");
    watch.callback(true, "Input/output error");
    timers.advance(2000);
    EXPECT_EQ(log.count("Restart watch thread."), 1);
    EXPECT_EQ(watch.starts, 2);
    EXPECT_EQ(log.count("schedule changed, refresh data"), 2);
    EXPECT_EQ(nextRunTime(id), "2024-03-01 11:45:00");

    watch.openable = false;
    timers.advance(THalvoraSchedulerEngine::kWatchRestartMs);
    EXPECT_EQ(log.count("**** Auto restart directory watch thread."), 1);
    EXPECT_EQ(log.count("Unable to open directory " + dir.path() + "/Schedule/. GLE=2"), 1);
}

TEST_F(SchedulerEngineTest, AgentThatCannotStartIsReportedAndPlannedAgain)
{
    start_error = ENOENT;
    const int id = addJob("missing", schedule("1", "2024-03-01", "10:00:30"));
    engine();
    timers.advance(31000 + 3000);
    EXPECT_EQ(log.count("The specified file was not found."), 1);
    EXPECT_EQ(nextRunTime(id), "2024-03-02 10:00:30");
}

TEST_F(SchedulerEngineTest, StopDropsEveryItemAndLogsTheStop)
{
    addJob("a", schedule("1", "2024-03-01", "10:00:30"));
    engine().StopEngine();
    EXPECT_TRUE(engine().Items().empty());
    EXPECT_EQ(log.lines.back(), "service stop.");
    EXPECT_TRUE(timers.timers_.empty());
}

}  // namespace
