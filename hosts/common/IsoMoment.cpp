/*
 * Reads an ISO 8601 text from left to right and turns its fields into an instant. The helpers
 * share one position, which they move past what they accept, and parse() gives up at the first
 * thing that does not fit. It checks every field's range as well, so date() can calculate without
 * checking again. With an offset date() counts the seconds itself; without one it leaves the
 * wall-clock time to the current calendar.
 */
#include "common/IsoMoment.h"

#include <cctype>

#include <foundation/NSCalendar.h>

namespace {

// Reads exactly `digits` digits at `position`.
std::optional<int> number(std::string_view text, std::size_t& position, std::size_t digits)
{
    if (position + digits > text.size())
        return std::nullopt;
    int value = 0;
    for (std::size_t index = 0; index < digits; ++index) {
        char c = text[position + index];
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    // Moved only after all digits were read, so a failed call leaves the position where it was.
    position += digits;
    return value;
}

bool take(std::string_view text, std::size_t& position, char c)
{
    if (position < text.size() && text[position] == c) {
        ++position;
        return true;
    }
    return false;
}

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The table starts at 0 for January, so the month must already be known to be 1 to 12.
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Days from 1970-01-01 to the date (proleptic Gregorian).
long long daysFromCivil(int year, int month, int day)
{
    // January and February count as the last months of the year before, which puts the leap day at
    // the year's end.
    year -= month <= 2;
    long long era = (year >= 0 ? year : year - 399) / 400;
    long long yearOfEra = year - era * 400;
    // Days since 1 March, where five months in a row make 153 days: 11 March gives (0 + 2) / 5 +
    // 10 = 10.
    long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era is 400 years, or 146097 days, and 719468 shifts the count to start at 1970. For
    // 1970-01-01 the era is 4 and the day of the era 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

// "Z", "+HH:MM", "+HHMM" or "+HH" (also "-"), to the end of the text.
std::optional<int> offset(std::string_view text, std::size_t& position)
{
    if (take(text, position, 'Z'))
        return 0;
    int sign = 0;
    if (take(text, position, '+'))
        sign = 1;
    else if (take(text, position, '-'))
        sign = -1;
    else
        return std::nullopt;
    std::optional<int> hours = number(text, position, 2);
    if (!hours || *hours > 23)
        return std::nullopt;
    int minutes = 0;
    // "-05" ends after the hours. Otherwise two digits must follow, with or without the colon, so
    // "+01:" is refused.
    if (position < text.size()) {
        take(text, position, ':');
        std::optional<int> value = number(text, position, 2);
        if (!value || *value > 59)
            return std::nullopt;
        minutes = *value;
    }
    // "+05:30" gives 19800 and "-05" gives -18000.
    return sign * (*hours * 3600 + minutes * 60);
}

}  // namespace

std::optional<IsoMoment> IsoMoment::parse(std::string_view text)
{
    IsoMoment moment;
    std::size_t position = 0;
    std::optional<int> year = number(text, position, 4);
    if (!year || !take(text, position, '-'))
        return std::nullopt;
    std::optional<int> month = number(text, position, 2);
    if (!month || !take(text, position, '-'))
        return std::nullopt;
    std::optional<int> day = number(text, position, 2);
    // The month's range is tested before daysInMonth() uses it as an index.
    if (!day || *year < 1 || *month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(*year, *month))
        return std::nullopt;
    moment.year_ = *year;
    moment.month_ = *month;
    moment.day_ = *day;
    if (position == text.size())
        return moment;

    if (!take(text, position, 'T') && !take(text, position, ' '))
        return std::nullopt;
    std::optional<int> hour = number(text, position, 2);
    if (!hour || !take(text, position, ':'))
        return std::nullopt;
    std::optional<int> minute = number(text, position, 2);
    if (!minute || *hour > 23 || *minute > 59)
        return std::nullopt;
    moment.hour_ = *hour;
    moment.minute_ = *minute;
    // Seconds may be left out and then stay 0; a leap second, written as 60, is refused.
    if (take(text, position, ':')) {
        std::optional<int> second = number(text, position, 2);
        if (!second || *second > 59)
            return std::nullopt;
        moment.second_ = *second;
    }
    if (position == text.size())
        return moment;
    moment.offsetSeconds_ = offset(text, position);
    if (!moment.offsetSeconds_ || position != text.size())
        return std::nullopt;
    return moment;
}

NSDate IsoMoment::date() const
{
    if (offsetSeconds_) {
        long long seconds = daysFromCivil(year_, month_, day_) * 86400LL + hour_ * 3600 + minute_ * 60 + second_;
        // The offset says how far the zone is ahead of UTC, so it is taken away: 10:00+01:00 is
        // 09:00 UTC.
        return NSDate::dateWithTimeIntervalSince1970(static_cast<double>(seconds - *offsetSeconds_));
    }
    NSDateComponents fields;
    fields.setYear(year_);
    fields.setMonth(month_);
    fields.setDay(day_);
    fields.setHour(hour_);
    fields.setMinute(minute_);
    fields.setSecond(second_);
    return NSCalendar::currentCalendar()->dateFromComponents(fields);
}
