#include "SimClock.h"

#include <algorithm>
#include <cmath>

#include <foundation/NSRunLoop.h>

namespace {

// A wait longer than this is cut, so that a far timer cannot overflow the count.
constexpr double kLongestWaitMilliseconds = 3600 * 1000;

}  // namespace

void SimClock::start()
{
    realStart_ = RealClock::now();
    simulatedStart_ = NSRunLoop::mainRunLoop().now();
}

void SimClock::catchUp()
{
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    if (!loop.isSimulated()) {
        loop.fireDueTimers();
        return;
    }
    double elapsed = std::chrono::duration<double>(RealClock::now() - realStart_).count();
    NSDate target = simulatedStart_.dateByAddingTimeInterval(elapsed * speed_);
    // A step taken meanwhile may have moved the clock beyond the real pace.
    if (target.timeIntervalSinceDate(loop.now()) > 0)
        loop.runUntilDate(target);
    else
        loop.fireDueTimers();
}

std::optional<int> SimClock::millisecondsUntilNextTimer() const
{
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    std::optional<NSDate> next = loop.nextFireDate();
    if (!next)
        return std::nullopt;
    double seconds = next->timeIntervalSinceDate(loop.now());
    if (loop.isSimulated())
        seconds /= speed_;
    double milliseconds = std::clamp(std::ceil(seconds * 1000), 0.0, kLongestWaitMilliseconds);
    return static_cast<int>(milliseconds);
}
