#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <time.h>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <eventkit/EKEventStore.h>
#include <foundation/DeviceRoot.h>
#include <foundation/NSTimeZone.h>

#include "support/TemporaryDirectory.h"
#include "support/UtcDate.h"

inline std::int64_t nanosecondsOf(const timespec& time)
{
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// Waits until the clock files are stamped with has moved past the last
// change of `path`, so that a store reading it now may keep its index
// (a file read in the tick it changed in is not kept).
inline void waitUntilSettled(const std::filesystem::path& path)
{
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    for (int i = 0; i < 2000; ++i) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (nanosecondsOf(now) > nanosecondsOf(status.st_ctim))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    FAIL() << "the coarse clock did not move";
}

// A device with its own calendars folder, in a given device zone.
class StoreFixture {
public:
    explicit StoreFixture(std::string_view deviceZone = "UTC") : rootGuard_(root_.path()), zoneGuard_(deviceZone) {}

    static constexpr std::string_view kCalendars = "User/Library/Calendars";

    // Writes a file under the calendars folder ("Work.ics", "Team/a.ics").
    std::filesystem::path write(const std::string& relative, std::string_view content) const
    {
        return root_.write(std::filesystem::path(kCalendars) / relative, content);
    }
    std::filesystem::path calendarsFolder() const { return root_.path() / kCalendars; }

    std::unique_ptr<EKEventStore> open() const { return std::make_unique<EKEventStore>(); }

private:
    TemporaryDirectory root_;
    DeviceRootGuard rootGuard_;
    LocalTimeZoneGuard zoneGuard_;
};

// A calendar file around the given components.
inline std::string calendar(std::string_view components, std::string_view header = "")
{
    return fmt::format("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Dayvane tests//EN\r\n{}{}END:VCALENDAR\r\n", header,
                       components);
}

// "2024-03-31 01:30:00": an instant in UTC, as the expected lines write it.
inline std::string utcLine(NSDate date)
{
    std::string text = date.description();
    return text.substr(0, text.find(" +"));
}

// One delivered event as a line: "Title 2024-03-04 08:00:00..2024-03-04 09:00:00",
// with " all-day" and " @location" when they apply.
inline std::string describe(const EKEvent& event)
{
    std::string line = fmt::format("{} {}..{}", event.title(), utcLine(event.startDate()), utcLine(event.endDate()));
    if (event.isAllDay())
        line += " all-day";
    if (event.location())
        line += " @" + *event.location();
    return line;
}

inline std::vector<std::shared_ptr<EKEvent>> eventsOf(EKEventStore& store, NSDate start, NSDate end)
{
    std::vector<std::shared_ptr<EKEvent>> events;
    const EKPredicate predicate = store.predicateForEventsWithStartDate(start, end, store.calendars());
    store.enumerateEventsMatchingPredicate(
        predicate, [&](const std::shared_ptr<EKEvent>& event, bool*) { events.push_back(event); });
    return events;
}

inline std::vector<std::string> listed(EKEventStore& store, const std::string& start, const std::string& end)
{
    std::vector<std::string> lines;
    for (const auto& event : eventsOf(store, utcDate(start), utcDate(end)))
        lines.push_back(describe(*event));
    return lines;
}
