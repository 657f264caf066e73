/*
 * Checks when the run loop fires timers and how long a timer keeps its target alive. Most tests
 * hold a SimulatedClockGuard, under which runUntilDate moves the clock from one fire date to the
 * next without waiting; a Recorder notes each name and moment, and the test compares the lists.
 * The last tests use the real clock and reset the loop first, since the loop is shared. The
 * guard's end also resets it, so timers left pending by a test do not reach the next one.
 */
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <foundation/NSRunLoop.h>
#include <foundation/NSTimer.h>

#include "support/UtcDate.h"

namespace {

const NSDate kStart = utcDate("2026-12-18 09:00:00");

NSRunLoop& loop()
{
    return NSRunLoop::mainRunLoop();
}

// A target that notes each firing with the clock at that moment.
struct Recorder {
    std::vector<std::string> fired;
    std::vector<double> firedAt;  // seconds after kStart

    void note(const std::string& name)
    {
        fired.push_back(name);
        // The clock is read inside the action, so the list shows where simulated time stood at
        // each firing, not merely the order.
        firedAt.push_back(NSDate::date().timeIntervalSinceDate(kStart));
    }
};

std::shared_ptr<NSTimer> schedule(double seconds, const std::shared_ptr<Recorder>& recorder, const std::string& name,
                                  bool repeats = false)
{
    // The action holds a raw pointer on purpose. A shared one would be a second owner, and the
    // tests that watch the target expire could not tell who kept it alive. The pointer stays good
    // because the timer holds the recorder as its target.
    return NSTimer::scheduledTimerWithTimeInterval(
        seconds, recorder, [raw = recorder.get(), name](NSTimer&) { raw->note(name); }, PlistValue(), repeats);
}

TEST(NSRunLoopTest, SimulatedTimersFireInOrderWithTheClockAtTheirFireDate)
{
    SimulatedClockGuard clock(kStart);
    auto recorder = std::make_shared<Recorder>();
    // Scheduled out of order, so the expected list can only come from sorting by fire date.
    schedule(3, recorder, "three");
    schedule(1, recorder, "one");
    schedule(2, recorder, "two-a");
    schedule(2, recorder, "two-b");  // same date: scheduling order
    schedule(10, recorder, "ten");

    EXPECT_EQ(NSDate::date(), kStart);  // simulated time stands still
    loop().runUntilDate(kStart.dateByAddingTimeInterval(5));

    EXPECT_EQ(recorder->fired, (std::vector<std::string>{"one", "two-a", "two-b", "three"}));
    EXPECT_EQ(recorder->firedAt, (std::vector<double>{1, 2, 2, 3}));
    // The clock ends at the limit, not at the last firing: it stops at 1, 2 and 3 and then moves
    // to 5, leaving the timer at 10 pending.
    EXPECT_EQ(NSDate::date(), kStart.dateByAddingTimeInterval(5));
    EXPECT_EQ(loop().pendingTimerCount(), 1u);
    EXPECT_EQ(loop().nextFireDate(), kStart.dateByAddingTimeInterval(10));

    loop().runUntilDate(kStart.dateByAddingTimeInterval(10));  // a fire date equal to the limit fires
    EXPECT_EQ(recorder->fired.back(), "ten");
    EXPECT_EQ(loop().pendingTimerCount(), 0u);
    // With no timer pending there is no date to give, and the result tests as false.
    EXPECT_FALSE(loop().nextFireDate());
}

TEST(NSRunLoopTest, TimerHoldsItsTargetUntilItFires)
{
    SimulatedClockGuard clock(kStart);
    auto recorder = std::make_shared<Recorder>();
    std::weak_ptr<Recorder> watched = recorder;
    auto timer = schedule(1, recorder, "once");
    // The test gives up its own reference, so from here on only the timer keeps the recorder
    // alive.
    recorder.reset();
    ASSERT_FALSE(watched.expired());

    loop().runUntilDate(kStart.dateByAddingTimeInterval(1));
    EXPECT_TRUE(watched.expired());
    // A timer that does not repeat becomes invalid by firing; nobody has to call invalidate().
    EXPECT_FALSE(timer->isValid());
}

TEST(NSRunLoopTest, InvalidatingLetsGoOfTheTargetAndStopsTheTimer)
{
    SimulatedClockGuard clock(kStart);
    auto recorder = std::make_shared<Recorder>();
    std::weak_ptr<Recorder> watched = recorder;
    auto keep = recorder;
    auto timer = schedule(1, recorder, "never");
    recorder.reset();
    keep.reset();
    ASSERT_FALSE(watched.expired());

    timer->invalidate();
    timer->invalidate();  // twice is harmless
    // The target is released at once, not at the date when the timer would have fired.
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(loop().pendingTimerCount(), 0u);
    loop().runUntilDate(kStart.dateByAddingTimeInterval(2));
    EXPECT_FALSE(timer->isValid());
}

TEST(NSRunLoopTest, RepeatingTimerInvalidatesItselfFromItsAction)
{
    SimulatedClockGuard clock(kStart);
    auto recorder = std::make_shared<Recorder>();
    std::weak_ptr<Recorder> watched = recorder;
    NSTimer::scheduledTimerWithTimeInterval(
        2, recorder,
        [raw = recorder.get()](NSTimer& timer) {
            raw->note("tick");
            // The ticks come at 2, 4 and 6, so the third one, at 6, ends the series. The limit of
            // 100 would otherwise allow fifty.
            if (raw->fired.size() == 3) {
                timer.invalidate();
                // Still alive here: the run loop holds the target until the action returns.
                raw->note("after invalidate");
            }
        },
        PlistValue(), true);
    recorder.reset();

    loop().runUntilDate(kStart.dateByAddingTimeInterval(100));
    // The action has returned by now, so the hold that the loop kept during the call is gone as
    // well.
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(loop().pendingTimerCount(), 0u);
}

TEST(NSRunLoopTest, RepeatingTimerKeepsItsSchedule)
{
    SimulatedClockGuard clock(kStart);
    auto recorder = std::make_shared<Recorder>();
    auto timer = schedule(1.5, recorder, "tick", true);
    loop().runUntilDate(kStart.dateByAddingTimeInterval(6));
    // The firing at 6 falls exactly on the limit and still counts; the next date is 6 + 1.5 = 7.5.
    // Multiples of 1.5 are exact in a double, so the values can be compared for equality.
    EXPECT_EQ(recorder->firedAt, (std::vector<double>{1.5, 3, 4.5, 6}));
    EXPECT_TRUE(timer->isValid());
    EXPECT_EQ(timer->fireDate(), kStart.dateByAddingTimeInterval(7.5));
    timer->invalidate();
}

TEST(NSRunLoopTest, TimerScheduledByAnActionFiresInTheSameRunWhenDue)
{
    SimulatedClockGuard clock(kStart);
    auto recorder = std::make_shared<Recorder>();
    // This action captures the recorder as a shared pointer, because schedule() needs one as the
    // target of the new timers.
    NSTimer::scheduledTimerWithTimeInterval(
        1, recorder,
        [recorder](NSTimer&) {
            // Delays count from the clock inside the action, which stands at 1. Twenty seconds
            // therefore means 21, past the limit of 5, and that timer is the one left pending.
            recorder->note("first");
            schedule(2, recorder, "scheduled inside");  // at 3, within the run
            schedule(0, recorder, "right away");  // at 1 (the platform's shortest wait)
            schedule(20, recorder, "beyond the limit");
        },
        PlistValue(), false);
    loop().runUntilDate(kStart.dateByAddingTimeInterval(5));
    EXPECT_EQ(recorder->fired, (std::vector<std::string>{"first", "right away", "scheduled inside"}));
    EXPECT_EQ(loop().pendingTimerCount(), 1u);
}

TEST(NSRunLoopTest, StopEndsTheRunAtTheStoppingTimer)
{
    SimulatedClockGuard clock(kStart);
    auto recorder = std::make_shared<Recorder>();
    NSTimer::scheduledTimerWithTimeInterval(
        2, recorder, [](NSTimer&) { NSRunLoop::mainRunLoop().stop(); }, PlistValue(), false);
    schedule(3, recorder, "later");
    loop().runUntilDate(kStart.dateByAddingTimeInterval(10));
    // A stopped run leaves the clock at the timer that stopped it instead of moving it on to the
    // limit.
    EXPECT_EQ(NSDate::date(), kStart.dateByAddingTimeInterval(2));
    EXPECT_TRUE(recorder->fired.empty());
    // The stop applied to the earlier run only, so the timer at 3 fires now.
    loop().runUntilDate(kStart.dateByAddingTimeInterval(10));  // a new run goes on
    EXPECT_EQ(recorder->fired, std::vector<std::string>{"later"});
}

class Blinker {
public:
    // The text is tested before it is dereferenced; a timer whose user info holds no text would
    // note a question mark.
    void blink(NSTimer& timer) { blinks.push_back(timer.userInfo().text() ? *timer.userInfo().text() : "?"); }
    std::vector<std::string> blinks;
};

TEST(NSRunLoopTest, MemberFunctionSelectorAndUserInfo)
{
    SimulatedClockGuard clock(kStart);
    auto blinker = std::make_shared<Blinker>();
    // A member function pointer can take the place of the lambda: blink is called on the target
    // and gets the timer as its argument, here at 1 and at 2.
    auto timer = NSTimer::scheduledTimerWithTimeInterval(1, blinker, &Blinker::blink, PlistValue("on"), true);
    loop().runUntilDate(kStart.dateByAddingTimeInterval(2));
    EXPECT_EQ(blinker->blinks, (std::vector<std::string>{"on", "on"}));
    timer->invalidate();
}

TEST(NSRunLoopTest, HostsFireDueTimersThemselves)
{
    SimulatedClockGuard clock(kStart);
    auto recorder = std::make_shared<Recorder>();
    schedule(1, recorder, "one");
    schedule(2, recorder, "two");
    // The clock still stands at the start and both timers lie ahead, so nothing is due yet.
    loop().fireDueTimers();
    EXPECT_TRUE(recorder->fired.empty());

    // Setting the simulated clock again moves the time but keeps the timers: at 1.5 the first is
    // due and the second stays pending.
    loop().useSimulatedClock(kStart.dateByAddingTimeInterval(1.5));
    loop().fireDueTimers();
    EXPECT_EQ(recorder->fired, std::vector<std::string>{"one"});
    EXPECT_EQ(loop().nextFireDate(), kStart.dateByAddingTimeInterval(2));
}

TEST(NSRunLoopTest, ResetDropsTimersAndTheirTargets)
{
    std::weak_ptr<Recorder> watched;
    {
        SimulatedClockGuard clock(kStart);
        auto recorder = std::make_shared<Recorder>();
        watched = recorder;
        // A repeating timer does not end by itself, so a recorder that has expired after this
        // scope shows that the guard's end dropped the timer.
        schedule(1, recorder, "dropped", true);
        EXPECT_TRUE(loop().isSimulated());
    }
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(loop().pendingTimerCount(), 0u);
    EXPECT_FALSE(loop().isSimulated());
}

TEST(NSRunLoopTest, RealClockWaitsForTheTimer)
{
    loop().reset();
    auto recorder = std::make_shared<Recorder>();
    // The steady clock measures the wait independently of NSDate, and adjustments of the system
    // time do not move it.
    const auto begin = std::chrono::steady_clock::now();
    const NSDate scheduledAt = NSDate::date();
    NSDate firedAt;
    NSTimer::scheduledTimerWithTimeInterval(
        0.05, recorder,
        [&firedAt](NSTimer&) {
            firedAt = NSDate::date();
            NSRunLoop::mainRunLoop().stop();
        },
        PlistValue(), false);
    loop().runUntilDate(scheduledAt.dateByAddingTimeInterval(30));
    const auto waited = std::chrono::steady_clock::now() - begin;

    EXPECT_GE(firedAt.timeIntervalSinceDate(scheduledAt), 0.05);  // never early
    EXPECT_GE(waited, std::chrono::milliseconds(50));
    EXPECT_LT(waited, std::chrono::seconds(30));  // the stop ended the run, not the limit
    EXPECT_EQ(loop().pendingTimerCount(), 0u);
}

TEST(NSRunLoopTest, RealClockWithoutTimersWaitsUntilTheLimit)
{
    loop().reset();
    const NSDate limit = NSDate::date().dateByAddingTimeInterval(0.05);
    loop().runUntilDate(limit);
    // Only the lower bound is checked, since a busy machine may make the run longer.
    EXPECT_GE(NSDate::date(), limit);
}

}  // namespace
