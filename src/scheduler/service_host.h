#pragma once
// What the scheduler core needs from the outside world, so that tests can drive
// it with their own clock and timers while the program uses the real ones.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/datetime.h"
#include "schedule/schefunction.h"

class ServiceClock {
public:
    virtual ~ServiceClock() = default;
    virtual TDateTime Now() = 0;        // the local wall clock
    virtual int64_t MonotonicMs() = 0;  // never jumps
};

class SystemServiceClock : public ServiceClock {
public:
    TDateTime Now() override;
    int64_t MonotonicMs() override;
};

// Creates single-shot timers that call back on the service's one event-loop thread.
class ServiceTimerHost {
public:
    virtual ~ServiceTimerHost() = default;
    virtual std::unique_ptr<ScheduleTimer> CreateTimer(std::function<void()> on_fire) = 0;
};

// One entry of the service's trace.
class ServiceLogSink {
public:
    virtual ~ServiceLogSink() = default;
    virtual void Entry(const char* source_file, int line, const std::string& text) = 0;
};

struct ScheduleRow {
    int32_t id = 0;
    std::string jobname;
    std::string schedule;
    TDateTime lastruntime = 0;  // when the agent last started the job; 0 when never
    bool use_schedule = true;
};

// The service's connection to the catalogue; a failed Connect gives its trace text.
// None of its calls waits long for another program's hold: it fails, and Busy says so.
class ScheduleCatalog {
public:
    virtual ~ScheduleCatalog() = default;
    virtual bool Connect(std::string& error) = 0;
    virtual void Disconnect() = 0;
    virtual bool Connected() const = 0;
    virtual bool QuerySchedules(std::vector<ScheduleRow>& rows, std::string& error) = 0;
    // One job's row as saved now, scheduled or not; `found` is false when it is gone.
    virtual bool QueryJob(int32_t jobid, ScheduleRow& row, bool& found, std::string& error) = 0;
    virtual bool UpdateNextRunTime(int32_t jobid, const std::string& text, std::string& error) = 0;
    // The last failed call failed because another program held the catalogue.
    virtual bool Busy() const = 0;
    // The catalogue once read has since been removed or emptied.
    virtual bool Vanished() const = 0;
};

// The cross-process lock shared with the agents around catalogue work. The
// service only ever tries it: waiting would stop its timers and its stop.
class CatalogLock {
public:
    virtual ~CatalogLock() = default;
    virtual bool TryEnter() = 0;
    virtual void Leave() = 0;
};

// Starts the agent without waiting; 0 on success, else an errno value.
using AgentStarter = std::function<int(const std::vector<std::string>& argv)>;

// The schedule folder watch: calls back with failure=false for each change seen
// and failure=true (with the reason) when the watch broke and must be restarted;
// error holds the errno of a failed start.
class DirectoryWatch {
public:
    virtual ~DirectoryWatch() = default;
    virtual bool Start(const std::string& folder, std::function<void(bool failure, const std::string& why)> on_event,
                       std::string& error) = 0;
    virtual void Stop() = 0;
};
