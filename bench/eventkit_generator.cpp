/*
 * Turns a GeneratedCalendars description into iCalendar text on disk. Tiny events are worked out
 * arithmetically by writeTiny; the other shapes share one SeriesWriter, asked for one event after
 * the other, calendar by calendar. Both layouts make the same calls in the same order, so they
 * hold the same events and differ in how the text is split into files. The sizes of the .ics texts
 * are summed for the caller.
 */
#include "eventkit_generator.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "eventkit_series.h"

namespace {

struct CalendarStyle {
    const char* name;
    const char* color;
    int weight;  // percent of the masters, for Shape::Spread
    SeriesWriter::Zone zone;  // for Shape::Clustered
};

// The last entry's weight is not read: in the spread shape that calendar takes what rounding left
// over. The order matters too, since the calendars draw from one writer in turn.
const std::array<CalendarStyle, 4> kStyles = {{
    {"Work", "#1BADF8", 40, SeriesWriter::Zone::Berlin},
    {"Family", "#63DA38", 30, SeriesWriter::Zone::NewYork},
    {"Sports", "#FF9500", 20, SeriesWriter::Zone::Utc},
    {"Personal", "#CC73E1", 10, SeriesWriter::Zone::Floating},
}};

std::string header(const CalendarStyle& style, const std::set<SeriesWriter::Zone>& zones)
{
    std::string text = fmt::format("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Dayvane//Benchmark//EN\r\n"
                                   "CALSCALE:GREGORIAN\r\nX-WR-CALNAME:{}\r\nX-APPLE-CALENDAR-COLOR:{}\r\n",
                                   style.name, style.color);
    for (SeriesWriter::Zone zone : zones)
        text += SeriesWriter::definitionOf(zone);
    return text;
}

void writeFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Four base-36 digits: a UID unique among a file's million events.
std::string tinyUid(std::size_t number)
{
    // Base 36 gives 36^4 = 1,679,616 values, above the million events of a file. Digits are filled
    // in from the right: 37 leaves 1, then 1, and becomes "0011".
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string text(4, '0');
    for (std::size_t i = 4; i-- > 0; number /= 36)
        text[i] = digits[number % 36];
    return text;
}

// Files of Shape::Tiny, their events evenly over three years around the centre.
std::uintmax_t writeTiny(const std::filesystem::path& folder, std::size_t events, std::int64_t centre)
{
    constexpr std::int64_t kSpan = 1096LL * 86400;
    std::uintmax_t bytes = 0;
    // With no events no file is written; inside the loop count is at least 1, so the division by
    // it is defined.
    for (std::size_t first = 0, file = 1; first < events; first += GeneratedCalendars::kTinyEventsPerFile, ++file) {
        const std::size_t count = std::min(GeneratedCalendars::kTinyEventsPerFile, events - first);
        std::string text = fmt::format("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Dayvane//Benchmark//EN\r\n"
                                       "X-WR-CALNAME:Tiny {}\r\n",
                                       file);
        text.reserve(count * 64);
        for (std::size_t i = 0; i < count; ++i) {
            // Multiplying before dividing keeps fractions of a second from adding up: 94,694,400
            // seconds over a million events is one about every 94.7. The file number shifts each
            // file by another minute, so equal indexes of full files don't share a start.
            const auto at = static_cast<std::time_t>(
                centre - kSpan / 2 + kSpan * static_cast<std::int64_t>(i) / static_cast<std::int64_t>(count) +
                static_cast<std::int64_t>(file) * 60);
            std::tm fields{};
            gmtime_r(&at, &fields);
            text += fmt::format("BEGIN:VEVENT\r\nUID:{}\r\nDTSTART:{:04}{:02}{:02}T{:02}{:02}{:02}Z\r\nEND:VEVENT\r\n",
                                tinyUid(i), fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour,
                                fields.tm_min, fields.tm_sec);
        }
        text += "END:VCALENDAR\r\n";
        writeFile(folder / fmt::format("Tiny-{}.ics", file), text);
        bytes += text.size();
    }
    return bytes;
}

}  // namespace

std::uintmax_t GeneratedCalendars::write(const std::filesystem::path& folder) const
{
    std::filesystem::create_directories(folder);
    if (shape == Shape::Tiny)
        return writeTiny(folder, events, centre);
    SeriesWriter writer(seed, centre);
    writer.setSpread(halfSpreadDays, recurringPerMille);
    std::uintmax_t bytes = 0;
    std::size_t assigned = 0;
    for (std::size_t c = 0; c < kStyles.size(); ++c) {
        const CalendarStyle& style = kStyles[c];
        std::size_t count = events / kStyles.size() + (c < events % kStyles.size() ? 1 : 0);
        // Weights round down and the last calendar takes the rest, so the counts add up to events:
        // 15 become 6, 4, 3 and 2.
        if (shape == Shape::Spread)
            count = c + 1 == kStyles.size() ? events - assigned : events * static_cast<std::size_t>(style.weight) / 100;
        assigned += count;
        // Each call moves the writer's random state on, so both layouts must call it once for each
        // index, in rising order, to get the same events.
        const auto next = [&](std::size_t i) {
            return shape == Shape::Spread ? writer.spread(style.name, static_cast<int>(i))
                                          : writer.clustered(style.name, style.zone, static_cast<int>(i));
        };
        if (layout == Layout::Files) {
            // One file holds every zone its events use.
            const std::set<SeriesWriter::Zone> zones =
                shape == Shape::Spread ? std::set{SeriesWriter::Zone::Berlin, SeriesWriter::Zone::NewYork}
                                       : std::set{style.zone};
            // The header is made before the events are drawn, so the spread shape declares both
            // zones whether or not an event uses them.
            std::string text = header(style, zones);
            for (std::size_t i = 0; i < count; ++i)
                text += next(i).text;
            text += "END:VCALENDAR\r\n";
            writeFile(folder / fmt::format("{}.ics", style.name), text);
            bytes += text.size();
        } else {
            const std::filesystem::path calendar = folder / style.name;
            std::filesystem::create_directories(calendar);
            writeFile(calendar / "displayname", std::string(style.name) + "\n");
            writeFile(calendar / "color", std::string(style.color) + "\n");
            for (std::size_t i = 0; i < count; ++i) {
                // Drawn before the header, which needs the zone of this series; each file stands
                // alone and repeats the calendar's header.
                const SeriesWriter::Series series = next(i);
                const std::string text = header(style, {shape == Shape::Spread ? series.zone : style.zone}) +
                                         series.text + "END:VCALENDAR\r\n";
                writeFile(calendar / fmt::format("item-{:06}.ics", i), text);
                bytes += text.size();
            }
        }
    }
    return bytes;
}
