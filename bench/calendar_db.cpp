// A full refresh of the event database over the 10,000 generated events of
// the event-store benchmark (eventkit_generator.h), with the store warm and
// nothing changed, beside the store's own part of it (the source check, the
// query and the enumeration), for the default settings and for no limit
// (maxTimeInterval -1, no entry cap). The difference is what the database
// itself costs. Peak memory is the process's, in the counter peakRSS_MB.
// refreshOneChanged is what a following host does when one file of the
// 10,000 of a vdir changed: the refresh that reads it again, over 7 days.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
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

#include "eventkit_generator.h"
#include "plugin/data/CalendarDB.h"
#include "plugin/settings/CalendarSettings.h"

namespace {

// Monday of the generated week, 10:00 UTC: the events crowd around it.
constexpr std::int64_t kNow = kGeneratedWeek + 10 * 3600;

// A device root with the generated calendars, made once for the program.
class BenchDevice {
public:
    explicit BenchDevice(GeneratedCalendars::Layout layout)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "dayvane-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder");
        root_ = pattern;
        std::filesystem::create_directories(root_ / "User/Library/Preferences");
        GeneratedCalendars calendars;
        calendars.layout = layout;
        calendars.write(root_ / "User/Library/Calendars");
        use();
        NSTimeZone::setLocalTimeZoneName("Europe/Berlin");
        NSRunLoop::mainRunLoop().useSimulatedClock(NSDate::dateWithTimeIntervalSince1970(static_cast<double>(kNow)));
    }
    ~BenchDevice()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    void use() const { DeviceRoot::setRoot(root_); }

    const std::filesystem::path& root() const { return root_; }

    void usePreferences(const NSDictionary& preferences) const
    {
        use();
        std::filesystem::remove(root_ / "User/Library/Preferences/com.brindlework.Dayvane.plist");
        if (!preferences.empty())
            PropertyListFile::writeToFile(preferences, "/User/Library/Preferences/com.brindlework.Dayvane.plist", true);
    }

private:
    std::filesystem::path root_;
};

BenchDevice& device()
{
    static BenchDevice instance(GeneratedCalendars::Layout::Files);
    return instance;
}

BenchDevice& folderDevice()
{
    static BenchDevice instance(GeneratedCalendars::Layout::Folders);
    return instance;
}

const NSDictionary kDefaults;
const NSDictionary kNoLimit{{"maxTimeInterval", -1}, {"maxEntriesDisplayed", 0}};
const NSDictionary kWeekNoCap{{"maxTimeInterval", 604800}, {"maxEntriesDisplayed", 0}};

void reportPeakMemory(benchmark::State& state)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peakRSS_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

struct Database {
    explicit Database(const NSDictionary& preferences, const BenchDevice& on = device())
    {
        on.usePreferences(preferences);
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

// One series file of the vdir written anew (its title toggled), then the
// refresh a following host makes; the store learns of it from the kernel.
void refreshOneChanged(benchmark::State& state)
{
    Database database(kWeekNoCap, folderDevice());
    database.db->refresh();  // from the second refresh on, the store watches
    const std::filesystem::path file = folderDevice().root() / "User/Library/Calendars/Work/item-000100.ics";
    std::string original;
    {
        std::ifstream in(file, std::ios::binary);
        original.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::string changed = original;
    const std::size_t summary = changed.find("SUMMARY:");
    if (summary == std::string::npos)
        throw std::runtime_error("no title to change");
    changed.insert(summary + 8, "Moved ");
    bool toggle = false;
    for (auto _ : state) {
        state.PauseTiming();
        toggle = !toggle;
        std::ofstream(file, std::ios::binary | std::ios::trunc) << (toggle ? changed : original);
        state.ResumeTiming();
        database.db->refresh();
    }
    reportPeakMemory(state);
}

BENCHMARK_CAPTURE(storeQuery, defaults, kDefaults)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(refresh, defaults, kDefaults)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(storeQuery, noLimit, kNoLimit)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(refresh, noLimit, kNoLimit)->Unit(benchmark::kMicrosecond);
BENCHMARK(refreshOneChanged)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
