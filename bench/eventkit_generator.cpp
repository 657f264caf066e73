#include "eventkit_generator.h"

#include <array>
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

}  // namespace

std::uintmax_t GeneratedCalendars::write(const std::filesystem::path& folder) const
{
    std::filesystem::create_directories(folder);
    SeriesWriter writer(seed, centre);
    std::uintmax_t bytes = 0;
    std::size_t assigned = 0;
    for (std::size_t c = 0; c < kStyles.size(); ++c) {
        const CalendarStyle& style = kStyles[c];
        std::size_t count = events / kStyles.size() + (c < events % kStyles.size() ? 1 : 0);
        if (shape == Shape::Spread)
            count = c + 1 == kStyles.size() ? events - assigned : events * static_cast<std::size_t>(style.weight) / 100;
        assigned += count;
        const auto next = [&](std::size_t i) {
            return shape == Shape::Spread ? writer.spread(style.name, static_cast<int>(i))
                                          : writer.clustered(style.name, style.zone, static_cast<int>(i));
        };
        if (layout == Layout::Files) {
            // One file holds every zone its events use.
            const std::set<SeriesWriter::Zone> zones =
                shape == Shape::Spread ? std::set{SeriesWriter::Zone::Berlin, SeriesWriter::Zone::NewYork}
                                       : std::set{style.zone};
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
