#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <eventkit/private/CivilTime.h>
#include <eventkit/private/IterationBudget.h>

namespace eventkit_detail {

// The expansion of an RRULE in the Gregorian calendar, by period: each
// period of the frequency (stepped by INTERVAL) gives the days its BY parts
// select, at the times they select, cut by BYSETPOS. Every step is bounded:
// a day that matches nothing is skipped at once and a rule that matches
// nothing ends at the end of the window, so no rule can stall a query.
// (libical's own iterator searches up to the year 2582 inside one call for
// a rule that matches nothing, and crashes on some, as FREQ=YEARLY;BYWEEKNO=20.)
class GregorianRecurrence {
public:
    enum class Frequency { Secondly, Minutely, Hourly, Daily, Weekly, Monthly, Yearly };

    struct WeekdayRule {
        int weekday = 0;  // 0 = Sunday ... 6 = Saturday
        int ordinal = 0;  // 0: every such weekday; 2: the second; -1: the last
    };

    Frequency frequency = Frequency::Daily;
    std::int64_t interval = 1;
    int weekStart = 1;  // Monday
    std::vector<int> seconds, minutes, hours;
    std::vector<WeekdayRule> weekdays;
    std::vector<int> monthDays, yearDays, weekNumbers, months, setPositions;
    // RFC 7529's SKIP: what a day of the month that a month lacks (the 31st
    // of April, the 29th of February) becomes. Followed for rules that name
    // only months and days of the month; other rules omit such days.
    enum class Skip { Omit, Backward, Forward };
    Skip skip = Skip::Omit;

    // Why the rule is of a form RFC 5545 rules out (BYWEEKNO but not
    // yearly, a BYDAY ordinal with a frequency below monthly...), or none.
    std::optional<const char*> invalidity() const;

    enum class End { Complete, Stopped, Exhausted, Shortened };
    struct Outcome {
        End end = End::Complete;
        CivilDateTime reached;  // for Shortened: instances are complete up to here
    };

    // Visits the instances in order from the period holding `from` (or from
    // DTSTART) to `to`, both wall-clock times. DTSTART itself comes only when
    // the rule matches it. A rule finer than a day takes at most `maximumSteps`
    // periods.
    Outcome expand(const CivilDateTime& start, bool isDate, const std::optional<CivilDateTime>& from,
                   const CivilDateTime& to, std::size_t maximumSteps, IterationBudget& budget,
                   const std::function<bool(const CivilDateTime&)>& visit) const;
};

}  // namespace eventkit_detail
