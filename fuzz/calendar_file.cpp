// One calendar file as the event store reads it: listed, indexed, handed to
// libical component by component and expanded over a few periods. Every
// event that comes out must be inside its period, in order, and have UTF-8
// texts; and a week asked for alone must list what a four-year query around
// it lists of that week, unless the store said (or may have said) it cut an
// expansion short.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <eventkit/EKEventStore.h>
#include <foundation/DeviceRoot.h>
#include <foundation/NSLog.h>

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "calendar_file: %s\n%s\n", what, detail.substr(0, 2000).c_str());
    std::abort();
}

bool isValidUtf8(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80                    ? 1
                                   : lead >= 0xC2 && lead <= 0xDF ? 2
                                   : lead >= 0xE0 && lead <= 0xEF ? 3
                                   : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                                  : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

const std::filesystem::path& calendarsFolder()
{
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "dayvane-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            fail("no temporary folder", pattern);
        DeviceRoot::setRoot(pattern);
        const std::filesystem::path calendars = std::filesystem::path(pattern) / "User/Library/Calendars";
        std::filesystem::create_directories(calendars);
        return calendars;
    }();
    return folder;
}

std::vector<std::string> query(EKEventStore& store, NSDate start, NSDate end)
{
    std::vector<std::string> listed;
    const EKPredicate predicate = store.predicateForEventsWithStartDate(start, end, store.calendars());
    NSDate previous = NSDate::distantPast();
    store.enumerateEventsMatchingPredicate(predicate, [&](const std::shared_ptr<EKEvent>& event, bool*) {
        if (!isValidUtf8(event->title()) || (event->location() && !isValidUtf8(*event->location())))
            fail("a text that is not UTF-8", event->title());
        if (event->endDate() < event->startDate())
            fail("an event ending before it starts", event->title());
        if (!(event->startDate() < predicate.endDate) || !(event->endDate() > predicate.startDate))
            fail("an event outside the period",
                 event->startDate().description() + " " + event->endDate().description());
        if (event->startDate() < previous)
            fail("events out of order", event->startDate().description());
        previous = event->startDate();
        if (!event->calendar())
            fail("an event without a calendar", event->title());
        // The title last: it may hold the separator.
        listed.push_back(event->startDate().description() + "|" + event->endDate().description() + "|" +
                         (event->isAllDay() ? "1" : "0") + "|" + event->title());
    });
    std::sort(listed.begin(), listed.end());
    return listed;
}

// Those of `lines` (from query) that overlap [start, end).
std::vector<std::string> overlapping(const std::vector<std::string>& lines, NSDate start, NSDate end)
{
    std::vector<std::string> result;
    for (const std::string& line : lines) {
        const std::size_t first = line.find('|');
        const std::size_t second = line.find('|', first + 1);
        const std::string from = line.substr(0, first);
        const std::string to = line.substr(first + 1, second - first - 1);
        if (from < end.description() && to > start.description())
            result.push_back(line);
    }
    return result;
}

NSDate utc(int year, int month, int day)
{
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    return NSDate::dateWithTimeIntervalSince1970(static_cast<double>(timegm(&fields)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    LogCapture log;
    {
        std::ofstream out(calendarsFolder() / "Fuzz.ics", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    EKEventStore store;
    // A file without iCalendar data (empty, a web page) is no calendar, and says so.
    if (store.calendars().empty() && log.contains("holds no iCalendar data"))
        return 0;
    if (store.calendars().size() != 1)
        fail("the file is no calendar", "");
    for (const auto& calendar : store.calendars())
        if (calendar->title() && !isValidUtf8(*calendar->title()))
            fail("a calendar title that is not UTF-8", *calendar->title());
    // The periods the sample files and seeds live in, the lock screen's week,
    // and the longest query there is.
    query(store, utc(1997, 1, 1), utc(2001, 1, 1));
    query(store, utc(2004, 1, 1), utc(2008, 1, 1));
    const auto week = query(store, utc(2024, 6, 1), utc(2024, 6, 8));
    store.refreshSourcesIfNecessary();
    query(store, utc(2024, 6, 3), utc(2024, 6, 8));
    query(store, utc(2012, 1, 1), NSDate::distantFuture());

    // The same week out of a longer query of a fresh store, which starts its
    // rules elsewhere and walks them further.
    EKEventStore fresh;
    const auto years = overlapping(query(fresh, utc(2022, 6, 1), utc(2026, 6, 1)), utc(2024, 6, 1), utc(2024, 6, 8));
    const std::vector<std::string> lines = log.lines();
    const bool cut = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        // A file's problems beyond its first few are only counted: one may be a cut.
        return line.find("left out") != std::string::npos || line.find("too long") != std::string::npos ||
               line.find("too large") != std::string::npos || line.find("not logged") != std::string::npos;
    });
    if (!cut && years != week) {
        std::string detail;
        for (const auto& line : week)
            detail += "week:  " + line + "\n";
        for (const auto& line : years)
            detail += "years: " + line + "\n";
        fail("a week alone lists other events than a longer query", detail);
    }
    return 0;
}
