// The event store over generated calendars (eventkit_generator.h), 10,000
// and 100,000 events, as four *.ics files (0) or four vdir folders (1):
// - OpenAndList: a new store and its calendars (what the calendar pane does);
// - FirstWeekQuery: a new store and its first 7-day query, every file read
//   and indexed and what the week needs parsed by libical;
// - FirstWeekQueryWithoutIndex: the same with no index kept (a first run);
// - RepeatedWeekQuery: refreshSourcesIfNecessary with nothing changed, then
//   the same 7-day query again (what each lock-screen refresh does);
// - RepeatedRefresh: refreshSourcesIfNecessary alone with nothing changed
//   (the store learns from the kernel that nothing did);
// - LibicalParse: libical parsing every file whole, for comparison, and
//   ReadBytes: reading them.
// FirstWeekQuery also reports the peak memory of a fresh process that opens a
// store and runs its first query and ten repeats (peakMiB), beside that of
// the same process before it opened the store (baseMiB).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <libical/ical.h>

#include <eventkit/EKEventStore.h>
#include <foundation/DeviceRoot.h>
#include <foundation/NSTimeZone.h>

#include "eventkit_generator.h"

namespace {

namespace fs = std::filesystem;

const fs::path& scratch()
{
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "dayvane-bench-eventkit-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(scratch(), ignored);
        });
        return fs::path(pattern);
    }();
    return folder;
}

// The generated calendars of a size and layout, written once; mounted as the
// device's calendars folder.
void useCalendars(benchmark::State& state)
{
    static std::map<std::pair<std::int64_t, std::int64_t>, fs::path> written;
    const auto key = std::make_pair(state.range(0), state.range(1));
    auto found = written.find(key);
    if (found == written.end()) {
        GeneratedCalendars calendars;
        calendars.events = static_cast<std::size_t>(key.first);
        calendars.layout = key.second ? GeneratedCalendars::Layout::Folders : GeneratedCalendars::Layout::Files;
        const fs::path folder = scratch() / fmt::format("{}-{}", key.first, key.second);
        calendars.write(folder);
        found = written.emplace(key, folder).first;
    }
    DeviceRoot::setRoot(scratch());
    DeviceRoot::mount(EKEventStore::kDefaultCalendarsPath, found->second);
    NSTimeZone::setLocalTimeZoneName("Europe/Berlin");
}

std::vector<fs::path> calendarFiles()
{
    std::vector<fs::path> files;
    const auto folder = DeviceRoot::resolve(EKEventStore::kDefaultCalendarsPath);
    for (const auto& entry : fs::recursive_directory_iterator(*folder))
        if (entry.path().extension() == ".ics")
            files.push_back(entry.path());
    return files;
}

std::size_t weekQuery(EKEventStore& store)
{
    const NSDate start = NSDate::dateWithTimeIntervalSince1970(static_cast<double>(kGeneratedWeek));
    const EKPredicate predicate =
        store.predicateForEventsWithStartDate(start, start.dateByAddingTimeInterval(7 * 86400), store.calendars());
    std::size_t count = 0;
    store.enumerateEventsMatchingPredicate(predicate, [&](const std::shared_ptr<EKEvent>&, bool*) { ++count; });
    return count;
}

double statusMiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::strtod(line.c_str() + std::strlen(field), nullptr) / 1024.0;
    return 0;
}

// Run as "--store-memory FOLDER": a store over FOLDER through its first
// query and ten repeats; prints the peak before and after, in MiB.
int measureStoreMemory(const char* folder)
{
    DeviceRoot::mount(EKEventStore::kDefaultCalendarsPath, folder);
    NSTimeZone::setLocalTimeZoneName("Europe/Berlin");
    const double before = statusMiB("VmHWM:");
    {
        EKEventStore store;
        for (int i = 0; i < 11; ++i) {
            store.refreshSourcesIfNecessary();
            weekQuery(store);
        }
    }
    std::printf("%f %f\n", before, statusMiB("VmHWM:"));
    return 0;
}

std::pair<double, double> storeMemory()
{
    const auto folder = DeviceRoot::resolve(EKEventStore::kDefaultCalendarsPath);
    const std::string command =
        fmt::format("'{}' --store-memory '{}'", fs::read_symlink("/proc/self/exe").string(), folder->string());
    FILE* child = popen(command.c_str(), "r");
    double base = 0, peak = 0;
    if (child) {
        if (std::fscanf(child, "%lf %lf", &base, &peak) != 2)
            base = peak = 0;
        pclose(child);
    }
    return {peak, base};
}

void OpenAndList(benchmark::State& state)
{
    useCalendars(state);
    for (auto _ : state) {
        EKEventStore store;
        benchmark::DoNotOptimize(store.calendars());
    }
}

void FirstWeekQuery(benchmark::State& state)
{
    useCalendars(state);
    std::size_t events = 0;
    for (auto _ : state) {
        EKEventStore store;
        events = weekQuery(store);
    }
    state.counters["events"] = static_cast<double>(events);
    const auto [peak, base] = storeMemory();
    state.counters["peakMiB"] = peak;
    state.counters["baseMiB"] = base;
}

// The same with no index kept: a first run.
void FirstWeekQueryWithoutIndex(benchmark::State& state)
{
    useCalendars(state);
    const fs::path caches = scratch() / "User/Library/Caches";
    std::size_t events = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ignored;
        fs::remove_all(caches, ignored);
        state.ResumeTiming();
        EKEventStore store;
        events = weekQuery(store);
    }
    state.counters["events"] = static_cast<double>(events);
}

void RepeatedWeekQuery(benchmark::State& state)
{
    useCalendars(state);
    EKEventStore store;
    std::size_t events = weekQuery(store);
    for (auto _ : state) {
        store.refreshSourcesIfNecessary();
        events = weekQuery(store);
    }
    state.counters["events"] = static_cast<double>(events);
}

void RepeatedRefresh(benchmark::State& state)
{
    useCalendars(state);
    EKEventStore store;
    weekQuery(store);
    for (auto _ : state)
        store.refreshSourcesIfNecessary();
}

std::string contentOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void LibicalParse(benchmark::State& state)
{
    useCalendars(state);
    const std::vector<fs::path> files = calendarFiles();
    for (auto _ : state) {
        for (const fs::path& file : files) {
            const std::string text = contentOf(file);
            icalcomponent* component = icalparser_parse_string(text.c_str());
            benchmark::DoNotOptimize(component);
            if (component)
                icalcomponent_free(component);
        }
    }
}

void ReadBytes(benchmark::State& state)
{
    useCalendars(state);
    const std::vector<fs::path> files = calendarFiles();
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const fs::path& file : files)
            bytes += contentOf(file).size();
    }
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

void sizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Args({10000, 0})->Args({100000, 0})->Args({10000, 1})->ArgNames({"events", "folders"});
    benchmark->Unit(benchmark::kMillisecond);
}

BENCHMARK(OpenAndList)->Apply(sizes);
BENCHMARK(FirstWeekQuery)->Apply(sizes);
BENCHMARK(FirstWeekQueryWithoutIndex)->Apply(sizes);
BENCHMARK(RepeatedWeekQuery)->Apply(sizes);
BENCHMARK(RepeatedRefresh)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(LibicalParse)->Apply(sizes);
BENCHMARK(ReadBytes)->Apply(sizes);

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--store-memory")
        return measureStoreMemory(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
