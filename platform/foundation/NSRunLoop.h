#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <foundation/NSDate.h>

class NSTimer;

// The main run loop and its clock. The clock is either real (wall-clock time;
// waiting sleeps until the next timer, with no polling, and wakes early when
// the system clock is changed) or simulated (time stands still until a host
// or a test moves it; timers then fire in order of their fire dates, each
// seeing NSDate::date() equal to its fire date). Main thread only.
class NSRunLoop {
public:
    static NSRunLoop& mainRunLoop();
    static NSRunLoop& currentRunLoop() { return mainRunLoop(); }

    // The clock.
    NSDate now() const;
    void useRealClock();
    void useSimulatedClock(NSDate start);
    bool isSimulated() const { return simulated_; }

    // Runs timers until `limit`: on the simulated clock at once, moving the
    // clock to each fire date and finally to `limit`; on the real clock by
    // waiting. Returns when `limit` is reached or stop() was called.
    void runUntilDate(NSDate limit);
    void stop() { stopRequested_ = true; }

    // For hosts with their own event loop (the window): fire every timer
    // that is due by now(), and say when the next one is due.
    void fireDueTimers();
    std::optional<NSDate> nextFireDate() const;

    // Timers waiting to fire (the count a host or test can check).
    std::size_t pendingTimerCount() const;

    // Drops every timer and goes back to the real clock (tests).
    void reset();

    // For NSTimer.
    void addTimer(const std::shared_ptr<NSTimer>& timer);
    void removeTimer(const NSTimer* timer);

private:
    NSRunLoop() = default;
    // The earliest timer due by `by` (equal dates: first scheduled first),
    // among those scheduled before sequence number `scheduledBefore`.
    std::shared_ptr<NSTimer> popDueTimer(NSDate by, unsigned long long scheduledBefore = ~0ULL);
    void waitRealUntil(NSDate date);

    // Atomic because NSLog reads the clock from any thread.
    std::atomic<bool> simulated_ = false;
    std::atomic<double> simulatedNow_ = 0;
    bool stopRequested_ = false;
    unsigned long long nextSequence_ = 0;
    std::vector<std::shared_ptr<NSTimer>> timers_;
};

// Puts the main run loop on a simulated clock for a scope (tests); drops its
// timers and goes back to the real clock after.
class SimulatedClockGuard {
public:
    explicit SimulatedClockGuard(NSDate start);
    ~SimulatedClockGuard();
    SimulatedClockGuard(const SimulatedClockGuard&) = delete;
    SimulatedClockGuard& operator=(const SimulatedClockGuard&) = delete;
};
