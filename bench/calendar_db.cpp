// A full refresh of the event database over 10,000 generated events with the
// store warm and nothing changed, beside the store's own part of it (the
// source check, the query and the enumeration), for the default settings and
// for no limit (maxTimeInterval -1, no entry cap). The difference is what the
// database itself costs. Peak memory is the process's, in the counter peakRSS.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <eventkit/EKEventStore.h>
#include <foundation/DeviceRoot.h>
#include <foundation/NSRunLoop.h>
#include <foundation/NSTimeZone.h>
#include <foundation/PropertyListFile.h>

#include "plugin/data/CalendarDB.h"
#include "plugin/settings/CalendarSettings.h"

namespace {

constexpr int kCalendars = 4;
constexpr int kEventsPerCalendar = 2500;
constexpr std::time_t kNow = 1773223200;  // 2026-03-11 10:00:00 UTC, a Wednesday
constexpr std::time_t kToday = kNow - 10 * 3600;

const char* const kBerlin =
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n"
    "BEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nTZNAME:CEST\r\nDTSTART:19700329T020000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\n"
    "BEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nTZNAME:CET\r\nDTSTART:19701025T030000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";

std::string format(std::time_t time, const char* pattern)
{
    std::tm fields {};
    gmtime_r(&time, &fields);
    char text[32];
    std::strftime(text, sizeof text, pattern, &fields);
    return text;
}

// Deterministic: the same calendars on every run.
std::uint32_t next(std::uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// Events from 30 days back to 120 days ahead: mostly single timed events
// (half in Berlin time, half in UTC), a tenth all-day over one to three days,
// one in fifty a weekly series of 26; locations on half.
std::string generatedCalendar(int index)
{
    static const char* const names[kCalendars] = {"Work", "Home", "Sports", "Holidays"};
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Dayvane bench//EN\r\nX-WR-CALNAME:";
    text += names[index];
    text += "\r\n";
    text += kBerlin;
    std::uint32_t state = 17u + static_cast<std::uint32_t>(index);
    for (int i = 0; i < kEventsPerCalendar; ++i) {
        std::time_t day = kToday + (static_cast<long>(next(state) % 150) - 30) * 86400;
        text += "BEGIN:VEVENT\r\nUID:" + std::to_string(index) + "-" + std::to_string(i) + "@bench\r\n";
        text += "DTSTAMP:20260101T000000Z\r\n";
        if (i % 10 == 0) {
            std::time_t end = day + (1 + static_cast<long>(next(state) % 3)) * 86400;
            text += "DTSTART;VALUE=DATE:" + format(day, "%Y%m%d") + "\r\nDTEND;VALUE=DATE:" + format(end, "%Y%m%d") + "\r\n";
        } else {
            std::time_t start = day + 7 * 3600 + static_cast<long>(next(state) % 26) * 1800;
            std::time_t end = start + (1 + static_cast<long>(next(state) % 4)) * 1800;
            if (i % 2 == 0) {
                text += "DTSTART;TZID=Europe/Berlin:" + format(start, "%Y%m%dT%H%M%S") + "\r\n";
                text += "DTEND;TZID=Europe/Berlin:" + format(end, "%Y%m%dT%H%M%S") + "\r\n";
            } else {
                text += "DTSTART:" + format(start, "%Y%m%dT%H%M%SZ") + "\r\nDTEND:" + format(end, "%Y%m%dT%H%M%SZ") + "\r\n";
            }
            if (i % 50 == 1)
                text += "RRULE:FREQ=WEEKLY;COUNT=26\r\n";
        }
        text += "SUMMARY:Event " + std::to_string(i) + " of " + names[index] + "\r\n";
        if (i % 2 == 1)
            text += "LOCATION:Room " + std::to_string(next(state) % 400) + "\r\n";
        text += "END:VEVENT\r\n";
    }
    return text + "END:VCALENDAR\r\n";
}

// A device root with the generated calendars, made once for the program.
class BenchDevice {
public:
    BenchDevice()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "dayvane-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder");
        root_ = pattern;
        std::filesystem::create_directories(root_ / "User/Library/Calendars");
        std::filesystem::create_directories(root_ / "User/Library/Preferences");
        for (int i = 0; i < kCalendars; ++i) {
            std::ofstream out(root_ / "User/Library/Calendars" / ("calendar" + std::to_string(i) + ".ics"),
                              std::ios::binary);
            out << generatedCalendar(i);
        }
        DeviceRoot::setRoot(root_);
        NSTimeZone::setLocalTimeZoneName("Europe/Berlin");
        NSRunLoop::mainRunLoop().useSimulatedClock(NSDate::dateWithTimeIntervalSince1970(static_cast<double>(kNow)));
    }
    ~BenchDevice()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    void usePreferences(const NSDictionary& preferences) const
    {
        std::filesystem::remove(root_ / "User/Library/Preferences/com.brindlework.Dayvane.plist");
        if (!preferences.empty())
            PropertyListFile::writeToFile(preferences, "/User/Library/Preferences/com.brindlework.Dayvane.plist", true);
    }

private:
    std::filesystem::path root_;
};

BenchDevice& device()
{
    static BenchDevice instance;
    return instance;
}

const NSDictionary kDefaults;
const NSDictionary kNoLimit {{"maxTimeInterval", -1}, {"maxEntriesDisplayed", 0}};

void reportPeakMemory(benchmark::State& state)
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peakRSS_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

struct Database {
    explicit Database(const NSDictionary& preferences)
    {
        device().usePreferences(preferences);
        store = std::make_shared<EKEventStore>();
        db = std::make_unique<dayvane::CalendarDB>(std::make_shared<dayvane::CalendarSettings>(), store);
        db->refresh();  // warms the store: files read and indexed
    }
    std::shared_ptr<EKEventStore> store;
    std::unique_ptr<dayvane::CalendarDB> db;
};

void refresh(benchmark::State& state, const NSDictionary& preferences)
{
    Database database(preferences);
    for (auto _ : state)
        database.db->refresh();
    std::size_t entries = 0;
    for (const auto& [day, records] : database.db->events())
        entries += records.size();
    state.counters["days"] = static_cast<double>(database.db->eventKeys().size());
    state.counters["entries"] = static_cast<double>(entries);
    reportPeakMemory(state);
}

// What refresh asks of the store, alone: the same range and calendars.
void storeQuery(benchmark::State& state, const NSDictionary& preferences)
{
    Database database(preferences);
    dayvane::DisplayRange range = database.db->getDisplayRange();
    std::vector<std::shared_ptr<EKCalendar>> calendars = database.store->calendars();
    std::size_t events = 0;
    for (auto _ : state) {
        database.store->refreshSourcesIfNecessary();
        EKPredicate predicate = database.store->predicateForEventsWithStartDate(range.start(), range.end(), calendars);
        events = 0;
        database.store->enumerateEventsMatchingPredicate(predicate,
                                                         [&](const std::shared_ptr<EKEvent>&, bool*) { ++events; });
        benchmark::DoNotOptimize(events);
    }
    state.counters["events"] = static_cast<double>(events);
    reportPeakMemory(state);
}

BENCHMARK_CAPTURE(storeQuery, defaults, kDefaults)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(refresh, defaults, kDefaults)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(storeQuery, noLimit, kNoLimit)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(refresh, noLimit, kNoLimit)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
