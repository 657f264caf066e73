/*
 * Checks the log: the exact form of a written line, collecting messages with LogCapture, whole
 * lines from many threads, and the listener. Where the time in a line matters, the tests fix the
 * clock and the zone first and then compare captured stderr with a prefix built by expectedPrefix.
 */
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include <foundation/NSLog.h>
#include <foundation/NSRunLoop.h>
#include <foundation/NSTimeZone.h>

#include "support/UtcDate.h"

namespace {

// The program name and process id are read at run time, since neither can be written into an
// expected text.
std::string expectedPrefix(const std::string& localTime)
{
    return localTime + " " + program_invocation_short_name + "[" + std::to_string(getpid()) + "] ";
}

TEST(NSLogTest, WritesOneLineWithTheLocalTimeOfTheRunLoopClock)
{
    // The fraction 0.1239 must come out as .123, cut and not rounded to .124. Berlin is one hour
    // ahead of UTC in December, so the prefix says 10:00 while the date in the message is printed
    // in UTC.
    SimulatedClockGuard clock(utcDate("2026-12-18 09:00:00").dateByAddingTimeInterval(0.1239));
    LocalTimeZoneGuard zone("Europe/Berlin");
    testing::internal::CaptureStderr();
    NSLog("CalendarView: Next refresh at %@", NSDate::date());
    NSLog("%d calendars\n", 3);  // a line break of its own is not doubled
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(written, expectedPrefix("2026-12-18 10:00:00.123") +
                           "CalendarView: Next refresh at 2026-12-18 09:00:00 +0000\n" +
                           expectedPrefix("2026-12-18 10:00:00.123") + "3 calendars\n");
}

TEST(NSLogTest, TimesBefore1970RoundDownToTheMillisecond)
{
    // Half a millisecond before the epoch. Cutting toward zero would print the first moment of
    // 1970; rounding down gives -0.001 s, the last millisecond of 1969.
    SimulatedClockGuard clock(NSDate::dateWithTimeIntervalSince1970(-0.0005));
    LocalTimeZoneGuard zone("UTC");
    testing::internal::CaptureStderr();
    NSLogMessage("x");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expectedPrefix("1969-12-31 23:59:59.999") + "x\n");
}

TEST(NSLogTest, CaptureCollectsMessagesWithoutThePrefixAndNests)
{
    LogCapture outer;
    NSLog("outer %d", 1);
    {
        LogCapture inner;
        NSLog("inner %s", "2");
        // The innermost capture alone gets the message; the outer one goes on collecting when the
        // inner one ends.
        EXPECT_EQ(inner.lines(), (std::vector<std::string>{"inner 2"}));
        EXPECT_TRUE(inner.contains("ner 2"));
        EXPECT_FALSE(inner.contains("outer"));
    }
    NSLog("outer again\n");
    EXPECT_EQ(outer.lines(), (std::vector<std::string>{"outer 1", "outer again"}));
}

TEST(NSLogTest, LinesFromManyThreadsStayWhole)
{
    constexpr int kThreads = 8;
    constexpr int kLines = 200;
    const auto logLines = [] {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // The thread number is captured by value, because the loop changes t while the threads
            // run.
            threads.emplace_back([t] {
                for (int i = 0; i < kLines; ++i)
                    NSLog("thread %d line %d %s", t, i, std::string(100, 'x'));
            });
        }
        // Joining them all here makes the collected lines complete before the caller counts them.
        for (std::thread& thread : threads)
            thread.join();
    };

    {
        LogCapture capture;
        logLines();
        EXPECT_EQ(capture.lines().size(), static_cast<std::size_t>(kThreads * kLines));
    }

    testing::internal::CaptureStderr();
    logLines();
    const std::string written = testing::internal::GetCapturedStderr();
    // regex_match has to cover the whole line, so a line with a piece of another thread's text in
    // it fails.
    const std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} [^ ]+\[\d+\] thread \d+ line \d+ x{100})");
    std::size_t count = 0;
    for (std::size_t start = 0; start < written.size(); ++count) {
        const std::size_t end = written.find('\n', start);
        // This must end the test: npos + 1 wraps to 0, and the loop would start over for ever.
        ASSERT_NE(end, std::string::npos);
        ASSERT_TRUE(std::regex_match(written.substr(start, end - start), line)) << written.substr(start, end - start);
        start = end + 1;
    }
    EXPECT_EQ(count, static_cast<std::size_t>(kThreads * kLines));
}

}  // namespace

TEST(NSLogTest, AListenerHearsEachWrittenMessageAndMayLogItself)
{
    std::vector<std::string> heard;
    NSLogSetListener([&heard](std::string_view message) {
        heard.emplace_back(message);
        // The listener hears its own message too, so without this condition each call would cause
        // another.
        if (heard.size() == 1)
            NSLog("heard %s", std::string(message));
    });
    testing::internal::CaptureStderr();
    NSLog("%d calendars\n", 3);
    // The listener refers to a local vector and must be gone before the test returns.
    NSLogSetListener(nullptr);
    NSLog("not heard");
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(heard, (std::vector<std::string>{"3 calendars", "heard 3 calendars"}));
    EXPECT_NE(written.find("not heard"), std::string::npos);
}
