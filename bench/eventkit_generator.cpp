#include "eventkit_generator.h"

#include <array>
#include <ctime>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

namespace {

const char* const kBerlin =
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nX-LIC-LOCATION:Europe/Berlin\r\n"
    "BEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nTZNAME:CEST\r\nDTSTART:19700329T020000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\n"
    "BEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nTZNAME:CET\r\nDTSTART:19701025T030000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";

const char* const kNewYork =
    "BEGIN:VTIMEZONE\r\nTZID:America/New_York\r\nX-LIC-LOCATION:America/New_York\r\n"
    "BEGIN:DAYLIGHT\r\nTZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nTZNAME:EDT\r\nDTSTART:19700308T020000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\nEND:DAYLIGHT\r\n"
    "BEGIN:STANDARD\r\nTZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nTZNAME:EST\r\nDTSTART:19701101T020000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";

struct CalendarStyle {
    const char* name;
    const char* color;
    const char* zone;  // TZID, "" for floating, "Z" for UTC
    const char* definition;
};

const std::array<CalendarStyle, 4> kStyles = {{
    {"Work", "#1BADF8", "Europe/Berlin", kBerlin},
    {"Family", "#63DA38", "America/New_York", kNewYork},
    {"Sports", "#FF9500", "Z", nullptr},
    {"Personal", "#CC73E1", "", nullptr},
}};

const std::array<const char*, 24> kWords = {"Team",     "Review", "Lunch",   "Dentist",   "Call",   "Planning",
                                            "Football", "Yoga",   "Dinner",  "Budget",    "Sync",   "Demo",
                                            "Piano",    "School", "Parents", "Flight",    "Doctor", "Release",
                                            "Retro",    "Swim",   "Coffee",  "Interview", "Garden", "Concert"};
const std::array<const char*, 8> kPlaces = {
    "Room 4.12", "Main Street 5, Springfield", "Sports hall",       "Café Central", "Online",
    "Town hall", "Dr. Miller\\, 2nd floor",    "Airport Terminal 2"};
const std::array<const char*, 7> kDays = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

std::string stamp(std::int64_t seconds, bool utc)
{
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm fields{};
    gmtime_r(&time, &fields);
    return fmt::format("{:04}{:02}{:02}T{:02}{:02}{:02}{}", fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday,
                       fields.tm_hour, fields.tm_min, fields.tm_sec, utc ? "Z" : "");
}

std::string date(std::int64_t seconds)
{
    return stamp(seconds, false).substr(0, 8);
}

class Writer {
public:
    explicit Writer(std::uint32_t seed) : random_(seed) {}

    int pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random_); }
    bool chance(int percent) { return pick(100) < percent; }

    std::string timeProperty(const char* name, const CalendarStyle& style, std::int64_t seconds)
    {
        if (std::string_view(style.zone) == "Z")
            return fmt::format("{}:{}\r\n", name, stamp(seconds, true));
        if (!*style.zone)
            return fmt::format("{}:{}\r\n", name, stamp(seconds, false));
        return fmt::format("{};TZID={}:{}\r\n", name, style.zone, stamp(seconds, false));
    }

    // One series: its master and its overrides, as the components of one item.
    std::string series(const CalendarStyle& style, int number)
    {
        const std::string uid = fmt::format("{:08x}-{:04x}-dayvane-bench-{}", random_(), number, style.name);
        // A quarter within half a year of the week, the rest over ten years.
        const std::int64_t spread = chance(25) ? 182 : 1826;
        std::int64_t start = kGeneratedWeek + (pick(static_cast<int>(2 * spread)) - spread) * 86400;
        const bool recurring = chance(15);
        const int ending = pick(100);  // COUNT, UNTIL, or none
        const bool endless = recurring && ending >= 70;
        const char* frequency = "WEEKLY";
        if (recurring) {
            const int kind = pick(100);
            if (endless)
                frequency = kind < 40 ? "YEARLY" : kind < 80 ? "WEEKLY" : kind < 95 ? "MONTHLY" : "DAILY";
            else
                frequency = kind < 65 ? "WEEKLY" : kind < 80 ? "DAILY" : kind < 95 ? "MONTHLY" : "YEARLY";
        }
        const bool yearly = std::string_view(frequency) == "YEARLY";
        const bool allDay = yearly ? chance(80) : chance(15);
        std::int64_t length;
        if (allDay) {
            length = (chance(80) || recurring ? 1 : 2 + pick(4)) * 86400;
        } else {
            start += (7 + pick(12)) * 3600 + pick(4) * 900;
            length = (1 + pick(8)) * 900;
        }
        std::string common = fmt::format("UID:{}\r\nDTSTAMP:20260101T120000Z\r\nCREATED:20251201T080000Z\r\n"
                                         "LAST-MODIFIED:20260101T120000Z\r\nSEQUENCE:{}\r\n",
                                         uid, pick(3));
        const std::string summary = fmt::format("SUMMARY:{} {}\r\n", kWords[static_cast<std::size_t>(pick(24))],
                                                kWords[static_cast<std::size_t>(pick(24))]);
        std::string master = "BEGIN:VEVENT\r\n" + common + summary;
        if (allDay) {
            master +=
                fmt::format("DTSTART;VALUE=DATE:{}\r\nDTEND;VALUE=DATE:{}\r\n", date(start), date(start + length));
        } else {
            master += timeProperty("DTSTART", style, start) + timeProperty("DTEND", style, start + length);
        }
        if (chance(50))
            master += fmt::format("LOCATION:{}\r\n", kPlaces[static_cast<std::size_t>(pick(8))]);
        if (chance(40))
            master += "DESCRIPTION:Agenda: status of the open items\\, next steps and anything else.\\nBring "
                      "the notes from last time.\r\n";
        master += "TRANSP:OPAQUE\r\nCLASS:PUBLIC\r\n";
        std::string overrides;
        if (recurring) {
            std::string rule = fmt::format("RRULE:FREQ={}", frequency);
            if (std::string_view(frequency) == "WEEKLY" && chance(40))
                rule += fmt::format(";BYDAY={},{}", kDays[1 + static_cast<std::size_t>(pick(3))],
                                    kDays[4 + static_cast<std::size_t>(pick(2))]);
            if (!yearly && chance(20))
                rule += ";INTERVAL=2";
            if (ending < 35)
                rule += fmt::format(";COUNT={}", 4 + pick(27));
            else if (ending < 70)
                rule += ";UNTIL=" + stamp(start + (60 + pick(670)) * 86400, true);
            master += rule + "\r\n";
            const std::int64_t step = std::string_view(frequency) == "DAILY" ? 86400 : 7 * 86400;
            if (chance(30)) {
                for (int i = 0, count = 1 + pick(3); i < count; ++i) {
                    const std::int64_t excluded = start + (1 + pick(6)) * step;
                    master += allDay ? fmt::format("EXDATE;VALUE=DATE:{}\r\n", date(excluded))
                                     : timeProperty("EXDATE", style, excluded);
                }
            }
            if (std::string_view(frequency) != "MONTHLY" && !yearly && !allDay && chance(20)) {
                const std::int64_t original = start + (7 + pick(3)) * step;
                const bool cancelled = chance(30);
                const std::int64_t moved = original + (pick(5) - 2) * 86400 + pick(4) * 3600;
                overrides += "BEGIN:VEVENT\r\n" + common + summary + timeProperty("RECURRENCE-ID", style, original) +
                             timeProperty("DTSTART", style, moved) + timeProperty("DTEND", style, moved + length) +
                             (cancelled ? "STATUS:CANCELLED\r\n" : "") + "END:VEVENT\r\n";
            }
        }
        if (chance(30))
            master += "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Reminder\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n";
        master += "END:VEVENT\r\n";
        return master + overrides;
    }

private:
    std::mt19937 random_;
};

std::string header(const CalendarStyle& style)
{
    std::string text = fmt::format("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Dayvane//Benchmark//EN\r\n"
                                   "CALSCALE:GREGORIAN\r\nX-WR-CALNAME:{}\r\nX-APPLE-CALENDAR-COLOR:{}\r\n",
                                   style.name, style.color);
    if (style.definition)
        text += style.definition;
    return text;
}

}  // namespace

std::uintmax_t GeneratedCalendars::write(const std::filesystem::path& folder) const
{
    std::filesystem::create_directories(folder);
    Writer writer(seed);
    std::uintmax_t bytes = 0;
    for (std::size_t c = 0; c < kStyles.size(); ++c) {
        const CalendarStyle& style = kStyles[c];
        const std::size_t count = events / kStyles.size() + (c < events % kStyles.size() ? 1 : 0);
        if (layout == Layout::Files) {
            std::string text = header(style);
            for (std::size_t i = 0; i < count; ++i)
                text += writer.series(style, static_cast<int>(i));
            text += "END:VCALENDAR\r\n";
            std::ofstream(folder / fmt::format("{}.ics", style.name), std::ios::binary) << text;
            bytes += text.size();
        } else {
            const std::filesystem::path calendar = folder / style.name;
            std::filesystem::create_directories(calendar);
            std::ofstream(calendar / "displayname", std::ios::binary) << style.name << "\n";
            std::ofstream(calendar / "color", std::ios::binary) << style.color << "\n";
            for (std::size_t i = 0; i < count; ++i) {
                const std::string text =
                    header(style) + writer.series(style, static_cast<int>(i)) + "END:VCALENDAR\r\n";
                std::ofstream(calendar / fmt::format("item-{:06}.ics", i), std::ios::binary) << text;
                bytes += text.size();
            }
        }
    }
    return bytes;
}
