// The calendar operations the event store and the list call per event and per day.
#include <benchmark/benchmark.h>

#include <foundation/NSCalendar.h>
#include <foundation/NSDateFormatter.h>
#include <foundation/NSTimeZone.h>

namespace {

// 13:00 in Berlin, which is an hour ahead of UTC in December, so the date is well inside a local
// day.
const NSDate kNoon = NSDate::dateWithTimeIntervalSinceReferenceDate(819288000);  // 2026-12-18 12:00 UTC

// Sets the zone explicitly, so that day boundaries and clock changes in the benchmarks don't
// follow the zone of the machine that runs them.
std::shared_ptr<NSCalendar> berlinCalendar()
{
    auto calendar = NSCalendar::currentCalendar();
    calendar->setTimeZone(NSTimeZone::timeZoneWithName("Europe/Berlin"));
    return calendar;
}

void currentCalendar(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(NSCalendar::currentCalendar());
}
BENCHMARK(currentCalendar);

void timeZoneWithName(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(NSTimeZone::timeZoneWithName("America/New_York"));
}
BENCHMARK(timeZoneWithName);

// Run with 0 it passes a null length and asks for the day's start alone; run with 1 it asks for
// the length too.
void dayRange(benchmark::State& state)
{
    auto calendar = berlinCalendar();
    const bool withLength = state.range(0) != 0;
    NSDate date = kNoon;
    for (auto _ : state) {
        NSDate start;
        double length = 0;
        calendar->rangeOfUnit(NSDayCalendarUnit, &start, withLength ? &length : nullptr, date);
        benchmark::DoNotOptimize(start);
        // Moves on three hours each time, so the calls fall at different hours and reach a new day
        // about every eighth call.
        date = date.dateByAddingTimeInterval(3 * 3600);
    }
}
BENCHMARK(dayRange)->ArgName("withLength")->Arg(0)->Arg(1);

void wholeDaysBetween(benchmark::State& state)
{
    auto calendar = berlinCalendar();
    // The extra hour puts the end clearly past the last whole day: for 1 it is 25 hours after
    // kNoon, 14:00 the next day in Berlin. All three ends fall in winter, at the same UTC offset
    // as the start.
    const NSDate later = kNoon.dateByAddingTimeInterval(state.range(0) * 86400.0 + 3600);
    for (auto _ : state)
        benchmark::DoNotOptimize(calendar->components(NSDayCalendarUnit, kNoon, later, 0));
}
BENCHMARK(wholeDaysBetween)->Arg(1)->Arg(30)->Arg(1460);

void addOneDay(benchmark::State& state)
{
    auto calendar = berlinCalendar();
    NSDateComponents oneDay;
    oneDay.setDay(1);
    NSDate date = kNoon;
    for (auto _ : state) {
        // The result is the next input, so the date walks through the year and its clock changes;
        // addOneMonth repeats a single date instead.
        date = calendar->dateByAddingComponents(oneDay, date, 0);
        benchmark::DoNotOptimize(date);
    }
}
BENCHMARK(addOneDay);

void addOneMonth(benchmark::State& state)
{
    auto calendar = berlinCalendar();
    NSDateComponents oneMonth;
    oneMonth.setMonth(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(calendar->dateByAddingComponents(oneMonth, kNoon, 0));
}
BENCHMARK(addOneMonth);

void dateFromComponents(benchmark::State& state)
{
    auto calendar = berlinCalendar();
    NSDateComponents fields;
    fields.setYear(2026);
    fields.setMonth(12);
    fields.setDay(18);
    fields.setHour(9);
    for (auto _ : state)
        benchmark::DoNotOptimize(calendar->dateFromComponents(fields));
}
BENCHMARK(dateFromComponents);

void formatShortTime(benchmark::State& state)
{
    NSDateFormatter formatter;
    formatter.setTimeStyle(NSDateFormatterShortStyle);
    for (auto _ : state)
        benchmark::DoNotOptimize(formatter.stringFromDate(kNoon));
}
BENCHMARK(formatShortTime);

// Counts building the formatter and setting its pattern in each iteration, where formatShortTime
// sets one up before the loop.
void newFormatterAndFormat(benchmark::State& state)
{
    for (auto _ : state) {
        NSDateFormatter formatter;
        formatter.setDateFormat("EEE");
        benchmark::DoNotOptimize(formatter.stringFromDate(kNoon));
    }
}
BENCHMARK(newFormatterAndFormat);

}  // namespace

BENCHMARK_MAIN();
