#pragma once
#include <functional>
#include <memory>

#include "scheduler/service_host.h"

// Arms the host's timer for a moment on the monotonic clock; a host timer that
// fires before that moment is re-armed for the rest instead of running the job early.
class DeadlineTimer : public ScheduleTimer {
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
