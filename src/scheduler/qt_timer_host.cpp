#include "scheduler/qt_timer_host.h"

#include <QTimer>
#include <algorithm>

namespace {

class QtScheduleTimer : public ScheduleTimer {
public:
    explicit QtScheduleTimer(std::function<void()> on_fire)
    {
        // Coarse timers may be 5 % late: a job due in an hour would start minutes after its time.
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, std::move(on_fire));
    }
    void start(int64_t interval_ms) override
    {
        interval_ = interval_ms;
        // QTimer takes an int; a longer wait is finished by the caller's deadline check.
        timer_.start(static_cast<int>(std::min<int64_t>(interval_ms, 24LL * 3600 * 1000)));
    }
    void stop() override { timer_.stop(); }
    bool active() const override { return timer_.isActive(); }
    int64_t interval() const override { return interval_; }

private:
    QTimer timer_;
    int64_t interval_ = 0;
};

}  // namespace

std::unique_ptr<ScheduleTimer> QtTimerHost::CreateTimer(std::function<void()> on_fire)
{
    return std::make_unique<QtScheduleTimer>(std::move(on_fire));
}
