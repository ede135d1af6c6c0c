// The service core driven by a hand-wound clock and timer host, over a real
// SQLite catalogue file.
#include "scheduler_engine_fixture.h"

namespace {

using namespace halvora::test;

TEST_F(SchedulerEngineTest, JobDueInHalfAnHourIsArmedStartedAndPlannedAgain)
{
    const int id = addJob("nightly", schedule("1", "2024-03-01", "10:30:00"));
    engine();
    EXPECT_EQ(nextRunTime(id), "2024-03-01 10:30:00");
    EXPECT_EQ(log.count("Job 'nightly' will run on: 2024-03-01 10:30:00"), 1);
    ASSERT_TRUE(jobTimer(id) && jobTimer(id)->active());
    // The engine's clock starts at 10:00:00, so 10:30:00 is 1,800,000 ms away; the timer waits one
    // more second, giving 1,801,000 ms.
    EXPECT_EQ(jobTimer(id)->interval(), 1800 * 1000 + 1000);
    EXPECT_EQ(lock.depth, 0);
    EXPECT_FALSE(catalog.Connected());

    timers.advance(1800 * 1000);
    EXPECT_TRUE(started.empty());
    // The run starts on the extra second, not at the due moment itself.
    timers.advance(1000);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0][1], "jobid=" + std::to_string(id));
    EXPECT_EQ(log.count("************* [nightly] OK run command line : " + engine().FindItem(id)->command_line), 1);

    // Within three more seconds after the run, the next day's moment is planned from the saved
    // schedule.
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
    // The loop steps one second at a time, so waited is rounded up to a whole second.
    while (!jobTimer(id)->active() && waited < 7200 * 1000) {
        timers.advance(1000);
        waited += 1000;
    }
    ASSERT_TRUE(jobTimer(id)->active());
    const int64_t refresh = THalvoraSchedulerEngine::kRefreshMs;
    // With 333,333 ms per refresh, 3,600,000 / 333,333 is 10, so the eleventh refresh at 3,666,663
    // ms is the first with the job under an hour away (7,200,000 − 3,666,663 = 3,533,337 ms);
    // waited becomes 3,667,000.
    const int64_t arming_refresh = (3600 * 1000 / refresh + 1) * refresh;  // the first one under an hour before
    EXPECT_EQ(waited, (arming_refresh + 999) / 1000 * 1000);
    // This brings the total to 7,201,000 ms, one second past 12:00:00, which is where the timer's
    // extra second puts the start.
    timers.advance(7200 * 1000 - waited + 1000);
    EXPECT_EQ(started.size(), 1u);
}

TEST_F(SchedulerEngineTest, RefreshRebuildsEveryItemFromWhatWasSaved)
{
    const int soon = addJob("soon", schedule("0", "2024-03-01", "10:00:05"));
    const int later = addJob("later", schedule("0", "2024-03-01", "10:20:00"));
    const int stale = addJob("stale", schedule("0", "2024-03-01", "09:00:00"));
    engine();
    // A type-0 job due at 09:00, before the 10:00 start, gets no next run time but stays among the
    // items, as the count of three below shows.
    EXPECT_EQ(nextRunTime(stale), "");
    EXPECT_EQ(log.count("stale: Get next time second =0 "), 1);
    setSchedule(soon, schedule("0", "2024-03-01", "10:00:06"));
    setSchedule(later, schedule("0", "2024-03-01", "10:30:00"));
    log.lines.clear();
    // The refresh rebuilds every item from the rows saved above, not from the items already held.
    engine().RefreshSchedules(true);
    EXPECT_EQ(nextRunTime(soon), "2024-03-01 10:00:06");
    // From 10:00:00, 10:00:06 is 6 s away plus the one-second margin, giving 7000 ms.
    EXPECT_EQ(jobTimer(soon)->interval(), 7000);
    EXPECT_EQ(nextRunTime(later), "2024-03-01 10:30:00");
    EXPECT_EQ(log.count("Job 'later' will run on: 2024-03-01 10:30:00"), 1);
    EXPECT_EQ(engine().Items().size(), 3u);
    timers.advance(7000);
    EXPECT_EQ(startsOf(soon), 1);
}

TEST_F(SchedulerEngineTest, AStartAtAClockJumpIsLeftToTheClockCheckAndNotLost)
{
    const int id = addJob("jump", schedule("0", "2024-03-01", "10:00:10"));
    engine();
    ASSERT_EQ(jobTimer(id)->interval(), 11000);
    timers.advance(10500);
    // 1/24 of a day is one hour, added only to the wall clock.
    clock.wall += 1.0 / 24;  // the wall clock moves an hour on; real time does not
    timers.advance(500);
    EXPECT_EQ(log.count("System time changed , winter time or summer time"), 1);
    // The check comes at once, plans again from the new clock, and the moment it
    // jumped over starts then, once.
    EXPECT_EQ(log.count("User changed system time."), 1);
    // The refresh at startup and the one after the clock change make two.
    EXPECT_EQ(log.count("Refresh schedule settings."), 2);
    EXPECT_EQ(log.count("Job 'jump' was due on 2024-03-01 10:00:10 and starts now."), 1);
    EXPECT_EQ(startsOf(id), 1);
    timers.advance(3000 + 2000);
    EXPECT_EQ(startsOf(id), 1);
    EXPECT_EQ(log.count("User changed system time."), 1);
    // A type-0 job has no moment after its one run.
    EXPECT_EQ(nextRunTime(id), "");
}

TEST_F(SchedulerEngineTest, ASlowFirstLoadIsNoClockChangeForAJobDueRightAfterIt)
{
    // The load takes 8 s; the job falls due 3 s after it ends.
    const int id = addJob("prompt", schedule("1", "2024-03-01", "10:00:11"));
    // The first load moves both clocks by 8 s, to 10:00:08, so the job is 3 s away once loading
    // ends and is not taken for a missed moment.
    catalog.first_load_ms = 8000;
    engine();
    ASSERT_TRUE(jobTimer(id) && jobTimer(id)->active());
    // 3 s to the moment plus the one-second margin.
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
    // pass moves wall and real time together, so the gap seen on the next timer tick matches on
    // both clocks.
    clock.pass(30000);  // the loop was busy: both clocks moved, no timer ran
    timers.advance(0);
    EXPECT_EQ(log.count("User changed system time."), 0);
}

TEST_F(SchedulerEngineTest, ATimerFiringEarlyWaitsForTheRest)
{
    const int id = addJob("early", schedule("0", "2024-03-01", "10:10:00"));
    engine();
    // The job's timer is the last one created by the engine.
    auto* host_timer = timers.timers_.back();  // the job's own host timer
    clock.pass(100 * 1000);
    host_timer->fire();
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(host_timer->active());
    // Fired at 10:01:40, the timer re-arms for the 500 s still left to 10:10:00 plus the
    // one-second margin.
    EXPECT_EQ(host_timer->interval(), 501 * 1000);
    timers.advance(501 * 1000);
    EXPECT_EQ(started.size(), 1u);
    (void)id;
}

TEST_F(SchedulerEngineTest, PausedBrokenAndMissingSchedules)
{
    const int paused = addJob("held", schedule("1", "2024-03-01", "10:30:00", "<pause>1</pause>"));
    // A schedule with a type but no date fails to parse, leaving the placeholder shown below as
    // its next run time.
    const int broken = addJob("broken", "<schedule><type>1</type></schedule>");
    addJob("off", schedule("1", "2024-03-01", "10:30:00"), 0);
    engine();
    EXPECT_EQ(log.count("Task 'held' paused."), 1);
    EXPECT_EQ(nextRunTime(paused), "Paused");
    EXPECT_EQ(nextRunTime(broken), "old");
    EXPECT_EQ(log.count("Failed to PraseSchedule schedule , error=Failed to prase date string : "), 1);
    // Of the three jobs, only one becomes an item.
    EXPECT_EQ(engine().Items().size(), 1u);

    exec("delete from tbljob");
    // The control call with this code reloads from the emptied table, and every item is dropped.
    engine().ServiceControl(168);
    EXPECT_EQ(log.count("Data Updated!  Reload Scheduled jobs."), 1);
    EXPECT_EQ(log.count("No scheudle defined."), 1);
    EXPECT_TRUE(engine().Items().empty());
}

TEST_F(SchedulerEngineTest, CatalogueFailuresGoToTheLogAndKeepTheItems)
{
    const int id = addJob("kept", schedule("1", "2024-03-01", "10:30:00"));
    engine();
    // Renaming the table makes the query fail while the connection still opens.
    exec("alter table tbljob rename to gone");
    engine().LoadAllSchedules();
    EXPECT_EQ(log.count("Failed to query schedule info."), 1);
    EXPECT_NE(engine().FindItem(id), nullptr);
    EXPECT_EQ(lock.depth, 0);

    std::string error;
    ServiceCatalog missing(dir.file("nothing/catalog.dat"));
    EXPECT_FALSE(missing.Connect(error));
    // rfind(…, 0) checks that the error text starts with the given prefix.
    EXPECT_EQ(error.rfind("Failed to create database, error=", 0), 0u) << error;

    halvora::test::writeFile(dir.file("junk.dat"), std::string(4096, 'j'));
    ServiceCatalog junk(dir.file("junk.dat"));
    EXPECT_FALSE(junk.Connect(error));
    EXPECT_EQ(error.rfind("Failed to connect to catalog (error code = 002) , error=", 0), 0u) << error;
    // A failed connect leaves the non-database file unchanged.
    EXPECT_EQ(halvora::test::readFile(dir.file("junk.dat")), std::string(4096, 'j'));

    // The service's own connection fails the same way: a trace, items kept.
    std::filesystem::remove(dir.file("catalog.dat"));
    // A directory where the catalogue file should be makes the engine's own connect fail.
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
    // The second notice restarts the quiet time, so the refresh comes 2000 ms after it, at 3500 ms
    // in total.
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
    // The failure callback carries the error text; the pending change is still refreshed once the
    // quiet time ends.
    watch.callback(true, "Input/output error");
    timers.advance(2000);
    EXPECT_EQ(log.count("Restart watch thread."), 1);
    EXPECT_EQ(watch.starts, 2);
    EXPECT_EQ(log.count("schedule changed, refresh data"), 2);
    EXPECT_EQ(nextRunTime(id), "2024-03-01 11:45:00");

    // With the directory unopenable, the periodic restart logs the open error instead of watching.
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
    // From 10:00:00, 10:00:30 plus the margin is 31 s, and 3 s more are allowed for planning the
    // next day.
    timers.advance(31000 + 3000);
    EXPECT_EQ(log.count("The specified file was not found."), 1);
    // A start that fails is still followed by planning the next moment.
    EXPECT_EQ(nextRunTime(id), "2024-03-02 10:00:30");
}

TEST_F(SchedulerEngineTest, StopDropsEveryItemAndLogsTheStop)
{
    addJob("a", schedule("1", "2024-03-01", "10:00:30"));
    engine().StopEngine();
    EXPECT_TRUE(engine().Items().empty());
    EXPECT_EQ(log.lines.back(), "service stop.");
    // Stopping removes every host timer along with the items.
    EXPECT_TRUE(timers.timers_.empty());
}

}  // namespace
