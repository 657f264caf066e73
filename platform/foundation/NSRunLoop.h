#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <foundation/NSDate.h>

class NSTimer;

// The main run loop and its clock. The clock is either real (wall-clock time;
// waiting sleeps until the next timer or a readable source, with no polling,
// and wakes early when the system clock is changed) or simulated (time stands
// still until a host or a test moves it; timers then fire in order of their
// fire dates, each seeing NSDate::date() equal to its fire date). Main thread
// only.
class NSRunLoop {
public:
    static NSRunLoop& mainRunLoop();
    static NSRunLoop& currentRunLoop() { return mainRunLoop(); }

    // The clock.
    NSDate now() const;
    void useRealClock();
    void useSimulatedClock(NSDate start);
    bool isSimulated() const { return simulated_; }

    // Runs timers and sources until `limit`: on the simulated clock at once,
    // moving the clock to each fire date and finally to `limit` (sources
    // readable by then are served before each timer, without waiting); on the
    // real clock by waiting for the next timer or a readable source. Returns
    // when `limit` is reached or stop() was called (also from a handler).
    void runUntilDate(NSDate limit);
    void stop() { stopRequested_ = true; }

    // For hosts with their own event loop (the window): fire every timer
    // that is due by now(), and say when the next one is due.
    void fireDueTimers();
    std::optional<NSDate> nextFireDate() const;

    // Timers waiting to fire (the count a host or test can check).
    std::size_t pendingTimerCount() const;
    // Timers fired since the process started: a host that draws what timers
    // changed compares it with the count it drew at.
    std::uint64_t firedTimerCount() const { return firedTimers_; }

    // Read sources. `handler` runs on the main thread, from the loop, each
    // time `descriptor` is readable, at its end or in error; it must read
    // what waits (or remove the source), else it runs again at once. The
    // descriptor stays the caller's: remove the source before closing it (a
    // descriptor found closed drops its source, with a log line). Adding and
    // removing sources is safe from any handler, also removing its own.
    using SourceID = std::uint64_t;
    SourceID addReadSource(int descriptor, std::function<void()> handler);
    void removeReadSource(SourceID source);
    // For hosts with their own event loop: runs, without waiting, the
    // handlers of the sources readable now.
    void serveReadySources();
    // For hosts that wait in an event loop of their own: the descriptors of
    // the read sources, to wait on beside their own (each once, in no order).
    std::vector<int> readSourceDescriptors() const;

    // Observers run each time the loop is about to wait, once the timers
    // that were due have fired and the readable sources were served (on the
    // simulated clock: after the timers of each fire date). A host draws
    // there what they changed. Safe to add or remove from an observer.
    using ObserverID = std::uint64_t;
    ObserverID addBeforeWaitingObserver(std::function<void()> observer);
    void removeBeforeWaitingObserver(ObserverID observer);

    // Observers run when the loop, waiting on the real clock, finds that
    // wall-clock time jumped: the clock was set, or the machine resumed from
    // suspend. Timers keep their fire dates (those now past fire at once);
    // what shows the time or the day is the observer's to redo.
    ObserverID addClockChangeObserver(std::function<void()> observer);
    void removeClockChangeObserver(ObserverID observer);

    // Drops every timer, source and observer and goes back to the real clock (tests).
    void reset();

    // For NSTimer.
    void addTimer(const std::shared_ptr<NSTimer>& timer);
    void removeTimer(const NSTimer* timer);

private:
    NSRunLoop() = default;
    // The earliest timer due by `by` (equal dates: first scheduled first),
    // among those scheduled before sequence number `scheduledBefore`.
    std::shared_ptr<NSTimer> popDueTimer(NSDate by, unsigned long long scheduledBefore = ~0ULL);
    void fire(NSTimer& timer);
    void waitRealUntil(NSDate date);
    // Serves the sources poll() found ready (`ready` pairs a source with its poll result).
    void serve(const std::vector<std::pair<SourceID, short>>& ready);
    void notifyBeforeWaiting();

    struct ReadSource {
        SourceID id = 0;
        int descriptor = -1;
        std::shared_ptr<std::function<void()>> handler;
    };
    struct Observer {
        ObserverID id = 0;
        std::shared_ptr<std::function<void()>> observer;
    };

    // Atomic because NSLog reads the clock from any thread.
    std::atomic<bool> simulated_ = false;
    std::atomic<double> simulatedNow_ = 0;
    bool stopRequested_ = false;
    unsigned long long nextSequence_ = 0;
    std::vector<std::shared_ptr<NSTimer>> timers_;
    std::uint64_t firedTimers_ = 0;
    std::vector<ReadSource> sources_;
    std::vector<Observer> observers_;
    std::vector<Observer> clockObservers_;
    // Runs each observer of the list that is still in it when its turn comes.
    void notifyObservers(std::vector<Observer> NSRunLoop::*list);
    std::uint64_t nextID_ = 1;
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
