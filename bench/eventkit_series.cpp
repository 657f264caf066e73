/*
 * Makes the iCalendar text of one event series at a time: a master VEVENT and, for some recurring
 * ones, overrides that move or cancel single instances. spread and clustered choose dates, rule
 * and extras by random draws, and the small helpers format them. The draws come from state kept in
 * the writer, so adding, removing or reordering one changes the events after it for the same seed.
 * Times are reckoned as wall-clock seconds read as UTC, and a zone comes in only when a property
 * is written. In the spread shape SpreadRule works out where instances fall, so that exceptions
 * hit real ones.
 */
#include "eventkit_series.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <optional>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace {

constexpr std::int64_t kDay = 86400;

// The TZID here must match the one timeProperty writes, or the events refer to a zone the file
// does not define. The same holds for the New York text.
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

// summary draws an index below 24 and extras one below 8, so a change to the size of either table
// needs the matching change there.
const std::array<const char*, 24> kWords = {"Team",     "Review", "Lunch",   "Dentist",   "Call",   "Planning",
                                            "Football", "Yoga",   "Dinner",  "Budget",    "Sync",   "Demo",
                                            "Piano",    "School", "Parents", "Flight",    "Doctor", "Release",
                                            "Retro",    "Swim",   "Coffee",  "Interview", "Garden", "Concert"};
const std::array<const char*, 8> kPlaces = {
    "Room 4.12", "Main Street 5, Springfield", "Sports hall",       "Café Central", "Online",
    "Town hall", "Dr. Miller\\, 2nd floor",    "Airport Terminal 2"};
// Indexed by tm_wday, where Sunday is 0.
const std::array<const char*, 7> kDays = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

std::tm fieldsOf(std::int64_t seconds)
{
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm fields{};
    gmtime_r(&time, &fields);
    return fields;
}

// Seconds of a UTC date; months beyond 12 run on into the next years.
std::int64_t secondsOf(int year, int month, int day)
{
    // timegm normalizes the fields, which is what lets a caller pass month 14 of 2026 and get
    // February 2027.
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    return static_cast<std::int64_t>(timegm(&fields));
}

// The utc flag only adds the Z; nothing is converted. 1772409600 gives 20260302T000000 with or
// without it.
std::string stamp(std::int64_t seconds, bool utc)
{
    const std::tm fields = fieldsOf(seconds);
    return fmt::format("{:04}{:02}{:02}T{:02}{:02}{:02}{}", fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday,
                       fields.tm_hour, fields.tm_min, fields.tm_sec, utc ? "Z" : "");
}

std::string date(std::int64_t seconds)
{
    return stamp(seconds, false).substr(0, 8);
}

// A DATE-TIME property; the seconds are the wall clock of the zone, read as UTC.
std::string timeProperty(const char* name, SeriesWriter::Zone zone, std::int64_t seconds)
{
    switch (zone) {
    case SeriesWriter::Zone::Utc: return fmt::format("{}:{}\r\n", name, stamp(seconds, true));
    case SeriesWriter::Zone::Floating: return fmt::format("{}:{}\r\n", name, stamp(seconds, false));
    case SeriesWriter::Zone::Berlin: return fmt::format("{};TZID=Europe/Berlin:{}\r\n", name, stamp(seconds, false));
    case SeriesWriter::Zone::NewYork:
        return fmt::format("{};TZID=America/New_York:{}\r\n", name, stamp(seconds, false));
    }
    // Reached only by a zone without a case above: a new one would lose its DTSTART and DTEND
    // without an error until it is added to the switch.
    return {};
}

std::string dateProperty(const char* name, std::int64_t seconds)
{
    return fmt::format("{};VALUE=DATE:{}\r\n", name, date(seconds));
}

// A rule of the spread shape and where the instances of its plain stepping
// fall (instance 0 is DTSTART), for EXDATEs and overrides that hit one.
struct SpreadRule {
    enum class Frequency { Daily, Weekly, Monthly };
    Frequency frequency = Frequency::Weekly;
    std::int64_t start = 0;
    int interval = 1;
    std::vector<int> weekdays;  // a weekly BYDAY list, DTSTART's weekday among them
    bool nthWeekday = false;  // monthly: BYDAY=nWD, else BYMONTHDAY
    // Zero means no COUNT. With neither this nor until set, the rule has no end.
    int count = 0;
    std::optional<std::int64_t> until;

    // The extra days of a BYDAY list are not numbered: index counts steps of the interval, each on
    // DTSTART's own weekday. A weekly rule with interval 2 has instance 3 at 42 days after the
    // start.
    std::int64_t instance(int index) const
    {
        switch (frequency) {
        case Frequency::Daily: return start + static_cast<std::int64_t>(index) * interval * kDay;
        case Frequency::Weekly: return start + static_cast<std::int64_t>(index) * interval * 7 * kDay;
        case Frequency::Monthly: break;
        }
        const std::tm first = fieldsOf(start);
        // The remainder is the time of day only for a start from 1970 on.
        const std::int64_t timeOfDay = start % kDay;
        // May pass 12, which secondsOf carries into later years: November, interval 2, index 3 is
        // month 17, May of the next year.
        const int month = first.tm_mon + 1 + index * interval;
        if (!nthWeekday)
            return secondsOf(first.tm_year + 1900, month, first.tm_mday) + timeOfDay;
        const std::int64_t monthStart = secondsOf(first.tm_year + 1900, month, 1);
        const int firstWeekday = fieldsOf(monthStart).tm_wday;
        const int ordinal = (first.tm_mday - 1) / 7;
        // Adding 7 keeps the weekday difference from going negative. From Monday 2026-03-09, the
        // second Monday, to April, which begins on a Wednesday: (1 - 3 + 7) % 7 = 5, plus 7, is 12
        // days after the 1st, Monday the 13th.
        return monthStart + ((first.tm_wday - firstWeekday + 7) % 7 + ordinal * 7) * kDay + timeOfDay;
    }

    // The last instance index of the plain stepping that the rule reaches.
    int lastIndex(std::int64_t horizon) const
    {
        // COUNT counts each listed weekday, the index only whole steps, so the count is divided by
        // the length of the list and rounded down to stay within the rule. A count of 20 over
        // three weekdays gives 6 - 1 = 5; 5 over three gives 0.
        if (count > 0)
            return std::max(0, count / static_cast<int>(std::max<std::size_t>(weekdays.size(), 1)) - 1);
        const std::int64_t end = until ? *until : horizon;
        int index = 0;
        // Steps until the next instance would pass the end, one exactly on it included. The 5000
        // bounds the search when an endless daily rule meets a far horizon.
        while (index < 5000 && instance(index + 1) <= end)
            ++index;
        return index;
    }

    // Its RRULE line, UNTIL as a date for all-day events.
    std::string text(bool allDay) const
    {
        // In the order of Frequency, whose value is the index.
        static const char* const names[] = {"DAILY", "WEEKLY", "MONTHLY"};
        std::string rule = fmt::format("RRULE:FREQ={}", names[static_cast<int>(frequency)]);
        if (interval > 1)
            rule += fmt::format(";INTERVAL={}", interval);
        const std::tm first = fieldsOf(start);
        // A list of one is only DTSTART's weekday, which a weekly rule repeats on without BYDAY.
        if (weekdays.size() > 1) {
            std::vector<std::string> days;
            for (int weekday : weekdays)
                days.emplace_back(kDays[static_cast<std::size_t>(weekday)]);
            rule += fmt::format(";BYDAY={}", fmt::join(days, ","));
        }
        if (frequency == Frequency::Monthly) {
            // A start on Monday the 9th gives (9 - 1) / 7 + 1 = 2 and so BYDAY=2MO, the same
            // ordinal that instance works with.
            if (nthWeekday)
                rule += fmt::format(";BYDAY={}{}", (first.tm_mday - 1) / 7 + 1,
                                    kDays[static_cast<std::size_t>(first.tm_wday)]);
            else
                rule += fmt::format(";BYMONTHDAY={}", first.tm_mday);
        }
        // COUNT and UNTIL exclude each other in a rule; count goes first here as it does in
        // lastIndex.
        if (count > 0)
            rule += fmt::format(";COUNT={}", count);
        else if (until)
            rule += ";UNTIL=" + (allDay ? date(*until) : stamp(*until, true));
        return rule + "\r\n";
    }
};

}  // namespace

const char* SeriesWriter::definitionOf(Zone zone)
{
    switch (zone) {
    case Zone::Berlin: return kBerlin;
    case Zone::NewYork: return kNewYork;
    default: return "";
    }
}

std::string SeriesWriter::uid(const std::string& calendarName, int number)
{
    // The number and the calendar name keep UIDs apart even if the random part repeats.
    return fmt::format("{:08x}-{:04x}-dayvane-bench-{}", random_(), number, calendarName);
}

std::string SeriesWriter::common(const std::string& uid)
{
    return fmt::format("UID:{}\r\nDTSTAMP:20260101T120000Z\r\nCREATED:20251201T080000Z\r\n"
                       "LAST-MODIFIED:20260101T120000Z\r\nSEQUENCE:{}\r\n",
                       uid, pick(3));
}

std::string SeriesWriter::summary()
{
    return fmt::format("SUMMARY:{} {}\r\n", kWords[static_cast<std::size_t>(pick(24))],
                       kWords[static_cast<std::size_t>(pick(24))]);
}

std::string SeriesWriter::extras()
{
    std::string text;
    if (chance(50))
        text += fmt::format("LOCATION:{}\r\n", kPlaces[static_cast<std::size_t>(pick(8))]);
    // The doubled backslashes leave one in the file, where iCalendar text needs it: an escaped
    // comma and a line break written as two characters.
    if (chance(40))
        text += "DESCRIPTION:Agenda: status of the open items\\, next steps and anything else.\\nBring "
                "the notes from last time.\r\n";
    return text + "TRANSP:OPAQUE\r\nCLASS:PUBLIC\r\n";
}

SeriesWriter::Series SeriesWriter::spread(const std::string& calendarName, int number)
{
    const std::string id = uid(calendarName, number);
    // A whole number of days from the centre, -548 to 547 for a half spread of 548, so the
    // centre's time of day carries over to each start.
    const std::int64_t day = centre_ + (pick(2 * halfSpreadDays_) - halfSpreadDays_) * kDay;
    // One draw splits the kinds: 0-14 a single all-day event, 15-19 one over several days, 20-99 a
    // timed one.
    const int kind = pick(100);
    const bool allDay = kind < 20;
    const bool multiDay = kind >= 15 && kind < 20;
    // Multi-day events never recur and skip the second draw. At 95 per mille of the remaining 95
    // %, about 9 % of all masters recur.
    const bool recurring = !multiDay && pick(1000) < recurringPerMille_;
    Series series;
    std::int64_t start = day;
    // DTEND is exclusive for dates, so a single day is one kDay long and several days are two to
    // five.
    std::int64_t length = (multiDay ? 2 + pick(4) : 1) * kDay;
    if (!allDay) {
        const int zone = pick(100);
        series.zone = zone < 55 ? Zone::Berlin : zone < 75 ? Zone::NewYork : Zone::Utc;
        // Starts run from 07:00 to 19:45 in quarter hours, lengths from 15 minutes to two hours.
        start += (7 + pick(13)) * 3600 + pick(4) * 900;
        length = (1 + pick(8)) * 900;
    }
    SpreadRule rule;
    if (recurring) {
        const int frequency = pick(100);
        rule.frequency = frequency < 15   ? SpreadRule::Frequency::Daily
                         : frequency < 70 ? SpreadRule::Frequency::Weekly
                                          : SpreadRule::Frequency::Monthly;
        if (rule.frequency == SpreadRule::Frequency::Monthly) {
            // Days a month may lack are not what people repeat on.
            const int monthDay = fieldsOf(start).tm_mday;
            // A start on the 31st moves back three days to the 28th. With days up to 28, the same
            // day and the same nth weekday exist in each month, which instance relies on.
            if (monthDay > 28)
                start -= (monthDay - 28) * kDay;
            rule.nthWeekday = chance(50);
        }
        // Taken after the shift above, so that instance 0 is the DTSTART written below.
        rule.start = start;
        if (chance(20))
            rule.interval = 2 + pick(2);
        if (rule.frequency == SpreadRule::Frequency::Weekly && chance(40)) {
            const int own = fieldsOf(start).tm_wday;
            rule.weekdays = {own};
            // One or two more days from Monday to Friday; a day drawn twice is dropped, so the
            // list may stay at DTSTART's weekday alone.
            for (int extra = 1 + pick(2); extra > 0; --extra) {
                const int weekday = 1 + pick(5);
                if (std::find(rule.weekdays.begin(), rule.weekdays.end(), weekday) == rule.weekdays.end())
                    rule.weekdays.push_back(weekday);
            }
            // In the week's order from Monday, as calendar programs write them.
            std::sort(rule.weekdays.begin(), rule.weekdays.end(),
                      [](int a, int b) { return (a + 6) % 7 < (b + 6) % 7; });
        }
        const int ending = pick(100);
        if (ending < 35)
            rule.count = 5 + pick(56);
        else if (ending < 70)
            rule.until = start + (30 + pick(700)) * kDay;
    }

    // EXDATE and RECURRENCE-ID go through here as well, because they must have the value type and
    // zone of DTSTART to match an instance.
    const auto startProperty = [&](const char* name, std::int64_t at) {
        return allDay ? dateProperty(name, at) : timeProperty(name, series.zone, at);
    };
    // Drawn once for master and overrides alike: the shared UID is what ties an override to its
    // series.
    const std::string shared = common(id);
    const std::string title = summary();
    // Left open without END:VEVENT, so that the rule, the EXDATEs and the alarm can still be added
    // inside it.
    std::string master = "BEGIN:VEVENT\r\n" + shared + title + startProperty("DTSTART", start) +
                         startProperty("DTEND", start + length) + extras();
    std::string overrides;
    if (recurring) {
        master += rule.text(allDay);
        const int last = rule.lastIndex(centre_ + halfSpreadDays_ * kDay);
        // An instance to change: half near the centre (or the series' end
        // when it ends before), the others among its first twenty.
        std::vector<int> taken;
        const auto chooseInstance = [&]() -> std::optional<int> {
            // Instance 0 is DTSTART and is left alone, so a series that reaches no further has
            // nothing to change.
            if (last < 1)
                return std::nullopt;
            int index = 1 + pick(std::min(last, 20));
            if (chance(50)) {
                // Walks to the first instance no earlier than two days before the centre, then up
                // to two further. Weekly from 2026-01-05 with the centre at 2026-03-02, index 7 is
                // February 23 and too early, so 8 to 10 are chosen from.
                index = 1;
                while (index < last && rule.instance(index) < centre_ - 2 * kDay)
                    ++index;
                index = std::min(last, index + pick(3));
            }
            // EXDATEs and overrides share the list, so no instance is both excluded and moved. A
            // repeat is given up rather than drawn again, which can leave fewer changes than were
            // asked for.
            if (std::find(taken.begin(), taken.end(), index) != taken.end())
                return std::nullopt;
            taken.push_back(index);
            return index;
        };
        if (chance(25)) {
            for (int i = 0, exceptions = 1 + pick(3); i < exceptions; ++i)
                if (const std::optional<int> index = chooseInstance())
                    master += startProperty("EXDATE", rule.instance(*index));
        }
        if (chance(15)) {
            for (int i = 0, moved = 1 + pick(2); i < moved; ++i) {
                const std::optional<int> index = chooseInstance();
                if (!index)
                    continue;
                const std::int64_t original = rule.instance(*index);
                // Two days back to two days ahead, timed events also up to three hours later;
                // all-day ones must stay on midnight.
                const std::int64_t to = original + (pick(5) - 2) * kDay + (allDay ? 0 : pick(4) * 3600);
                overrides += "BEGIN:VEVENT\r\n" + shared + title + startProperty("RECURRENCE-ID", original) +
                             startProperty("DTSTART", to) + startProperty("DTEND", to + length) +
                             (chance(25) ? "STATUS:CANCELLED\r\n" : "") + "END:VEVENT\r\n";
            }
        }
    }
    if (chance(30))
        master += "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Reminder\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n";
    // The overrides are VEVENTs of their own and follow the closed master.
    series.text = master + "END:VEVENT\r\n" + overrides;
    return series;
}

SeriesWriter::Series SeriesWriter::clustered(const std::string& calendarName, Zone zone, int number)
{
    const std::string id = uid(calendarName, number);
    // A quarter within half a year of the centre, the rest over ten years.
    const std::int64_t spread = chance(25) ? 182 : 1826;
    std::int64_t start = centre_ + (pick(static_cast<int>(2 * spread)) - spread) * kDay;
    const bool recurring = chance(15);
    // Drawn for single events too, but used only with a rule: below 35 COUNT, below 70 UNTIL,
    // otherwise endless.
    const int ending = pick(100);  // COUNT, UNTIL, or none
    const bool endless = recurring && ending >= 70;
    const char* frequency = "WEEKLY";
    if (recurring) {
        const int kind = pick(100);
        // Endless rules are yearly or weekly at 40 % each; those that end are mostly weekly, and
        // yearly in 5 %.
        if (endless)
            frequency = kind < 40 ? "YEARLY" : kind < 80 ? "WEEKLY" : kind < 95 ? "MONTHLY" : "DAILY";
        else
            frequency = kind < 65 ? "WEEKLY" : kind < 80 ? "DAILY" : kind < 95 ? "MONTHLY" : "YEARLY";
    }
    const bool yearly = std::string_view(frequency) == "YEARLY";
    const bool allDay = yearly ? chance(80) : chance(15);
    std::int64_t length;
    if (allDay) {
        // Recurring all-day events last one day; of the others a fifth or so last two to five.
        length = (chance(80) || recurring ? 1 : 2 + pick(4)) * kDay;
    } else {
        start += (7 + pick(12)) * 3600 + pick(4) * 900;
        length = (1 + pick(8)) * 900;
    }
    const std::string shared = common(id);
    const std::string title = summary();
    std::string master = "BEGIN:VEVENT\r\n" + shared + title;
    if (allDay)
        master += dateProperty("DTSTART", start) + dateProperty("DTEND", start + length);
    else
        master += timeProperty("DTSTART", zone, start) + timeProperty("DTEND", zone, start + length);
    master += extras();
    std::string overrides;
    if (recurring) {
        std::string rule = fmt::format("RRULE:FREQ={}", frequency);
        // One day of Monday to Wednesday and one of Thursday or Friday, so the two can't be the
        // same.
        if (std::string_view(frequency) == "WEEKLY" && chance(40))
            rule += fmt::format(";BYDAY={},{}", kDays[1 + static_cast<std::size_t>(pick(3))],
                                kDays[4 + static_cast<std::size_t>(pick(2))]);
        if (!yearly && chance(20))
            rule += ";INTERVAL=2";
        if (ending < 35)
            rule += fmt::format(";COUNT={}", 4 + pick(27));
        else if (ending < 70)
            rule += ";UNTIL=" + stamp(start + (60 + pick(670)) * kDay, true);
        master += rule + "\r\n";
        const std::int64_t step = std::string_view(frequency) == "DAILY" ? kDay : 7 * kDay;
        // EXDATEs lie one to six steps after the start and the override below seven to nine, so
        // they never name the same instance.
        if (chance(30)) {
            for (int i = 0, count = 1 + pick(3); i < count; ++i) {
                const std::int64_t excluded = start + (1 + pick(6)) * step;
                master += allDay ? dateProperty("EXDATE", excluded) : timeProperty("EXDATE", zone, excluded);
            }
        }
        // Only timed daily and weekly series get an override, which is why timeProperty is called
        // here without a case for dates.
        if (std::string_view(frequency) != "MONTHLY" && !yearly && !allDay && chance(20)) {
            const std::int64_t original = start + (7 + pick(3)) * step;
            const bool cancelled = chance(30);
            const std::int64_t moved = original + (pick(5) - 2) * kDay + pick(4) * 3600;
            overrides += "BEGIN:VEVENT\r\n" + shared + title + timeProperty("RECURRENCE-ID", zone, original) +
                         timeProperty("DTSTART", zone, moved) + timeProperty("DTEND", zone, moved + length) +
                         (cancelled ? "STATUS:CANCELLED\r\n" : "") + "END:VEVENT\r\n";
        }
    }
    if (chance(30))
        master += "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Reminder\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n";
    Series series;
    series.text = master + "END:VEVENT\r\n" + overrides;
    series.zone = zone;
    return series;
}
