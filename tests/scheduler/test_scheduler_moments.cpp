// Every planned moment of a job starts once: through reloads landing next to it,
// edits and deletes saved just before it, clocks that go back or jump over it at
// the changes of summer time, and other programs holding the lock or the catalogue.
#include "scheduler_engine_fixture.h"

namespace {

using namespace halvora::test;

constexpr int64_t kSecond = 1000;

enum class Reload { Notice, Hangup, PeriodicRefresh };

struct ReloadCase {
    Reload reload;
    int64_t after_due_ms;  // where the reload lands, from the due moment
};

std::string caseName(const ReloadCase& c)
{
    const char* names[] = {"Notice", "Hangup", "PeriodicRefresh"};
    return std::string(names[static_cast<int>(c.reload)]) + (c.after_due_ms < 0 ? "Before" : "After") +
           std::to_string(c.after_due_ms < 0 ? -c.after_due_ms : c.after_due_ms) + "ms";
}

void PrintTo(const ReloadCase& c, std::ostream* out) { *out << caseName(c); }

class ReloadNearTheMoment : public SchedulerEngineTest, public ::testing::WithParamInterface<ReloadCase> {};

// A daily job due at 10:05:00, before the first periodic refresh unless that is
// the reload, and one reload placed next to that moment: the job starts once,
// within two seconds after it, and is planned for tomorrow.
TEST_P(ReloadNearTheMoment, NeverLosesNorDoublesTheRun)
{
    const ReloadCase c = GetParam();
    const TDateTime due = at("2024-03-01 10:05:00");
    const TDateTime reload_at = due + c.after_due_ms / 86400000.0;
    const int id = addJob("near", schedule("1", "2024-03-01", "10:05:00"));
    const int64_t refresh = THalvoraSchedulerEngine::kRefreshMs;
    // The periodic refresh comes kRefreshMs after the start: start so that it lands there.
    clock.wall = c.reload == Reload::PeriodicRefresh ? reload_at - refresh / 86400000.0 : at("2024-03-01 10:00:00");
    engine();
    const auto ms_until = [&](TDateTime when) { return std::llround((when - clock.Now()) * 86400000.0); };

    switch (c.reload) {
    case Reload::Notice:
        // The refresh follows the notice after its quiet time.
        timers.advance(ms_until(reload_at) - THalvoraSchedulerEngine::kDirDebounceMs);
        watch.callback(false, "");
        timers.advance(THalvoraSchedulerEngine::kDirDebounceMs);
        ASSERT_EQ(log.count("schedule changed, refresh data"), 1);
        break;
    case Reload::Hangup:
        timers.advance(ms_until(reload_at));
        engine().ServiceControl(THalvoraSchedulerEngine::kReloadControlCode);
        break;
    case Reload::PeriodicRefresh: timers.advance(ms_until(reload_at)); break;
    }
    timers.advance(ms_until(due) + 2 * kSecond);
    ASSERT_EQ(startsOf(id), 1) << caseName(c);
    const double late_ms = (started_at[0] - due) * 86400000.0;
    EXPECT_GE(late_ms, 0);
    EXPECT_LE(late_ms, 2001);
    timers.advance(THalvoraSchedulerEngine::kReplanDelayMs + 60 * kSecond);
    EXPECT_EQ(startsOf(id), 1);
    EXPECT_EQ(nextRunTime(id), "2024-03-02 10:05:00");
}

INSTANTIATE_TEST_SUITE_P(Moments, ReloadNearTheMoment,
                         ::testing::Values(ReloadCase{Reload::Notice, -30000}, ReloadCase{Reload::Notice, -500},
                                           ReloadCase{Reload::Notice, 400}, ReloadCase{Reload::Hangup, -30000},
                                           ReloadCase{Reload::Hangup, -500}, ReloadCase{Reload::Hangup, 400},
                                           ReloadCase{Reload::PeriodicRefresh, -30000},
                                           ReloadCase{Reload::PeriodicRefresh, -400},
                                           ReloadCase{Reload::PeriodicRefresh, 160},
                                           ReloadCase{Reload::PeriodicRefresh, 900}),
                         [](const auto& info) { return caseName(info.param); });

// Changes saved a few seconds before a job's moment, each followed by the notice.
TEST_F(SchedulerEngineTest, AChangeSavedSecondsBeforeTheMomentDecidesWhatRuns)
{
    const int moved = addJob("moved", schedule("1", "2024-03-01", "10:00:30"));
    const int deleted = addJob("deleted", schedule("1", "2024-03-01", "10:00:30"));
    const int paused = addJob("paused", schedule("1", "2024-03-01", "10:00:30"));
    const int kept = addJob("kept", schedule("1", "2024-03-01", "10:00:30"));
    engine();
    timers.advance(20 * kSecond);
    setSchedule(moved, schedule("1", "2024-03-01", "10:01:10"));
    exec("delete from tbljob where id=" + std::to_string(deleted));
    setSchedule(paused, schedule("1", "2024-03-01", "10:00:30", "<pause>1</pause>"));
    watch.callback(false, "");
    timers.advance(THalvoraSchedulerEngine::kDirDebounceMs);  // the refresh lands 8 s before the moment

    timers.advance(12 * kSecond);
    EXPECT_EQ(startsOf(moved), 0);
    EXPECT_EQ(startsOf(deleted), 0);
    EXPECT_EQ(startsOf(paused), 0);
    EXPECT_EQ(startsOf(kept), 1);
    EXPECT_EQ(nextRunTime(moved), "2024-03-01 10:01:10");
    EXPECT_EQ(nextRunTime(paused), "Paused");
    timers.advance(40 * kSecond);
    EXPECT_EQ(startsOf(moved), 1);
    EXPECT_EQ(nextRunTime(moved), "2024-03-02 10:01:10");
    EXPECT_EQ(nextRunTime(kept), "2024-03-02 10:00:30");
    EXPECT_EQ(startsOf(deleted) + startsOf(paused), 0);
}

// Changes saved half a second before the moment, then the notice: its reload comes
// only after the jobs' timers, which read each job's saved row before its run.
TEST_F(SchedulerEngineTest, AChangeSavedWithinASecondOfTheMomentDecidesWhatRuns)
{
    const std::string daily = schedule("1", "2024-03-01", "10:00:30");
    const int moved = addJob("moved", daily);
    const int deleted = addJob("deleted", daily);
    const int paused = addJob("paused", daily);
    const int weekly = addJob("weekly", daily);
    const int unscheduled = addJob("unscheduled", daily);
    const int kept = addJob("kept", daily);
    engine();
    timers.advance(29500);
    setSchedule(moved, schedule("1", "2024-03-01", "10:00:50"));
    exec("delete from tbljob where id=" + std::to_string(deleted));
    setSchedule(paused, schedule("1", "2024-03-01", "10:00:30", "<pause>1</pause>"));
    // Mondays only, from a Monday: 2024-03-01 is a Friday.
    setSchedule(weekly, schedule("2", "2024-02-26", "10:00:30", "<weekdays>2</weekdays>"));
    exec("update tbljob set use_schedule=0 where id=" + std::to_string(unscheduled));
    watch.callback(false, "");

    timers.advance(1600);  // the timers came at 10:00:31, the reload is still to come
    EXPECT_EQ(log.count("schedule changed, refresh data"), 0);
    EXPECT_EQ(startsOf(kept), 1);
    for (const int id : {moved, deleted, paused, weekly, unscheduled}) EXPECT_EQ(startsOf(id), 0) << id;
    for (const char* line : {"Job 'moved' is no longer due on 2024-03-01 10:00:30 , not started.",
                             "Job 'deleted' was deleted , not started.", "Job 'paused' was paused , not started.",
                             "Job 'weekly' is no longer due on 2024-03-01 10:00:30 , not started.",
                             "Job 'unscheduled' no longer uses a schedule , not started.", "Task 'paused' paused."})
        EXPECT_EQ(log.count(line), 1) << line;
    EXPECT_EQ(nextRunTime(moved), "2024-03-01 10:00:50");
    EXPECT_EQ(nextRunTime(paused), "Paused");
    EXPECT_EQ(nextRunTime(weekly), "2024-03-04 10:00:30");
    EXPECT_EQ(engine().FindItem(deleted), nullptr);
    EXPECT_EQ(engine().FindItem(unscheduled), nullptr);

    timers.advance(30 * kSecond);
    EXPECT_EQ(log.count("schedule changed, refresh data"), 1);
    EXPECT_EQ(startsOf(moved), 1);
    EXPECT_EQ(startsOf(kept), 1);
    EXPECT_EQ(startsOf(deleted) + startsOf(paused) + startsOf(weekly) + startsOf(unscheduled), 0);
    EXPECT_EQ(nextRunTime(moved), "2024-03-02 10:00:50");
    EXPECT_EQ(nextRunTime(kept), "2024-03-02 10:00:30");
    EXPECT_EQ(lock.depth, 0);
}

enum class Brought { NewJob, MovedTime, WeeklyMadeDaily };

struct BroughtCase {
    Reload reload;  // Notice or Hangup
    Brought change;
};

std::string broughtName(const BroughtCase& c)
{
    const char* changes[] = {"NewJob", "MovedTime", "WeeklyMadeDaily"};
    return std::string(c.reload == Reload::Notice ? "Notice" : "Hangup") + changes[static_cast<int>(c.change)];
}

void PrintTo(const BroughtCase& c, std::ostream* out) { *out << broughtName(c); }

class MomentBroughtInLate : public SchedulerEngineTest, public ::testing::WithParamInterface<BroughtCase> {};

// A change that brings in a moment at 10:05:00, read by a reload half a second
// before it: the moment starts, once, as the job's others do.
TEST_P(MomentBroughtInLate, StartsOnceWhenTheReloadLandsInItsLastSecond)
{
    const BroughtCase c = GetParam();
    const TDateTime due = at("2024-03-01 10:05:00");
    int id = 0;
    if (c.change == Brought::MovedTime) id = addJob("brought", schedule("1", "2024-03-01", "11:00:00"));
    if (c.change == Brought::WeeklyMadeDaily)
        id = addJob("brought", schedule("2", "2024-02-26", "10:05:00", "<weekdays>2</weekdays>"));
    engine();
    const auto ms_until = [&](TDateTime when) { return std::llround((when - clock.Now()) * 86400000.0); };
    const int64_t reload_before = 500;
    timers.advance(ms_until(due) - reload_before -
                   (c.reload == Reload::Notice ? THalvoraSchedulerEngine::kDirDebounceMs : 0));
    const std::string saved = schedule("1", "2024-02-26", "10:05:00");
    if (c.change == Brought::NewJob)
        id = addJob("brought", saved);
    else
        setSchedule(id, saved);
    if (c.reload == Reload::Notice) {
        watch.callback(false, "");
        timers.advance(THalvoraSchedulerEngine::kDirDebounceMs);
        ASSERT_EQ(log.count("schedule changed, refresh data"), 1);
    } else {
        engine().ServiceControl(THalvoraSchedulerEngine::kReloadControlCode);
    }
    ASSERT_EQ(ms_until(due), reload_before);

    timers.advance(reload_before + 2 * kSecond);
    ASSERT_EQ(startsOf(id), 1) << broughtName(c);
    EXPECT_GE(started_at[0], due);
    timers.advance(THalvoraSchedulerEngine::kReplanDelayMs + 60 * kSecond);
    EXPECT_EQ(startsOf(id), 1);
    EXPECT_EQ(nextRunTime(id), "2024-03-02 10:05:00");
}

INSTANTIATE_TEST_SUITE_P(Changes, MomentBroughtInLate,
                         ::testing::Values(BroughtCase{Reload::Notice, Brought::NewJob},
                                           BroughtCase{Reload::Notice, Brought::MovedTime},
                                           BroughtCase{Reload::Notice, Brought::WeeklyMadeDaily},
                                           BroughtCase{Reload::Hangup, Brought::NewJob},
                                           BroughtCase{Reload::Hangup, Brought::MovedTime},
                                           BroughtCase{Reload::Hangup, Brought::WeeklyMadeDaily}),
                         [](const auto& info) { return broughtName(info.param); });

// A job saved while another program holds the agents' lock and due during the
// hold: once the reload can read it, the moment starts late, once, and says so.
TEST_F(SchedulerEngineTest, AMomentDueWhileTheLockIsHeldStartsLateOnceTheReloadCanReadIt)
{
    engine();
    for (const int64_t hold_seconds : {10, 60, 200}) {
        SCOPED_TRACE(hold_seconds);
        const TDateTime due = at(DateTimeText(clock.Now() + 5.0 / 86400).c_str());
        log.lines.clear();
        started.clear();
        started_at.clear();
        lock.held_elsewhere = true;
        const std::string name = "held" + std::to_string(hold_seconds);
        const int id = addJob(name, schedule("0", FormatDateTime("yyyy-mm-dd", due), FormatDateTime("hh:nn:ss", due)));
        watch.callback(false, "");
        timers.advance(hold_seconds * kSecond);
        EXPECT_EQ(startsOf(id), 0);
        lock.held_elsewhere = false;
        timers.advance(THalvoraSchedulerEngine::kCatalogRetryMs + 2 * kSecond);
        EXPECT_EQ(log.count("The catalog can be read again."), 1);
        EXPECT_EQ(log.count("Job '" + name + "' was due on " + DateTimeText(due) + " and starts now."), 1);
        EXPECT_EQ(startsOf(id), 1);
        timers.advance(THalvoraSchedulerEngine::kReplanDelayMs + 60 * kSecond);
        EXPECT_EQ(startsOf(id), 1);
        EXPECT_EQ(nextRunTime(id), "");
    }
}

// A clock read five hours ahead at the start (a hardware clock taken in the wrong
// zone) and then corrected: the run it started is no run under the corrected
// clock, though the agent recorded it, so the moment still starts when it comes.
TEST_F(SchedulerEngineTest, ARunUnderAClockMoreThanThreeHoursAheadIsNoRunOnceItIsCorrected)
{
    clock.wall = at("2024-03-01 20:00:00");
    const int id = addJob("evening", schedule("1", "2024-03-01", "20:05:00"));
    engine();
    timers.advance(360 * kSecond);
    ASSERT_EQ(startsOf(id), 1);
    exec("update tbljob set lastruntime='2024-03-01 20:05:01' where id=" + std::to_string(id));
    clock.wall -= 5.0 / 24;
    timers.advance(2 * kSecond);
    ASSERT_EQ(log.count("User changed system time."), 1);
    ASSERT_EQ(DateTimeText(clock.Now()), "2024-03-01 15:06:02");

    timers.advance(5 * 3600 * kSecond);  // past 20:05 again, through many reloads
    EXPECT_EQ(startsOf(id), 2);
    EXPECT_NEAR((started_at[1] - at("2024-03-01 20:05:00")) * 86400, 1, 1);
    EXPECT_EQ(nextRunTime(id), "2024-03-02 20:05:00");
}

// A clock put back an hour right after a run: the moment that ran is not run again
// when the clock reaches it a second time.
TEST_F(SchedulerEngineTest, AClockPutBackDoesNotRunAMomentAgain)
{
    const int id = addJob("back", schedule("1", "2024-03-01", "10:00:30"));
    engine();
    timers.advance(40 * kSecond);
    ASSERT_EQ(startsOf(id), 1);
    clock.wall -= 1.0 / 24;
    timers.advance(2 * kSecond);
    ASSERT_EQ(log.count("User changed system time."), 1);
    EXPECT_EQ(nextRunTime(id), "2024-03-02 10:00:30");
    timers.advance(3600 * kSecond);
    EXPECT_EQ(startsOf(id), 1);
}

// Summer time in Berlin ends on 2026-10-25 at 03:00 CEST, when the clock goes back to
// 02:00 CET, so 02:59:30 comes twice; it begins on 2026-03-29 at 02:00 CET, when the
// clock jumps to 03:00 CEST, so 02:00 to 02:59:59 never come.
constexpr int64_t kAutumnChangeUtc = 1792890000;  // 2026-10-25 01:00:00 UTC
constexpr int64_t kSpringChangeUtc = 1774746000;  // 2026-03-29 01:00:00 UTC

class SummerTimeChange : public SchedulerEngineTest {
protected:
    ScopedTimeZone zone{"Europe/Berlin"};
};

TEST_F(SummerTimeChange, TheHourThatComesTwiceRunsADailyJobOnce)
{
    clock.zone_at(kAutumnChangeUtc - 600);
    ASSERT_EQ(DateTimeText(clock.Now()), "2026-10-25 02:50:00");
    const int id = addJob("autumn", schedule("1", "2026-10-20", "02:59:30"));
    engine();
    timers.advance(600 * kSecond);
    ASSERT_EQ(startsOf(id), 1);
    EXPECT_NEAR((started_at[0] - at("2026-10-25 02:59:30")) * 86400, 1, 1);  // at CEST
    EXPECT_EQ(DateTimeText(clock.Now()), "2026-10-25 02:00:00");             // back an hour
    timers.advance(3600 * kSecond);
    EXPECT_EQ(startsOf(id), 1);
    EXPECT_EQ(nextRunTime(id), "2026-10-26 02:59:30");

    // A service started again within the hour that came twice knows the run from
    // the time the agent recorded.
    exec("update tbljob set lastruntime='2026-10-25 02:59:31' where id=" + std::to_string(id));
    clock.zone_at(kAutumnChangeUtc + 1200);
    ASSERT_EQ(DateTimeText(clock.Now()), "2026-10-25 02:20:00");
    engine_.reset();
    engine();
    EXPECT_EQ(nextRunTime(id), "2026-10-26 02:59:30");
    timers.advance(3600 * kSecond);
    EXPECT_EQ(startsOf(id), 1);
}

TEST_F(SummerTimeChange, TheHourThatNeverComesStartsItsMomentsWhenItIsOver)
{
    clock.zone_at(kSpringChangeUtc - 1200);
    ASSERT_EQ(DateTimeText(clock.Now()), "2026-03-29 01:40:00");
    const int daily = addJob("spring", schedule("1", "2026-03-20", "02:30:00"));
    const int minutely = addJob("minutely",
                                schedule("1", "2026-03-20", "00:00:00", "<repeat>1</repeat><every>1</every>"));
    engine();
    timers.advance(1200 * kSecond - 1);  // the last millisecond of 01:59:59 CET
    EXPECT_EQ(startsOf(daily), 0);
    const int before = startsOf(minutely);
    EXPECT_EQ(before, 19);  // 01:41 to 01:59

    timers.advance(10 * kSecond);
    // 02:30 and the minute job's 02:00 do not exist: each starts once, as the clock reaches 03:00.
    EXPECT_EQ(startsOf(daily), 1);
    EXPECT_EQ(startsOf(minutely), before + 1);
    EXPECT_EQ(log.count("Job 'spring' was due on 2026-03-29 02:30:00 and starts now."), 1);
    timers.advance(600 * kSecond);
    EXPECT_EQ(startsOf(daily), 1);
    EXPECT_EQ(startsOf(minutely), before + 11);  // and then 03:01 to 03:10
    EXPECT_EQ(nextRunTime(daily), "2026-03-30 02:30:00");
    EXPECT_EQ(nextRunTime(minutely), "2026-03-29 03:11:00");
}

// Another program holds the agents' lock over a due moment and a notice: the run
// starts on time, the notice's reload and the next run times wait for the lock.
TEST_F(SchedulerEngineTest, AHeldLockDelaysTheReloadButNoRun)
{
    const int id = addJob("during", schedule("1", "2024-03-01", "10:00:20"));
    engine();
    lock.held_elsewhere = true;
    const int added_later = addJob("added", schedule("1", "2024-03-01", "10:00:40"));
    watch.callback(false, "");
    timers.advance(THalvoraSchedulerEngine::kDirDebounceMs);
    EXPECT_EQ(log.count("The lock halvora_agent is held by another program."), 1);
    EXPECT_EQ(log.count("Keep 1 scheduled jobs until the catalog can be read."), 1);
    EXPECT_EQ(engine().FindItem(added_later), nullptr);

    timers.advance(25 * kSecond);
    EXPECT_EQ(startsOf(id), 1);
    EXPECT_EQ(DateTimeText(started_at[0]), "2024-03-01 10:00:21");
    EXPECT_EQ(nextRunTime(id), "2024-03-01 10:00:20");                              // its next run waits for the lock
    EXPECT_EQ(log.count("The lock halvora_agent is held by another program."), 1);  // said once

    lock.held_elsewhere = false;
    timers.advance(THalvoraSchedulerEngine::kCatalogRetryMs);
    EXPECT_EQ(log.count("The catalog can be read again."), 1);
    EXPECT_EQ(nextRunTime(id), "2024-03-02 10:00:20");
    EXPECT_EQ(nextRunTime(added_later), "2024-03-01 10:00:40");
    timers.advance(20 * kSecond);
    EXPECT_EQ(startsOf(added_later), 1);
    EXPECT_EQ(startsOf(id), 1);
    EXPECT_EQ(lock.depth, 0);
}

// The same with the catalogue itself held in a write transaction by another
// connection: nothing waits on it for more than a moment.
TEST_F(SchedulerEngineTest, AHeldCatalogueDelaysTheWritesButNoRun)
{
    const int id = addJob("during", schedule("1", "2024-03-01", "10:00:05"));
    engine();
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(dir.file("catalog.dat").c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    engine().ServiceControl(THalvoraSchedulerEngine::kReloadControlCode);
    timers.advance(9 * kSecond);
    EXPECT_EQ(startsOf(id), 1);
    EXPECT_EQ(DateTimeText(started_at[0]), "2024-03-01 10:00:06");
    EXPECT_EQ(nextRunTime(id), "2024-03-01 10:00:05");

    ASSERT_EQ(sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(holder);
    timers.advance(THalvoraSchedulerEngine::kCatalogRetryMs);
    EXPECT_EQ(nextRunTime(id), "2024-03-02 10:00:05");
    EXPECT_EQ(startsOf(id), 1);
    EXPECT_EQ(lock.depth, 0);
}

// The catalogue removed or emptied under the running service: it keeps its
// schedules, says so, makes no new catalogue and reads the one that comes back.
TEST_F(SchedulerEngineTest, AVanishedCatalogueKeepsTheSchedulesUntilItComesBack)
{
    namespace fs = std::filesystem;
    const int id = addJob("kept", schedule("1", "2024-03-01", "10:00:30"));
    engine();
    fs::copy_file(dir.file("catalog.dat"), dir.file("saved.dat"));
    for (const bool emptied : {false, true}) {
        SCOPED_TRACE(emptied ? "emptied" : "removed");
        log.lines.clear();
        if (emptied)
            halvora::test::writeFile(dir.file("catalog.dat"), "");
        else
            fs::remove(dir.file("catalog.dat"));
        engine().RefreshSchedules(true);
        EXPECT_EQ(log.count("Failed to connect to database."), 1);
        EXPECT_EQ(log.count("Keep 1 scheduled jobs until the catalog can be read."), 1);
        EXPECT_EQ(log.count("No scheudle defined."), 0);
        EXPECT_NE(engine().FindItem(id), nullptr);
        timers.advance(5 * THalvoraSchedulerEngine::kCatalogRetryMs);
        EXPECT_EQ(fs::exists(dir.file("catalog.dat")) ? fs::file_size(dir.file("catalog.dat")) : 0u, 0u);

        fs::copy_file(dir.file("saved.dat"), dir.file("catalog.dat"), fs::copy_options::overwrite_existing);
        timers.advance(THalvoraSchedulerEngine::kCatalogRetryMs);
        EXPECT_EQ(log.count("The catalog can be read again."), 1);
    }
    timers.advance(30 * kSecond);
    EXPECT_EQ(startsOf(id), 1);
    EXPECT_EQ(nextRunTime(id), "2024-03-02 10:00:30");
}

// The catalogue removed or emptied with a job due in the gap: no run starts, as it
// could not read its job, and the moment starts late, once, when the file is back.
TEST_F(SchedulerEngineTest, AMomentDueWhileTheCatalogueIsGoneStartsOnceItIsBack)
{
    namespace fs = std::filesystem;
    const int id = addJob("gap", schedule("1", "2024-03-01", "10:00:10", "<repeat>1</repeat><every>10</every>"));
    engine();
    fs::copy_file(dir.file("catalog.dat"), dir.file("saved.dat"));
    int runs = 0;
    for (const bool emptied : {false, true}) {
        SCOPED_TRACE(emptied ? "emptied" : "removed");
        log.lines.clear();
        const std::string due = DateTimeText(engine().FindItem(id)->next_run);
        if (emptied)
            halvora::test::writeFile(dir.file("catalog.dat"), "");
        else
            fs::remove(dir.file("catalog.dat"));
        timers.advance(std::llround((engine().FindItem(id)->next_run - clock.Now()) * 86400000.0) + 60 * kSecond);
        EXPECT_EQ(startsOf(id), runs);
        EXPECT_EQ(log.count("The catalog is missing or empty , Job 'gap' due on " + due + " waits for it."), 1);
        EXPECT_EQ(fs::exists(dir.file("catalog.dat")) ? fs::file_size(dir.file("catalog.dat")) : 0u, 0u);

        fs::copy_file(dir.file("saved.dat"), dir.file("catalog.dat"), fs::copy_options::overwrite_existing);
        timers.advance(THalvoraSchedulerEngine::kCatalogRetryMs + 2 * kSecond);
        EXPECT_EQ(log.count("The catalog can be read again."), 1);
        EXPECT_EQ(log.count("Job 'gap' was due on " + due + " and starts now."), 1);
        EXPECT_EQ(startsOf(id), ++runs);
        timers.advance(THalvoraSchedulerEngine::kReplanDelayMs);
        EXPECT_EQ(startsOf(id), runs);
    }
    EXPECT_EQ(lock.depth, 0);
}

}  // namespace
