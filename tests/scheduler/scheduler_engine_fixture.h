/*
 * Builds the test fixture for the scheduler engine. The engine runs against a clock and timers
 * that move only when the test winds them, a log that keeps each text, a lock and a directory
 * watch the test can refuse, and the real catalogue over a SQLite file in a temporary folder.
 * Tests write job rows straight into that file with exec, addJob and setSchedule, then call
 * engine(), which creates and starts the engine on first use. Rows and clock settings made before
 * that call are what the engine first loads. Started jobs are recorded with their argv and wall
 * time instead of being run.
 */
#pragma once
// The service core driven by a hand-wound clock and timer host, over a real
// SQLite catalogue file: what the engine's tests share.
#include "scheduler/scheduler_engine.h"
#include "scheduler/service_catalog.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>

#include "support/test_support.h"

namespace halvora::test {

// As in the schedule tests: a text that fails to parse fails the test and yields 0.
inline TDateTime at(const char* text)
{
    TDateTime v = 0;
    EXPECT_TRUE(ParseDateTimeText(text, v)) << text;
    return v;
}

// The wall clock is either set by hand, or, once `zoned`, read from a system time
// through the local time zone, as the service reads it: then it goes back and
// jumps at the changes of summer time.
class FakeClock : public ServiceClock {
public:
    TDateTime Now() override
    {
        if (!zoned) return wall;
        // Whole seconds go through the local zone, and the remaining milliseconds are added as a
        // fraction of a day. Example: unix_ms 1500 gives the local time of second 1 plus
        // 500/86400000 of a day.
        return DateTimeFromUnix(static_cast<std::time_t>(unix_ms / 1000)) + (unix_ms % 1000) / 86400000.0;
    }
    int64_t MonotonicMs() override { return mono; }
    // Moves monotonic, Unix and hand-set wall time together; ms / 86400000 turns milliseconds into
    // days, so 60000 ms adds 1/1440.
    void pass(int64_t ms)
    {
        mono += ms;
        unix_ms += ms;
        wall += static_cast<double>(ms) / 86400000.0;
    }
    // From here on, Now reads unix_ms through the zone and ignores `wall`; mono is left as it is.
    void zone_at(int64_t unix_seconds)
    {
        zoned = true;
        unix_ms = unix_seconds * 1000;
    }
    TDateTime wall = 0;
    int64_t mono = 1000000;
    bool zoned = false;
    int64_t unix_ms = 0;
};

// The local time zone of the test's process, set for a scope.
class ScopedTimeZone {
public:
    // Saves whether TZ was set and its value, then calls tzset so that local-time conversions see
    // the new zone at once.
    explicit ScopedTimeZone(const char* zone)
    {
        if (const char* before = std::getenv("TZ")) before_ = before;
        had_ = std::getenv("TZ") != nullptr;
        setenv("TZ", zone, 1);
        tzset();
    }
    // Puts back the old TZ, or removes it if there was none, so later tests get the process's own
    // zone again. Copying is deleted so this runs only once.
    ~ScopedTimeZone()
    {
        if (had_)
            setenv("TZ", before_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::string before_;
    bool had_ = false;
};

// Timers fire only when the test winds the clock on, in the order they fall due.
class FakeTimerHost : public ServiceTimerHost {
public:
    explicit FakeTimerHost(FakeClock& clock) : clock_(clock) {}

    class Timer : public ScheduleTimer {
    public:
        // Each timer enters the host's list on construction and leaves it on destruction, so the
        // host must outlive every timer it made.
        Timer(FakeTimerHost& host, std::function<void()> fire) : host_(host), fire_(std::move(fire))
        {
            host_.timers_.push_back(this);
        }
        ~Timer() override { host_.timers_.erase(std::find(host_.timers_.begin(), host_.timers_.end(), this)); }
        // The due time is relative to the monotonic clock at the call; calling start again
        // replaces it.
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
        // active_ is cleared before the callback, so a callback that restarts its own timer leaves
        // it active.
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
        // Each pass picks the earliest active timer due by `end`, taking the first in the list on
        // a tie, moves the clocks to its due time and fires it. The list is scanned afresh each
        // pass, so timers started by a callback inside the window also fire. Example:
        // advance(5000) with timers due in 1000 and 3000 passes 1000 and fires, passes 2000 and
        // fires, then passes the last 2000.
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
    // Only the text is kept; count matches whole lines exactly.
    void Entry(const char*, int, const std::string& text) override { lines.push_back(text); }
    int count(const std::string& text) const { return static_cast<int>(std::count(lines.begin(), lines.end(), text)); }
    std::vector<std::string> lines;
};

// Counts what the engine holds; `held_elsewhere` plays another program holding it.
class CountingLock : public CatalogLock {
public:
    // depth rises with each successful entry and falls with each Leave, so a test can check that
    // the engine released every hold. While held_elsewhere is set, entry fails and depth does not
    // change.
    bool TryEnter() override
    {
        if (held_elsewhere) return false;
        ++depth;
        return true;
    }
    void Leave() override { --depth; }
    int depth = 0;
    bool held_elsewhere = false;
};

class FakeWatch : public DirectoryWatch {
public:
    // Counts every attempt. When not openable it fails with error '2' and keeps no callback;
    // otherwise tests raise events through `callback`.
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
    // Dropping the callback lets a test see that the watch was stopped.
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
    // Winds the clock by first_load_ms and then zeroes it, so only the first query is slow; the
    // query itself is the real one.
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

// Unlike the xml helper of the schedule tests, until comes before the extra elements here.
inline std::string schedule(const std::string& type, const std::string& date, const std::string& time,
                            const std::string& extra = "")
{
    return "<schedule><type>" + type + "</type><date>" + date + "</date><time>" + time +
           "</time><until>23:59:59</until>" + extra + "</schedule>";
}

class SchedulerEngineTest : public ::testing::Test {
protected:
    // timers and catalog take clock and dir, which are declared before them and so are built
    // first. The catalogue is created once and then disconnected, so the file exists for exec
    // while the engine later connects on its own.
    SchedulerEngineTest() : timers(clock), catalog(dir.file("catalog.dat"), clock)
    {
        clock.wall = at("2024-03-01 10:00:00");
        std::string error;
        EXPECT_TRUE(catalog.Connect(error)) << error;  // a new catalogue, built by the shared ladder
        catalog.Disconnect();
    }

    // Opens a connection of its own for each statement, so each write is committed before the
    // engine reads it. A failed open ends this helper early through ASSERT.
    void exec(const std::string& sql)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(dir.file("catalog.dat").c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }

    // nextruntime starts as 'old' so a test can see whether the engine rewrote it. The returned
    // number counts calls and is used by tests as the row's id.
    int addJob(const std::string& name, const std::string& xml, int use_schedule = 1)
    {
        exec("insert into tbljob (jobname, schedule, use_schedule, nextruntime) values ('" + name + "', '" + xml +
             "', " + std::to_string(use_schedule) + ", 'old')");
        return ++jobs;
    }

    void setSchedule(int id, const std::string& xml)
    {
        exec("update tbljob set schedule='" + xml + "' where id=" + std::to_string(id));
    }

    // How many times job `id` was started.
    int startsOf(int id) const
    {
        const std::string arg = "jobid=" + std::to_string(id);
        return static_cast<int>(std::count_if(started.begin(), started.end(),
                                              [&](const auto& argv) { return argv.size() > 1 && argv[1] == arg; }));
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

    // The engine is made and started on the first call, so tests set the clock and add rows
    // beforehand. start_agent records argv and the wall time and returns start_error, letting a
    // test make starts fail.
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
                                            started_at.push_back(clock.Now());
                                            return start_error;
                                        },
                                    .schedule_folder = dir.path() + "/Schedule/"});
            engine_->StartEngine();
        }
        return *engine_;
    }

    // Null when the engine holds no item for id. It calls engine(), so it starts the engine if it
    // is not yet running.
    ScheduleTimer* jobTimer(int id) { return engine().FindItem(id) ? engine().FindItem(id)->timer.get() : nullptr; }

    TempDir dir;
    FakeClock clock;
    FakeTimerHost timers;
    RecordingLog log;
    CountingLock lock;
    FakeWatch watch;
    SlowFirstLoadCatalog catalog;
    std::vector<std::vector<std::string>> started;
    std::vector<TDateTime> started_at;  // the wall clock at each start
    int start_error = 0;
    int jobs = 0;
    // Declared last so it is destroyed first, while the clock, timer host, catalogue and the rest
    // it points to still exist.
    std::unique_ptr<THalvoraSchedulerEngine> engine_;
};

}  // namespace halvora::test
