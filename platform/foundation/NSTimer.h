#pragma once

#include <functional>
#include <memory>

#include <foundation/NSDate.h>
#include <foundation/PlistValue.h>

class NSRunLoop;

// A timer on the main run loop. A scheduled timer holds its target strongly
// until it fires for the last time or is invalidated, and the run loop holds
// the timer until then. Main thread only.
class NSTimer : public std::enable_shared_from_this<NSTimer> {
public:
    using Action = std::function<void(NSTimer&)>;

    // Schedules on the main run loop. `target` is kept alive until the timer
    // is done; `action` is called with the timer (a "selector" bound to the target).
    // An interval of zero, less or none is the platform's shortest, 0.1 ms.
    // A repeating timer keeps to its first schedule and skips fire dates the
    // loop was too busy to meet.
    static std::shared_ptr<NSTimer> scheduledTimerWithTimeInterval(double seconds, std::shared_ptr<void> target,
                                                                   Action action, PlistValue userInfo, bool repeats);

    // The usual form: a member function of the target.
    template <typename Target>
    static std::shared_ptr<NSTimer>
    scheduledTimerWithTimeInterval(double seconds, const std::shared_ptr<Target>& target,
                                   void (Target::*selector)(NSTimer&), PlistValue userInfo, bool repeats)
    {
        Target* raw = target.get();
        return scheduledTimerWithTimeInterval(
            seconds, std::static_pointer_cast<void>(target),
            [raw, selector](NSTimer& timer) { (raw->*selector)(timer); }, std::move(userInfo), repeats);
    }

    void invalidate();  // lets go of the target; safe to call twice, or from the action
    bool isValid() const { return valid_; }
    NSDate fireDate() const { return fireDate_; }
    double timeInterval() const { return interval_; }
    const PlistValue& userInfo() const { return userInfo_; }

    // For the run loop.
    void fire();
    NSTimer(double interval, std::shared_ptr<void> target, Action action, PlistValue userInfo, bool repeats,
            NSDate fireDate);

private:
    friend class NSRunLoop;
    double interval_;
    std::shared_ptr<void> target_;
    Action action_;
    PlistValue userInfo_;
    bool repeats_;
    bool valid_ = true;
    NSDate fireDate_;
    unsigned long long sequence_ = 0;  // keeps equal fire dates in scheduling order
};
