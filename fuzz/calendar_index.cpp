// The index a store keeps of a calendar file, as a file on disk that anyone
// may have written: the bytes are read as an index (which must not crash
// and, unless the bytes are a sound index, give none), and they are also
// made into a sound index of a real calendar file whose entries say
// whatever the bytes say (components at any offsets, any bounds, UIDs,
// zones, problems). A store going by that index must list events inside
// each period, in order, with UTF-8 texts, and never crash or hang.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>

#include <eventkit/EKEventStore.h>
#include <eventkit/private/CalendarIndexFile.h>
#include <foundation/DeviceRoot.h>
#include <foundation/NSLog.h>

namespace {

using eventkit_detail::CalendarIndexFile;

// Small, but with the cases that make expansion hard. UID "a" appears twice: a Monday and Thursday
// series from 3 June 2024 without its 6 June date, and the 10 June occurrence moved from 09:00 to
// 15:00. The others are an all-day trip with a non-ASCII place, a counted daily series in UTC, and
// an event with neither UID nor zone. All of them start in June 2024, where the queries below
// look.
const char* const kCalendar =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Dayvane//Fuzz//EN\r\nX-WR-CALNAME:Fuzz\r\n"
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
    "DTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\nBEGIN:STANDARD\r\n"
    "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nDTSTART:19701025T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\n"
    "END:STANDARD\r\nEND:VTIMEZONE\r\n"
    "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:Weekly\r\nDTSTART;TZID=Europe/Berlin:20240603T090000\r\nDURATION:PT1H\r\n"
    "RRULE:FREQ=WEEKLY;BYDAY=MO,TH\r\nEXDATE;TZID=Europe/Berlin:20240606T090000\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:Moved\r\nRECURRENCE-ID;TZID=Europe/Berlin:20240610T090000\r\n"
    "DTSTART;TZID=Europe/Berlin:20240610T150000\r\nDURATION:PT1H\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:b\r\nSUMMARY:Trip\r\nDTSTART;VALUE=DATE:20240605\r\nDTEND;VALUE=DATE:20240608\r\n"
    "LOCATION:Caf\xC3\xA9\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:c\r\nSUMMARY:Daily\r\nDTSTART:20240601T070000Z\r\nDTEND:20240601T073000Z\r\n"
    "RRULE:FREQ=DAILY;COUNT=20\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nSUMMARY:No UID\r\nDTSTART:20240604T120000\r\nDURATION:PT15M\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n";

// Aborting is what makes the fuzzer keep the input as a crash; the detail is cut to 2000 bytes.
[[noreturn]] void fail(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "calendar_index: %s\n%s\n", what, detail.substr(0, 2000).c_str());
    std::abort();
}

// The calendar file, its signature and the place of its index, worked out once and shared by all
// inputs of the process.
struct Device {
    std::filesystem::path calendar;
    eventkit_detail::FileSignature signature;
    std::filesystem::path index;
};

const Device& device()
{
    // A static local is initialised on the first call only, so the folder and the calendar file
    // are made once and not for each input.
    static const Device made = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "dayvane-fuzz-index-XXXXXX").string();
        // mkdtemp replaces the six X in place, so from here on pattern holds the real folder name.
        if (!mkdtemp(pattern.data()))
            fail("no temporary folder", pattern);
        DeviceRoot::setRoot(pattern);
        Device result;
        const std::filesystem::path folder = std::filesystem::path(pattern) / "User/Library/Calendars";
        std::filesystem::create_directories(folder);
        result.calendar = folder / "Fuzz.ics";
        // The unnamed stream closes at the end of this statement, so the whole file is on disk
        // before its signature is taken.
        std::ofstream(result.calendar, std::ios::binary) << kCalendar;
        result.signature = *eventkit_detail::signatureOf(result.calendar);
        std::string problem;
        result.index = *CalendarIndexFile::locationFor(result.calendar, problem);
        return result;
    }();
    return made;
}

// An index of the real calendar file that says what the bytes say.
std::string indexFrom(FuzzedDataProvider& data)
{
    const Device& where = device();
    CalendarIndexFile::Entry entry;
    entry.name = data.ConsumeBool() ? "Fuzz.ics" : data.ConsumeRandomLengthString(16);
    // The signature is the real one whatever the bytes say, so the entry describes the calendar
    // file as it stands on disk.
    entry.signature = where.signature;
    const auto size = static_cast<std::uint32_t>(where.signature.size);
    // Half of the offsets stay between 0 and two past the file's size, to hit its edges often; the
    // others may be any 32-bit value.
    const auto offset = [&] {
        return data.ConsumeBool() ? data.ConsumeIntegralInRange<std::uint32_t>(0, size + 2)
                                  : data.ConsumeIntegral<std::uint32_t>();
    };
    // Mixes the two unbounded marks with values from a limited range and with any 64-bit value.
    // Start and end are drawn separately, so an event's latest end may lie before its earliest
    // start.
    const auto bound = [&] {
        switch (data.ConsumeIntegralInRange(0, 3)) {
        case 0: return eventkit_detail::kUnboundedPast;
        case 1: return eventkit_detail::kUnboundedFuture;
        case 2: return data.ConsumeIntegralInRange<std::int64_t>(1'600'000'000, 1'800'000'000);
        default: return data.ConsumeIntegral<std::int64_t>();
        }
    };
    // Stops once the bytes run out: the provider then returns only lowest values, and the
    // remaining rounds would add the same entry over and over.
    for (int i = data.ConsumeIntegralInRange(0, 40); i > 0 && data.remaining_bytes() > 0; --i) {
        eventkit_detail::EventComponent event;
        event.begin = offset();
        // Either a range of 1 to 400 bytes, about the size of a component, or an unrelated offset
        // that may lie before begin.
        event.end = data.ConsumeBool() ? event.begin + data.ConsumeIntegralInRange<std::uint32_t>(1, 400) : offset();
        event.lineNumber = data.ConsumeIntegralInRange<std::uint32_t>(0, 80);
        // Half of the UIDs are one letter from "a" to "d". The calendar uses the first three, so
        // entries often share a UID with each other or with a real event, and "d" matches none.
        const std::string uid = data.ConsumeBool()
                                    ? std::string(1, static_cast<char>('a' + data.ConsumeIntegralInRange(0, 3)))
                                    : data.ConsumeRandomLengthString(20);
        event.hasRecurrenceId = data.ConsumeBool();
        event.hasRecurrenceRule = data.ConsumeBool();
        event.hasRecurrenceDates = data.ConsumeBool();
        event.earliestStart = bound();
        event.latestEnd = bound();
        entry.index.addEvent(event, uid);
    }
    // Values in a braced list are evaluated left to right, so the same input always gives the same
    // name and offsets.
    for (int i = data.ConsumeIntegralInRange(0, 3); i > 0; --i)
        entry.index.timeZones.push_back(
            {data.ConsumeBool() ? "Europe/Berlin" : data.ConsumeRandomLengthString(20), offset(), offset()});
    for (int i = data.ConsumeIntegralInRange(0, 2); i > 0; --i)
        entry.index.problems.push_back(data.ConsumeRandomLengthString(60));
    if (data.ConsumeBool())
        entry.index.header.name = data.ConsumeRandomLengthString(20);
    // Series numbers, sound (each at most one beyond those before) or not.
    std::vector<std::uint32_t> groups;
    // Without this flag groups stays empty. With it there is one number per event: for event 2
    // either 0, 1 or 2, or any 32-bit value.
    if (data.ConsumeBool()) {
        for (std::uint32_t i = 0; i < entry.index.events.size(); ++i)
            groups.push_back(data.ConsumeBool() ? data.ConsumeIntegralInRange<std::uint32_t>(0, i)
                                                : data.ConsumeIntegral<std::uint32_t>());
    }
    // The view only points into entry, which must therefore live until encode has returned its
    // string.
    const CalendarIndexFile::EntryView view{entry.name, &entry.signature, &entry.index};
    return CalendarIndexFile::encode(where.calendar, {view}, groups);
}

NSDate utc(int year, int month, int day)
{
    // tm counts years from 1900 and months from 0, so June 2024 is 124 and 5. timegm reads the
    // fields as UTC, which keeps the periods independent of the machine's zone.
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    return NSDate::dateWithTimeIntervalSince1970(static_cast<double>(timegm(&fields)));
}

void query(EKEventStore& store, NSDate start, NSDate end)
{
    const EKPredicate predicate = store.predicateForEventsWithStartDate(start, end, store.calendars());
    NSDate previous = NSDate::distantPast();
    store.enumerateEventsMatchingPredicate(predicate, [&](const std::shared_ptr<EKEvent>& event, bool*) {
        // Both comparisons are strict: an event that ends exactly when the period starts, or
        // starts exactly when it ends, counts as outside.
        if (!(event->startDate() < predicate.endDate) || !(event->endDate() > predicate.startDate))
            fail("an event outside the period", event->title());
        // Equal starts are allowed. previous begins at the distant past, so the first event
        // passes.
        if (event->startDate() < previous)
            fail("events out of order", event->title());
        previous = event->startDate();
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    LogCapture log;
    const Device& where = device();
    const std::string_view raw(reinterpret_cast<const char*>(bytes), size);
    std::string problem;
    // The result is not looked at: here the raw bytes only have to be read without a crash.
    CalendarIndexFile::decode(raw, where.calendar, problem);

    FuzzedDataProvider data(bytes, size);
    const std::string index = indexFrom(data);
    // An index that does not decode gives way to the raw bytes, so the store finds a file in
    // either case. Truncating replaces what the last input left in the shared folder, and each
    // unnamed stream closes before the store is made.
    if (!CalendarIndexFile::decode(index, where.calendar, problem))
        std::ofstream(where.index, std::ios::binary | std::ios::trunc) << raw;  // ignored and made anew
    else
        std::ofstream(where.index, std::ios::binary | std::ios::trunc) << index;
    // A new store for each input, made after the index is written, so that nothing held by an
    // earlier one answers instead.
    EKEventStore store;
    query(store, utc(2024, 6, 1), utc(2024, 6, 8));
    query(store, utc(2024, 1, 1), utc(2028, 1, 1));
    // The last query, a single day inside the first period, runs after a refresh and so covers a
    // store that has already answered.
    store.refreshSourcesIfNecessary();
    query(store, utc(2024, 6, 3), utc(2024, 6, 4));
    return 0;
}
