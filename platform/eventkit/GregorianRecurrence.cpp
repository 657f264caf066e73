/*
 * Expands a recurrence rule into its instances between a start and an end and hands them one by
 * one to a visitor, which may stop it. expand first turns away what invalidity objects to, then
 * lets Expansion fill in from DTSTART what the rule leaves open. Daily and coarser rules go period
 * by period, collecting the matching days and their times; finer ones step through seconds and
 * test the day of each step. Either way the set of one period passes through the set positions
 * before it is cut to the wanted range. Days are counted from 1970-01-01 and weekdays from Sunday
 * as 0.
 */
#include <eventkit/private/GregorianRecurrence.h>

#include <algorithm>

namespace eventkit_detail {

namespace {

constexpr std::int64_t kDay = 86400;
// The Gregorian calendar repeats every 400 years: a rule that has matched
// nothing for that long (times its INTERVAL) matches nothing ever.
constexpr std::int64_t kCycleDays = 146097;

std::int64_t floorDivide(std::int64_t a, std::int64_t b)
{
    // Division in C++ rounds toward zero; this takes one off when the signs differ and something
    // is left over, so -1 by 7 gives -1, not 0. Days before 1970 need that.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

struct Day {
    std::int64_t number;  // days since 1970-01-01
    int year, month, day, weekday;
};

Day dayOf(std::int64_t number)
{
    const CivilDateTime civil = civilFromSecondsAsIfUtc(number * kDay);
    // Day 0 was a Thursday, hence the 4. The floor keeps earlier days in 0 to 6: for day -5, -1
    // minus -7 gives 6, a Saturday.
    return Day{number, civil.year, civil.month, civil.day,
               static_cast<int>(number + 4 - floorDivide(number + 4, 7) * 7)};
}

std::int64_t dayNumber(int year, int month, int day)
{
    return daysFromCivil(year, month, day);
}

// The day after, without going through the calendar arithmetic again.
std::int64_t nextDay(Day& day)
{
    // All the fields move together, so the Day stays consistent: after 31 December come day 1,
    // month 1 and the next year.
    ++day.number;
    day.weekday = (day.weekday + 1) % 7;
    if (++day.day > daysInMonth(day.year, day.month)) {
        day.day = 1;
        if (++day.month > 12) {
            day.month = 1;
            ++day.year;
        }
    }
    return day.number;
}

// To the last day of the day's month, so that nextDay goes to the next month.
void skipMonth(Day& day)
{
    // From the 10th of a month of 30 days, a Wednesday (3), the number grows by 20 and the weekday
    // becomes (3 + 20) % 7 = 2.
    const int last = daysInMonth(day.year, day.month);
    day.number += last - day.day;
    day.weekday = static_cast<int>((day.weekday + last - day.day) % 7);
    day.day = last;
}

bool isLeap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The first day of week 1 of a year: the week (starting on weekStart) that
// holds at least four days of the year, that is, January 4th.
std::int64_t firstWeekStart(int year, int weekStart)
{
    const std::int64_t january4 = dayNumber(year, 1, 4);
    const int weekday = static_cast<int>(january4 + 4 - floorDivide(january4 + 4, 7) * 7);
    // Steps back from January 4th to the start of its week; the 7 keeps the difference from going
    // negative. In 2024 that day was a Thursday (4): with weekStart 1 it goes back 3 days to 1
    // January, with weekStart 0 it goes back 4 to 31 December 2023.
    return january4 - (weekday - weekStart + 7) % 7;
}

bool contains(const std::vector<int>& values, int value)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

// The 30th of a month of 31 days matches 30 and also -2, as 30 - 31 - 1 is -2. With an index from
// 1 to length, a value of 0 matches nothing.
bool matchesPosition(const std::vector<int>& values, int index, int length)
{
    // 1-based from the front, or negative from the back.
    return contains(values, index) || contains(values, index - length - 1);
}

// Sorting and dropping doubles lets the nested loops over hours, minutes and seconds give times in
// order and once each: {30, 0, 30} becomes {0, 30}.
std::vector<int> sortedOr(const std::vector<int>& values, int fallback)
{
    std::vector<int> result = values.empty() ? std::vector<int>{fallback} : values;
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

// The parts of one expansion, with what the rule takes from DTSTART filled in.
class Expansion {
public:
    Expansion(const GregorianRecurrence& rule, const CivilDateTime& start, bool isDate)
        : rule_(rule), start_(start), isDate_(isDate), monthDays_(rule.monthDays), months_(rule.months),
          weekdays_(rule.weekdays)
    {
        using Frequency = GregorianRecurrence::Frequency;
        const bool dayParts =
            !rule.weekNumbers.empty() || !rule.yearDays.empty() || !rule.monthDays.empty() || !rule.weekdays.empty();
        // A yearly rule with no day parts starting on 15 March gets months {3} and days {15};
        // months the rule names itself are kept. With a start on 29 February, a year without that
        // day gives nothing unless SKIP moves it.
        if (rule.frequency == Frequency::Yearly && !dayParts) {
            if (months_.empty())
                months_ = {start.month};
            monthDays_ = {start.day};
        } else if (rule.frequency == Frequency::Monthly && !dayParts) {
            monthDays_ = {start.day};
        } else if ((rule.frequency == Frequency::Weekly && weekdays_.empty()) ||
                   (rule.frequency == Frequency::Yearly && !rule.weekNumbers.empty() && rule.weekdays.empty() &&
                    rule.monthDays.empty() && rule.yearDays.empty())) {
            // What the rule leaves open comes from DTSTART: here its weekday.
            weekdays_ = {{weekdayOf(start), 0}};
        }
        hours_ = sortedOr(rule.hours, start.hour);
        minutes_ = sortedOr(rule.minutes, start.minute);
        // A start in a leap second, 60, is taken as 59, since the instances built here stay within
        // ordinary minutes.
        seconds_ = sortedOr(rule.seconds, std::min(start.second, 59));
        // Ordinals count within the month when the rule is monthly or names
        // months, else within the year.
        ordinalsInMonth_ = rule.frequency == Frequency::Monthly || !months_.empty();
    }

    // Every part that is present must agree, and an empty one sets no condition. The parts filled
    // in from DTSTART are tested along with those of the rule.
    bool matchesDay(const Day& day) const
    {
        if (!months_.empty() && !contains(months_, day.month))
            return false;
        const int monthLength = daysInMonth(day.year, day.month);
        const int yearLength = isLeap(day.year) ? 366 : 365;
        const int yearDay = static_cast<int>(day.number - dayNumber(day.year, 1, 1)) + 1;
        if (!rule_.weekNumbers.empty()) {
            // Days near New Year may belong to a week of the neighbouring year. With weeks from
            // Monday, week 1 of 2021 starts on 4 January, so 1 January 2021 counts in 2020, 368
            // days after that year's first week began: 368 / 7 + 1 is week 53.
            int weekYear = day.year;
            if (day.number < firstWeekStart(weekYear, rule_.weekStart))
                --weekYear;
            else if (day.number >= firstWeekStart(weekYear + 1, rule_.weekStart))
                ++weekYear;
            const std::int64_t first = firstWeekStart(weekYear, rule_.weekStart);
            const int week = static_cast<int>((day.number - first) / 7) + 1;
            // The distance between two first weeks gives the number of weeks in the year, which
            // negative week numbers are counted back from.
            const int weeks = static_cast<int>((firstWeekStart(weekYear + 1, rule_.weekStart) - first) / 7);
            if (!matchesPosition(rule_.weekNumbers, week, weeks))
                return false;
        }
        if (!rule_.yearDays.empty() && !matchesPosition(rule_.yearDays, yearDay, yearLength))
            return false;
        if (!monthDays_.empty() && !matchesPosition(monthDays_, day.day, monthLength))
            return false;
        if (!weekdays_.empty()) {
            // For the 20th of a month of 31 days, nth is 19 / 7 + 1 = 3 and nthFromEnd is -(11 / 7
            // + 1) = -2, so it is both the third and the last but one of its weekday. An ordinal
            // of 0 takes each such weekday.
            const int index = ordinalsInMonth_ ? day.day : yearDay;
            const int length = ordinalsInMonth_ ? monthLength : yearLength;
            const int nth = (index - 1) / 7 + 1;
            const int nthFromEnd = -((length - index) / 7 + 1);
            const bool matched = std::any_of(weekdays_.begin(), weekdays_.end(), [&](const auto& weekday) {
                return weekday.weekday == day.weekday &&
                       (weekday.ordinal == 0 || weekday.ordinal == nth || weekday.ordinal == nthFromEnd);
            });
            if (!matched)
                return false;
        }
        return true;
    }

    // The instances of one day at the times of a rule of a day or coarser.
    void timesOf(const Day& day, std::vector<CivilDateTime>& out) const
    {
        // A date has no time of day, so it gives one instance and the hours, minutes and seconds
        // are not used.
        if (isDate_) {
            out.push_back(CivilDateTime{day.year, day.month, day.day, 0, 0, 0});
            return;
        }
        for (int hour : hours_)
            for (int minute : minutes_)
                for (int second : seconds_)
                    out.push_back(CivilDateTime{day.year, day.month, day.day, hour, minute, second});
    }

    // Whether days a month lacks become other days (SKIP) for this rule.
    bool skipsInvalidDays() const
    {
        using Frequency = GregorianRecurrence::Frequency;
        // Days are moved only where the days of the month alone decide, with months at most
        // narrowing them. Together with weekdays, year days or week numbers the rule goes through
        // matchesDay, where a day the month lacks just never comes up.
        return rule_.skip != GregorianRecurrence::Skip::Omit &&
               (rule_.frequency == Frequency::Yearly || rule_.frequency == Frequency::Monthly) && weekdays_.empty() &&
               rule_.yearDays.empty() && rule_.weekNumbers.empty() && !monthDays_.empty();
    }

    // The days of one month that the rule's days of the month give, with
    // the days the month lacks moved as SKIP says.
    void skippedDaysOf(int year, int month, std::vector<std::int64_t>& out) const
    {
        if (!months_.empty() && !contains(months_, month))
            return;
        const int length = daysInMonth(year, month);
        for (int wanted : monthDays_) {
            // Negative days count from the end, so -1 is the last day and in a month of 30 days
            // -31 becomes 0, before the first. For April, 31 moves backward to 30 April or forward
            // to 1 May, and -31 moves backward to 31 March or forward to 1 April.
            const int day = wanted > 0 ? wanted : length + wanted + 1;
            if (day >= 1 && day <= length)
                out.push_back(dayNumber(year, month, day));
            else if (rule_.skip == GregorianRecurrence::Skip::Backward)
                out.push_back(day > length ? dayNumber(year, month, length) : dayNumber(year, month, 1) - 1);
            else
                out.push_back(day > length ? dayNumber(year, month, length) + 1 : dayNumber(year, month, 1));
        }
    }

    bool wantsMonth(int month) const { return months_.empty() || contains(months_, month); }

    const std::vector<int>& minutes() const { return minutes_; }
    const std::vector<int>& seconds() const { return seconds_; }

private:
    // Held by reference, so the rule must outlive the Expansion. The lists below are copies
    // because the constructor may fill them from DTSTART.
    const GregorianRecurrence& rule_;
    CivilDateTime start_;
    bool isDate_;
    std::vector<int> monthDays_, months_;
    std::vector<GregorianRecurrence::WeekdayRule> weekdays_;
    std::vector<int> hours_, minutes_, seconds_;
    bool ordinalsInMonth_ = false;
};

// Picks by place within the whole set of one period: with positions {1, -1}, a set of five gives
// its first and its fifth. Without positions the set passes unchanged.
std::vector<CivilDateTime> withSetPositions(const std::vector<int>& positions, std::vector<CivilDateTime> set)
{
    if (positions.empty())
        return set;
    std::vector<CivilDateTime> chosen;
    const int length = static_cast<int>(set.size());
    for (int i = 0; i < length; ++i)
        if (matchesPosition(positions, i + 1, length))
            chosen.push_back(set[static_cast<std::size_t>(i)]);
    return chosen;
}

}  // namespace

// Gives the first objection found, or nullopt for a rule that can be expanded.
std::optional<const char*> GregorianRecurrence::invalidity() const
{
    if (!weekNumbers.empty() && frequency != Frequency::Yearly)
        return "BYWEEKNO belongs to yearly rules only";
    if (!yearDays.empty() &&
        (frequency == Frequency::Daily || frequency == Frequency::Weekly || frequency == Frequency::Monthly))
        return "BYYEARDAY does not go with a daily, weekly or monthly rule";
    if (!monthDays.empty() && frequency == Frequency::Weekly)
        return "BYMONTHDAY does not go with a weekly rule";
    const bool ordinals = std::any_of(weekdays.begin(), weekdays.end(), [](const auto& day) { return day.ordinal; });
    // The comparison relies on Frequency being declared from finest to coarsest, as do the
    // comparisons with Daily in expand.
    if (ordinals && (frequency < Frequency::Monthly || !weekNumbers.empty()))
        return "a BYDAY with a number goes only with a monthly or yearly rule without BYWEEKNO";
    // expand divides by the interval and moves on by it, so 0 would divide by zero and a negative
    // one would walk backwards; this check keeps both out.
    if (interval < 1)
        return "its INTERVAL is below 1";
    return std::nullopt;
}

// Both ends are included: an instance equal to `from` or to `to` is visited. maximumSteps bounds
// only rules finer than a day, while the budget is drawn on by all of them.
GregorianRecurrence::Outcome GregorianRecurrence::expand(const CivilDateTime& start, bool isDate,
                                                         const std::optional<CivilDateTime>& from,
                                                         const CivilDateTime& to, std::size_t maximumSteps,
                                                         IterationBudget& budget,
                                                         const std::function<bool(const CivilDateTime&)>& visit) const
{
    Outcome outcome;
    // A date repeated more often than daily is no rule at all.
    if (invalidity() || to < start || (isDate && frequency < Frequency::Daily))
        return outcome;
    const Expansion expansion(*this, start, isDate);
    // A `from` before the start changes nothing, as no instance comes before DTSTART.
    const CivilDateTime first = from && *from > start ? *from : start;
    const std::int64_t lastDay = dayNumber(to.year, to.month, to.day);
    const std::int64_t startDay = dayNumber(start.year, start.month, start.day);
    // Instances of one period, in order; false when the visitor stopped.
    std::vector<CivilDateTime> set;
    std::int64_t lastFound = startDay;
    const auto deliver = [&](std::vector<CivilDateTime>&& instances) {
        // Positions are picked before the early instances are dropped. For a monthly rule that
        // takes the first Monday and starts on the 10th, the Monday before the 10th is still the
        // chosen one and falls away; the next Monday does not take its place.
        for (const CivilDateTime& instance : withSetPositions(setPositions, std::move(instances))) {
            if (instance < start || instance < first)
                continue;
            if (instance > to) {
                outcome.end = End::Complete;
                return false;
            }
            lastFound = dayNumber(instance.year, instance.month, instance.day);
            if (!visit(instance)) {
                outcome.end = End::Stopped;
                return false;
            }
        }
        return true;
    };
    // With an INTERVAL of 2 the years visited take twice as long to go through the calendar's
    // cycle, so the wait is 292194 days.
    const std::int64_t giveUpAfter = kCycleDays * std::max<std::int64_t>(interval, 1);

    if (frequency >= Frequency::Daily) {
        for (std::int64_t period = 0;; ++period) {
            // The days of this period.
            std::int64_t firstDay, dayCount;
            switch (frequency) {
            case Frequency::Yearly: {
                const int year = static_cast<int>(start.year + period * interval);
                if (year > kMaximumYear)
                    return outcome;
                if (weekNumbers.empty()) {
                    firstDay = dayNumber(year, 1, 1);
                    dayCount = isLeap(year) ? 366 : 365;
                } else {
                    // A yearly rule by week numbers covers the year of its weeks, not the calendar
                    // year: with weeks from Monday, 2020 runs from 30 December 2019 for 371 days,
                    // to 3 January 2021.
                    firstDay = firstWeekStart(year, weekStart);
                    dayCount = firstWeekStart(year + 1, weekStart) - firstDay;
                }
                break;
            }
            case Frequency::Monthly: {
                // Months are counted in one running number so that years carry over. From November
                // 2023 with an INTERVAL of 3, period 1 is 24286 + 3 = 24289, which is year 2024
                // with 1 left over, so February.
                const std::int64_t month = start.year * 12LL + start.month - 1 + period * interval;
                const int year = static_cast<int>(floorDivide(month, 12));
                if (year > kMaximumYear)
                    return outcome;
                const int monthOfYear = static_cast<int>(month - year * 12LL) + 1;
                firstDay = dayNumber(year, monthOfYear, 1);
                dayCount = daysInMonth(year, monthOfYear);
                break;
            }
            case Frequency::Weekly:
                // Weeks are counted from the start of the week that holds DTSTART: for a Wednesday
                // (3) and weekStart 1 that is 2 days earlier. With an INTERVAL of 2, weekStart
                // thus decides which weeks are in.
                firstDay = startDay - (weekdayOf(start) - weekStart + 7) % 7 + period * 7 * interval;
                dayCount = 7;
                break;
            default:
                firstDay = startDay + period * interval;
                dayCount = 1;
                break;
            }
            if (period == 0 && first > start) {
                // Jump to the period holding `from`: periods before it give nothing wanted.
                const std::int64_t fromDay = dayNumber(first.year, first.month, first.day);
                std::int64_t skip = 0;
                switch (frequency) {
                // Stops one period early, because the first days of January may still belong to
                // the last week of the year before.
                case Frequency::Yearly: skip = floorDivide(first.year - start.year, interval) - 1; break;
                case Frequency::Monthly:
                    skip = floorDivide(first.year * 12LL + first.month - start.year * 12LL - start.month, interval);
                    break;
                case Frequency::Weekly: skip = floorDivide(fromDay - firstDay, 7 * interval); break;
                default: skip = floorDivide(fromDay - startDay, interval); break;
                }
                if (skip > 0) {
                    // The loop adds one on `continue`, so the next round starts at exactly skip.
                    // That is at least 1, so the jump is not tried again.
                    period = skip - 1;
                    // Restarts the wait at `from`; counted from DTSTART, a distant `from` would
                    // look like a long stretch without a match and end the search.
                    lastFound = fromDay;
                    continue;
                }
            }
            if (firstDay > lastDay)
                return outcome;
            if (firstDay - lastFound > giveUpAfter)
                return outcome;  // it matches nothing any more
            // One unit goes for each period looked at, whether or not it gives anything.
            if (!budget.take()) {
                outcome.end = End::Exhausted;
                return outcome;
            }
            set.clear();
            if (expansion.skipsInvalidDays()) {
                std::vector<std::int64_t> numbers;
                // Goes month by month: from the first of a month of 31 days, the step is 31 - 1 +
                // 1 = 31, to the first of the next.
                for (std::int64_t number = firstDay; number < firstDay + dayCount;) {
                    const Day day = dayOf(number);
                    expansion.skippedDaysOf(day.year, day.month, numbers);
                    number += daysInMonth(day.year, day.month) - day.day + 1;
                }
                // Moved days can meet others: with 30 and 31 and SKIP backward, April gives the
                // 30th twice, and it must count once for the set positions.
                std::sort(numbers.begin(), numbers.end());
                numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
                for (std::int64_t number : numbers)
                    expansion.timesOf(dayOf(number), set);
            } else {
                Day day = dayOf(firstDay);
                for (std::int64_t number = firstDay; number < firstDay + dayCount; number = nextDay(day)) {
                    // A yearly rule that names its months need not look at the others.
                    if (frequency == Frequency::Yearly && weekNumbers.empty() && !expansion.wantsMonth(day.month)) {
                        // Leaves the day on the month's last, so the loop's nextDay lands on the
                        // first of the next month.
                        skipMonth(day);
                        continue;
                    }
                    if (expansion.matchesDay(day))
                        expansion.timesOf(day, set);
                }
            }
            if (!set.empty() && !deliver(std::move(set)))
                return outcome;
            // The set was moved away and its contents are unspecified, so a new one takes its
            // place.
            set = {};
        }
    }

    // Finer than a day: periods of INTERVAL hours, minutes or seconds.
    const std::int64_t unit = frequency == Frequency::Hourly ? 3600 : frequency == Frequency::Minutely ? 60 : 1;
    const std::int64_t step = unit * interval;
    const std::int64_t origin = secondsAsIfUtc(start);
    const std::int64_t end = secondsAsIfUtc(to);
    // Starts at the period at or just before `from`: for a start at 08:00 every 2 hours and `from`
    // at 13:00, 18000 / 7200 gives period 2, at 12:00. What it gives before 13:00 is dropped by
    // deliver.
    std::int64_t period =
        first > start ? std::max<std::int64_t>(0, floorDivide(secondsAsIfUtc(first) - origin, step)) : 0;
    std::size_t steps = 0;
    std::int64_t lastFoundSeconds = origin + period * step;
    while (true) {
        const std::int64_t at = origin + period * step;
        if (at > end)
            return outcome;
        if (at - lastFoundSeconds > giveUpAfter * kDay)
            return outcome;
        // Periods passed over by the filters below count as steps too. `reached` is the time of
        // the first period not looked at.
        if (++steps > maximumSteps) {
            outcome.end = End::Shortened;
            outcome.reached = civilFromSecondsAsIfUtc(at);
            return outcome;
        }
        if (!budget.take()) {
            outcome.end = End::Exhausted;
            return outcome;
        }
        const CivilDateTime time = civilFromSecondsAsIfUtc(at);
        const Day day = dayOf(floorDivide(at, kDay));
        if (!expansion.matchesDay(day)) {
            // Straight on to the first period of the next day.
            const std::int64_t nextDay = (day.number + 1) * kDay;
            // Rounds up to the first period at or after midnight. From 01:00 every 5 hours,
            // midnight is 82800 s on, and (82800 + 17999) / 18000 gives period 5, at 02:00 the
            // next day. The maximum makes sure the loop moves on.
            period = std::max(period + 1, floorDivide(nextDay - origin + step - 1, step));
            continue;
        }
        // Done before the filters, so that each `continue` goes on to the next period; `at` and
        // `time` still hold this one.
        ++period;
        // Asks the rule's own lists, not those of Expansion: there an empty list was filled from
        // DTSTART and would hold the rule to the starting hour. Parts coarser than or equal to the
        // frequency filter here, while finer ones add instances below.
        if (!hours.empty() && !contains(hours, time.hour))
            continue;
        if (frequency != Frequency::Hourly && !minutes.empty() && !contains(minutes, time.minute))
            continue;
        if (frequency == Frequency::Secondly && !seconds.empty() && !contains(seconds, time.second))
            continue;
        set.clear();
        if (frequency == Frequency::Hourly) {
            for (int minute : expansion.minutes())
                for (int second : expansion.seconds())
                    set.push_back(CivilDateTime{time.year, time.month, time.day, time.hour, minute, second});
        } else if (frequency == Frequency::Minutely) {
            for (int second : expansion.seconds())
                set.push_back(CivilDateTime{time.year, time.month, time.day, time.hour, time.minute, second});
        } else {
            set.push_back(time);
        }
        if (!deliver(std::move(set)))
            return outcome;
        lastFoundSeconds = at;
        set = {};
    }
}

}  // namespace eventkit_detail
