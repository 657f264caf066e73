// The lock-screen list over 10,000 generated events with the store warm:
// building a view (the 97 text measurements and the first refresh included),
// the same with texts never measured before, and a refresh on its own, with
// and without the table's layout pass that builds the visible rows.
//
//   bench_calendar_view --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <eventkit/EKEventStore.h>
#include <foundation/DeviceRoot.h>
#include <foundation/NSBundle.h>
#include <foundation/NSLocale.h>
#include <foundation/NSLog.h>
#include <foundation/NSRunLoop.h>
#include <foundation/NSTimeZone.h>
#include <foundation/PropertyListFile.h>

#include "plugin/data/CalendarDB.h"
#include "plugin/settings/CalendarSettings.h"
#include "plugin/view/CalendarView.h"

namespace {

constexpr int kCalendars = 4;
constexpr int kEventsPerCalendar = 2500;
// 2026-03-11 10:00 in Berlin, a Wednesday.
const NSDate kNow = NSDate::dateWithTimeIntervalSince1970(1773219600);
constexpr const char* kPluginBundle = "/Library/Dayvane.bundle";
constexpr const char* kPreferences = "/User/Library/Preferences/com.brindlework.Dayvane.plist";

std::uint32_t nextRandom(std::uint32_t& state)
{
    state = state * 1103515245u + 12345u;
    return (state >> 16) & 0x7FFF;
}

// "20260311T093000Z" for seconds since 1970.
std::string utcStamp(long long seconds, bool dateOnly)
{
    std::time_t time = static_cast<std::time_t>(seconds);
    std::tm fields{};
    gmtime_r(&time, &fields);
    char text[24];
    std::strftime(text, sizeof text, dateOnly ? "%Y%m%d" : "%Y%m%dT%H%M%SZ", &fields);
    return text;
}

// Events over 150 days around now: timed ones of half an hour to two hours
// between 07:00 and 20:00 UTC, every eighth all-day over one to three days,
// every twentieth a weekly series of ten; locations on half.
std::string calendarText(int index)
{
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Dayvane view bench//EN\r\nX-WR-CALNAME:Calendar " +
                       std::to_string(index) + "\r\nX-APPLE-CALENDAR-COLOR:#" + (index % 2 ? "FF9500" : "5AC8FA") +
                       "\r\n";
    std::uint32_t state = 7u * static_cast<std::uint32_t>(index) + 1u;
    const long long midnight = static_cast<long long>(kNow.timeIntervalSince1970()) / 86400 * 86400;
    for (int event = 0; event < kEventsPerCalendar; ++event) {
        long long day = midnight + (static_cast<long long>(nextRandom(state) % 150) - 30) * 86400;
        text += "BEGIN:VEVENT\r\nUID:view-bench-" + std::to_string(index) + "-" + std::to_string(event) +
                "\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Event " + std::to_string(event) + "\r\n";
        if (event % 8 == 0) {
            text += "DTSTART;VALUE=DATE:" + utcStamp(day, true) +
                    "\r\nDTEND;VALUE=DATE:" + utcStamp(day + (1 + nextRandom(state) % 3) * 86400, true) + "\r\n";
        } else {
            long long start = day + 7 * 3600 + (nextRandom(state) % 26) * 1800;
            text += "DTSTART:" + utcStamp(start, false) +
                    "\r\nDTEND:" + utcStamp(start + (1 + nextRandom(state) % 4) * 1800, false) + "\r\n";
        }
        if (event % 20 == 1)
            text += "RRULE:FREQ=WEEKLY;COUNT=10\r\n";
        if (event % 2 == 0)
            text += "LOCATION:Room " + std::to_string(nextRandom(state) % 40) + "\r\n";
        text += "END:VEVENT\r\n";
    }
    return text + "END:VCALENDAR\r\n";
}

// One device for the whole program: the calendars, the plugin's bundle, the
// EventKitUI strings of the sample device, a fixed clock, Berlin, en_US.
class BenchDevice {
public:
    static BenchDevice& shared()
    {
        static BenchDevice device;
        return device;
    }

    std::shared_ptr<EKEventStore> store;

    ~BenchDevice() { std::filesystem::remove_all(root_); }

private:
    BenchDevice() : root_(std::filesystem::temp_directory_path() / ("dayvane-view-bench-" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(root_ / "User/Library/Calendars");
        std::filesystem::create_directories(root_ / "User/Library/Preferences");
        for (int index = 0; index < kCalendars; ++index)
            std::ofstream(root_ / ("User/Library/Calendars/calendar-" + std::to_string(index) + ".ics"))
                << calendarText(index);
        DeviceRoot::setRoot(root_);
        DeviceRoot::mount(kPluginBundle, std::filesystem::path(DAYVANE_SOURCE_DIR) / "resources/Dayvane");
        DeviceRoot::mount("/System/Library/Frameworks/EventKitUI.framework",
                          std::filesystem::path(DAYVANE_SOURCE_DIR) /
                              "examples/device/System/Library/Frameworks/EventKitUI.framework");
        NSTimeZone::setLocalTimeZoneName("Europe/Berlin");
        NSLocale::setCurrentLocaleIdentifier("en_US");
        NSRunLoop::mainRunLoop().useSimulatedClock(kNow);
        NSBundle::setBundleForClass("CalendarView", NSBundle::bundleWithPath(kPluginBundle));
        store = std::make_shared<EKEventStore>();
        // Warm: every file parsed once, as on a lock screen shown before.
        auto settings = std::make_shared<dayvane::CalendarSettings>();
        dayvane::CalendarDB(settings, store).refresh();
    }

    std::filesystem::path root_;
};

std::shared_ptr<dayvane::CalendarView> builtView(const std::shared_ptr<dayvane::CalendarSettings>& settings,
                                                 const std::shared_ptr<dayvane::CalendarDB>& db)
{
    auto view = std::make_shared<dayvane::CalendarView>();
    view->initWithFrame(CGRectZero, db, settings);
    return view;
}

// One view built while the clock runs; the settings (which read the
// preferences file) and the database are made before, the view let go after.
void timeOneConstruction(benchmark::State& state)
{
    state.PauseTiming();
    auto settings = std::make_shared<dayvane::CalendarSettings>();
    auto db = std::make_shared<dayvane::CalendarDB>(settings, BenchDevice::shared().store);
    state.ResumeTiming();
    auto view = builtView(settings, db);
    state.PauseTiming();
    view->stopRefreshing();
    view.reset();
    state.ResumeTiming();
}

void BM_ConstructionAndFirstRefresh(benchmark::State& state)
{
    BenchDevice::shared();
    LogCapture quiet;
    for (auto _ : state)
        timeOneConstruction(state);
}
BENCHMARK(BM_ConstructionAndFirstRefresh)->Unit(benchmark::kMillisecond);

// A time font size never used before: all 97 texts measured afresh.
void BM_ConstructionWithNewTexts(benchmark::State& state)
{
    BenchDevice::shared();
    LogCapture quiet;
    double size = 11;
    for (auto _ : state) {
        state.PauseTiming();
        size += 0.0625;
        PropertyListFile::writeToFile(NSDictionary{{"timeFontSize", size}}, kPreferences, true);
        state.ResumeTiming();
        timeOneConstruction(state);
    }
    std::filesystem::remove(*DeviceRoot::resolve(kPreferences));
}
BENCHMARK(BM_ConstructionWithNewTexts)->Unit(benchmark::kMillisecond)->Iterations(200);

// The view on the lock screen, as the controller places it.
std::shared_ptr<dayvane::CalendarView> placedView()
{
    auto settings = std::make_shared<dayvane::CalendarSettings>();
    auto view = builtView(settings, std::make_shared<dayvane::CalendarDB>(settings, BenchDevice::shared().store));
    view->setFrame(CGRectMake(0, 96, 320, 288));
    view->layoutSubviews();
    view->layoutIfNeeded();
    return view;
}

void BM_Refresh(benchmark::State& state)
{
    LogCapture quiet;
    auto view = placedView();
    for (auto _ : state)
        view->refresh();
    view->stopRefreshing();
}
BENCHMARK(BM_Refresh)->Unit(benchmark::kMillisecond);

// The refresh and the layout pass after it, in which the table asks for the
// headers and rows on screen.
void BM_RefreshAndRows(benchmark::State& state)
{
    LogCapture quiet;
    auto view = placedView();
    for (auto _ : state) {
        view->refresh();
        view->layoutIfNeeded();
    }
    view->stopRefreshing();
}
BENCHMARK(BM_RefreshAndRows)->Unit(benchmark::kMillisecond);

// What the database alone takes of a refresh.
void BM_DatabaseRefresh(benchmark::State& state)
{
    LogCapture quiet;
    auto settings = std::make_shared<dayvane::CalendarSettings>();
    dayvane::CalendarDB db(settings, BenchDevice::shared().store);
    for (auto _ : state)
        db.refresh();
}
BENCHMARK(BM_DatabaseRefresh)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
