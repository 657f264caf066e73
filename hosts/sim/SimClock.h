#pragma once

#include <chrono>
#include <optional>

#include <foundation/NSDate.h>

// Keeps the main run loop's clock going while the window waits for a
// person: on the real clock it fires what is due; on the simulated clock it
// moves the time on by `speed` simulated seconds each real second (timers
// firing in order on the way), from the moment it is started. Main thread only.
class SimClock {
public:
    explicit SimClock(double speed) : speed_(speed) {}

    // From now on the simulated time follows the real one.
    void start();
    // Fires every timer due by now.
    void catchUp();
    // Real milliseconds until the run loop's next timer, at least 0; none
    // when no timer waits.
    std::optional<int> millisecondsUntilNextTimer() const;

private:
    using RealClock = std::chrono::steady_clock;
    double speed_;
    RealClock::time_point realStart_;
    NSDate simulatedStart_;
};
