#pragma once
// Job and service timers on the Qt event loop of the thread that creates them.
#include "scheduler/service_host.h"

class QtTimerHost : public ServiceTimerHost {
public:
    std::unique_ptr<ScheduleTimer> CreateTimer(std::function<void()> on_fire) override;
};
