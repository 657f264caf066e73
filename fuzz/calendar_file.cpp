// One calendar file as the event store reads it: listed, indexed, handed to
// libical component by component and expanded over a few periods. Every
// event that comes out must be inside its period, in order, and have UTF-8
// texts.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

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
        const std::size_t length = lead < 0x80 ? 1
            : lead >= 0xC2 && lead <= 0xDF     ? 2
            : lead >= 0xE0 && lead <= 0xEF     ? 3
            : lead >= 0xF0 && lead <= 0xF4     ? 4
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

void query(EKEventStore& store, NSDate start, NSDate end)
{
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
    });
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
    LogCapture quiet;
    {
        std::ofstream out(calendarsFolder() / "Fuzz.ics", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    EKEventStore store;
    if (store.calendars().size() != 1)
        fail("the file is no calendar", "");
    for (const auto& calendar : store.calendars())
        if (calendar->title() && !isValidUtf8(*calendar->title()))
            fail("a calendar title that is not UTF-8", *calendar->title());
    // The periods the sample files and seeds live in, the lock screen's week,
    // and the longest query there is.
    query(store, utc(1997, 1, 1), utc(2001, 1, 1));
    query(store, utc(2004, 1, 1), utc(2008, 1, 1));
    query(store, utc(2024, 6, 1), utc(2024, 6, 8));
    store.refreshSourcesIfNecessary();
    query(store, utc(2024, 6, 3), utc(2024, 6, 8));
    query(store, utc(2012, 1, 1), NSDate::distantFuture());
    return 0;
}
