/*
 * Drives the main run loop with read sources on pipes, timers and before-waiting observers, under
 * both the real and the simulated clock. Typically a byte sent through a Pipe makes a source
 * readable, its handler notes the call, and the test compares the notes with the expected order.
 * All tests share one loop, and their handlers refer to local variables, so the real-clock tests
 * call reset() first and last, while the others hold a SimulatedClockGuard.
 */
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <foundation/NSLog.h>
#include <foundation/NSRunLoop.h>
#include <foundation/NSTimer.h>

#include "support/UtcDate.h"

namespace {

const NSDate kStart = utcDate("2026-12-18 09:00:00");
// Far beyond what any of these runs takes: a run that reaches it went wrong.
constexpr double kGenerousSeconds = 60;

NSRunLoop& loop()
{
    return NSRunLoop::mainRunLoop();
}

// A pipe whose read end a source watches; closed by the test's end.
class Pipe {
public:
    Pipe()
    {
        int ends[2] = {-1, -1};
        // O_NONBLOCK lets drain() read until the pipe is empty and then get an error; a blocking
        // read would hang there.
        EXPECT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
        read_ = ends[0];
        write_ = ends[1];
    }
    ~Pipe()
    {
        closeReadEnd();
        ::close(write_);
    }
    // A copy would close the same descriptors a second time, when the numbers may already belong
    // to other files.
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int readEnd() const { return read_; }
    void send() const { EXPECT_EQ(::write(write_, "x", 1), 1); }
    void drain() const
    {
        char bytes[64];
        while (::read(read_, bytes, sizeof bytes) > 0) {}
    }
    void closeReadEnd()
    {
        if (read_ >= 0)
            ::close(read_);
        // The destructor calls this again after a test has closed the end itself; the -1 turns
        // that second call into nothing.
        read_ = -1;
    }

private:
    int read_ = -1;
    int write_ = -1;
};

struct Noted {
    std::vector<std::string> names;
};

std::shared_ptr<NSTimer> after(double seconds, std::function<void()> action)
{
    // The timer takes a target object, but the action needs none, so a dummy int fills the place.
    auto holder = std::make_shared<int>(0);
    return NSTimer::scheduledTimerWithTimeInterval(
        seconds, holder, [action = std::move(action)](NSTimer&) { action(); }, PlistValue(), false);
}

TEST(NSRunLoopSourceTest, AHostWaitingElsewhereLearnsEachDescriptorOnce)
{
    loop().reset();
    Pipe first;
    Pipe second;
    NSRunLoop::SourceID one = loop().addReadSource(first.readEnd(), [&] { first.drain(); });
    loop().addReadSource(first.readEnd(), [&] { first.drain(); });
    loop().addReadSource(second.readEnd(), [&] { second.drain(); });
    std::vector<int> descriptors = loop().readSourceDescriptors();
    // The test does not depend on the order in which the loop lists descriptors, so both lists are
    // sorted.
    std::sort(descriptors.begin(), descriptors.end());
    std::vector<int> expected = {first.readEnd(), second.readEnd()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(descriptors, expected);
    loop().removeReadSource(one);
    EXPECT_EQ(loop().readSourceDescriptors().size(), 2u);  // the other source of the first pipe stays
    loop().reset();
    EXPECT_TRUE(loop().readSourceDescriptors().empty());
}

TEST(NSRunLoopSourceTest, RealClockWakesForAReadableSource)
{
    loop().reset();
    Pipe pipe;
    Noted noted;
    loop().addReadSource(pipe.readEnd(), [&] {
        pipe.drain();
        noted.names.push_back("read");
        loop().stop();
    });
    // A timer sends the byte, so the loop is already running when the pipe becomes readable; a
    // byte sent beforehand would not show that a wait is broken off.
    after(0.01, [&] { pipe.send(); });
    loop().runUntilDate(NSDate::date().dateByAddingTimeInterval(kGenerousSeconds));
    EXPECT_EQ(noted.names, std::vector<std::string>{"read"});
    loop().reset();
}

TEST(NSRunLoopSourceTest, ATimerAHandlerSchedulesIsWaitedForInsteadOfTheLaterOne)
{
    loop().reset();
    Pipe pipe;
    Noted noted;
    // Due in 30 seconds. If the loop kept the wait it had worked out before the handler ran, this
    // timer would come first; the handler's timer, due after 0.01 seconds, has to shorten it.
    after(kGenerousSeconds / 2, [&] {
        noted.names.push_back("the later timer");
        loop().stop();
    });
    loop().addReadSource(pipe.readEnd(), [&] {
        pipe.drain();
        after(0.01, [&] {
            noted.names.push_back("the handler's timer");
            loop().stop();
        });
    });
    pipe.send();
    loop().runUntilDate(NSDate::date().dateByAddingTimeInterval(kGenerousSeconds));
    EXPECT_EQ(noted.names, std::vector<std::string>{"the handler's timer"});
    loop().reset();
}

TEST(NSRunLoopSourceTest, HandlersMayRemoveTheirOwnSourceAndOthersThatAreReady)
{
    loop().reset();
    Pipe first;
    Pipe second;
    Pipe third;
    Noted noted;
    // Both ids are declared before the handlers because the first handler captures them by
    // reference. It reads them only when it runs, and by then both are assigned.
    NSRunLoop::SourceID secondSource = 0;
    NSRunLoop::SourceID firstSource = 0;
    firstSource = loop().addReadSource(first.readEnd(), [&] {
        noted.names.push_back("first");
        loop().removeReadSource(firstSource);  // itself, without draining
        loop().removeReadSource(secondSource);  // ready too, so it must not run now
    });
    secondSource = loop().addReadSource(second.readEnd(), [&] { noted.names.push_back("second"); });
    loop().addReadSource(third.readEnd(), [&] {
        third.drain();
        noted.names.push_back("third");
    });
    first.send();
    second.send();
    third.send();
    // All three pipes are readable in this pass. The first handler removes the second source,
    // whose byte then stays unread, and the third still runs. In the next pass the bytes left in
    // the first two pipes have no source, and the third pipe was drained.
    loop().serveReadySources();
    loop().serveReadySources();  // nothing left readable that has a source
    EXPECT_EQ(noted.names, (std::vector<std::string>{"first", "third"}));
    loop().reset();
}

TEST(NSRunLoopSourceTest, ASourceWhoseDescriptorWasClosedIsDropped)
{
    loop().reset();
    Pipe pipe;
    Noted noted;
    loop().addReadSource(pipe.readEnd(), [&] { noted.names.push_back("ran"); });
    // The source is still registered when its descriptor goes away. The first pass finds that out,
    // logs one line and drops it; the second pass has nothing to report, hence a single line.
    pipe.closeReadEnd();
    LogCapture log;
    loop().serveReadySources();
    loop().serveReadySources();
    EXPECT_TRUE(noted.names.empty());
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains("dropped"));
    loop().reset();
}

TEST(NSRunLoopSourceTest, SimulatedRunsServeReadySourcesBetweenTimers)
{
    SimulatedClockGuard clock(kStart);
    Pipe pipe;
    Noted noted;
    loop().addReadSource(pipe.readEnd(), [&] {
        pipe.drain();
        noted.names.push_back("read at " + std::to_string(NSDate::date().timeIntervalSinceDate(kStart)));
    });
    after(1, [&] {
        noted.names.push_back("timer");
        // Sent at second 1, the byte must be read while the clock still says 1.000000, before it
        // moves on to the timer at 2.
        pipe.send();
    });
    after(2, [&] { noted.names.push_back("later timer"); });
    loop().runUntilDate(kStart.dateByAddingTimeInterval(5));
    EXPECT_EQ(noted.names, (std::vector<std::string>{"timer", "read at 1.000000", "later timer"}));
}

TEST(NSRunLoopSourceTest, ObserversRunOnceTheTimersOfAMomentHaveFired)
{
    SimulatedClockGuard clock(kStart);
    std::vector<std::pair<double, std::uint64_t>> seen;  // moment, timers fired by then
    // The count of fired timers is a running total that earlier tests may have raised, so only
    // differences are compared.
    const std::uint64_t firedBefore = loop().firedTimerCount();
    NSRunLoop::ObserverID observer = loop().addBeforeWaitingObserver([&] {
        seen.emplace_back(NSDate::date().timeIntervalSinceDate(kStart), loop().firedTimerCount() - firedBefore);
    });
    after(1, [] {});
    after(2, [] {});
    after(2, [] {});
    after(3, [&] { loop().removeBeforeWaitingObserver(observer); });
    loop().runUntilDate(kStart.dateByAddingTimeInterval(5));
    // At 1 one timer has fired; at 2 both timers of that moment have, which makes three before the
    // observer is called. At 3 the timer removes the observer before its turn, so the fourth
    // firing shows only in the count below.
    EXPECT_EQ(seen, (std::vector<std::pair<double, std::uint64_t>>{{1, 1}, {2, 3}}));
    EXPECT_EQ(loop().firedTimerCount() - firedBefore, 4u);
}

TEST(NSRunLoopSourceTest, ObserversRunBeforeTheRealClockWaits)
{
    loop().reset();
    int observed = 0;
    loop().addBeforeWaitingObserver([&] {
        // Stopping at the second call ends a run that has no timer left and would otherwise wait a
        // minute for its limit.
        if (++observed == 2)
            loop().stop();
    });
    after(0.01, [] {});
    loop().runUntilDate(NSDate::date().dateByAddingTimeInterval(kGenerousSeconds));
    EXPECT_EQ(observed, 2);  // before the wait for the timer, and after it fired
    EXPECT_EQ(loop().pendingTimerCount(), 0u);
    loop().reset();
}

}  // namespace
