#include <foundation/NSTimer.h>

#include <cmath>

#include <foundation/NSRunLoop.h>

namespace {

// The platform's floor for an interval of zero, a negative one or none.
constexpr double kMinimumInterval = 0.0001;

double sanitizedInterval(double seconds)
{
    return std::isfinite(seconds) && seconds > 0 ? seconds : kMinimumInterval;
}

}  // namespace

NSTimer::NSTimer(double interval, std::shared_ptr<void> target, Action action, PlistValue userInfo, bool repeats,
                 NSDate fireDate)
    : interval_(interval), target_(std::move(target)), action_(std::move(action)), userInfo_(std::move(userInfo)),
      repeats_(repeats), fireDate_(fireDate)
{
}

std::shared_ptr<NSTimer> NSTimer::scheduledTimerWithTimeInterval(double seconds, std::shared_ptr<void> target,
                                                                 Action action, PlistValue userInfo, bool repeats)
{
    const double interval = sanitizedInterval(seconds);
    auto timer = std::make_shared<NSTimer>(interval, std::move(target), std::move(action), std::move(userInfo), repeats,
                                           NSDate::date().dateByAddingTimeInterval(interval));
    NSRunLoop::mainRunLoop().addTimer(timer);
    return timer;
}

void NSTimer::invalidate()
{
    if (!valid_)
        return;
    valid_ = false;
    NSRunLoop::mainRunLoop().removeTimer(this);
    // While the action runs, fire() holds it and the target itself.
    action_ = nullptr;
    target_.reset();
}

void NSTimer::fire()
{
    if (!valid_ || !action_)
        return;
    // Declared first so it goes last: letting go of the target may release
    // the last other reference to this timer.
    const std::shared_ptr<NSTimer> self = weak_from_this().lock();
    const std::shared_ptr<void> target = target_;
    Action action = std::move(action_);
    action_ = nullptr;

    action(*this);

    if (!valid_)
        return;
    if (!repeats_) {
        invalidate();
        return;
    }
    action_ = std::move(action);
    // Repeats keep to the original schedule; fire dates missed while the loop
    // was busy are skipped rather than fired in a burst.
    fireDate_ = fireDate_.dateByAddingTimeInterval(interval_);
    const NSDate now = NSRunLoop::mainRunLoop().now();
    if (fireDate_ < now) {
        const double missed = std::floor(now.timeIntervalSinceDate(fireDate_) / interval_) + 1;
        fireDate_ = fireDate_.dateByAddingTimeInterval(missed * interval_);
    }
    if (self)
        NSRunLoop::mainRunLoop().addTimer(self);
}
