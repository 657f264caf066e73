#include <eventkit/private/RecurrenceRule.h>

#include <cstring>

#include <libical/ical.h>

#include <eventkit/private/ContentLineReader.h>

namespace eventkit_detail {

namespace {

std::int64_t floorDivide(std::int64_t a, std::int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

bool has(const short* values)
{
    return values[0] != ICAL_RECURRENCE_ARRAY_MAX;
}

void setSingle(short* values, int value)
{
    values[0] = static_cast<short>(value);
    values[1] = ICAL_RECURRENCE_ARRAY_MAX;
}

icaltimetype icalTime(const CivilDateTime& time, bool isDate)
{
    icaltimetype result = icaltime_null_time();
    result.year = time.year;
    result.month = time.month;
    result.day = time.day;
    if (!isDate) {
        result.hour = time.hour;
        result.minute = time.minute;
        result.second = time.second;
    }
    result.is_date = isDate ? 1 : 0;
    return result;
}

CivilDateTime civilTime(const icaltimetype& time)
{
    CivilDateTime result{time.year, time.month, time.day, 0, 0, 0};
    if (!time.is_date) {
        result.hour = time.hour;
        result.minute = time.minute;
        result.second = time.second > 59 ? 59 : time.second;
    }
    return result;
}

std::int64_t unitSeconds(icalrecurrencetype_frequency frequency)
{
    switch (frequency) {
    case ICAL_SECONDLY_RECURRENCE:
        return 1;
    case ICAL_MINUTELY_RECURRENCE:
        return 60;
    case ICAL_HOURLY_RECURRENCE:
        return 3600;
    default:
        return 86400;
    }
}

CivilDateTime withTimeOf(CivilDateTime date, const CivilDateTime& time)
{
    date.hour = time.hour;
    date.minute = time.minute;
    date.second = time.second;
    return date;
}

// A start close before `from` from which the rule gives the same instances
// as from DTSTART (libical's own icalrecur_iterator_set_start refuses COUNT,
// loses the phase of rules finer than a day and groups weeks from Monday).
// It lies one whole period (of INTERVAL units) before the period holding
// `from`, at the start of that period, so that a period's instances are
// never cut; the parts of the rule that libical would take from DTSTART are
// written into `rule`, since the new start no longer carries them.
std::optional<CivilDateTime> anchorBefore(icalrecurrencetype& rule, const CivilDateTime& start,
                                          const CivilDateTime& from)
{
    const std::int64_t interval = rule.interval;
    switch (rule.freq) {
    case ICAL_YEARLY_RECURRENCE: {
        // Week numbers cross the year's edges; such rules walk from DTSTART.
        if (has(rule.by_week_no) || (!has(rule.by_month) && (has(rule.by_month_day) || has(rule.by_day))))
            return std::nullopt;
        const std::int64_t periods = floorDivide(from.year - start.year, interval) - 1;
        if (periods <= 0)
            return std::nullopt;
        if (!has(rule.by_month_day) && !has(rule.by_year_day) && !has(rule.by_day)) {
            if (!has(rule.by_month))
                setSingle(rule.by_month, start.month);
            setSingle(rule.by_month_day, start.day);
        }
        const int year = static_cast<int>(start.year + periods * interval);
        return withTimeOf(CivilDateTime{year, 1, 1, 0, 0, 0}, start);
    }
    case ICAL_MONTHLY_RECURRENCE: {
        const std::int64_t startMonth = start.year * 12LL + start.month - 1;
        const std::int64_t periods = floorDivide(from.year * 12LL + from.month - 1 - startMonth, interval) - 1;
        if (periods <= 0)
            return std::nullopt;
        if (!has(rule.by_month_day) && !has(rule.by_day) && !has(rule.by_year_day))
            setSingle(rule.by_month_day, start.day);
        const std::int64_t month = startMonth + periods * interval;
        return withTimeOf(CivilDateTime{static_cast<int>(month / 12), static_cast<int>(month % 12) + 1, 1, 0, 0, 0},
                          start);
    }
    case ICAL_WEEKLY_RECURRENCE: {
        // Whole periods after DTSTART, on DTSTART's weekday: libical groups
        // the weeks of a rule with INTERVAL from its start the same way then
        // (it does not always follow WKST from other weekdays).
        const std::int64_t days =
            daysFromCivil(from.year, from.month, from.day) - daysFromCivil(start.year, start.month, start.day);
        const std::int64_t periods = floorDivide(days, 7 * interval) - 1;
        if (periods <= 0)
            return std::nullopt;
        return addDays(start, periods * 7 * interval);
    }
    case ICAL_DAILY_RECURRENCE: {
        const std::int64_t days =
            daysFromCivil(from.year, from.month, from.day) - daysFromCivil(start.year, start.month, start.day);
        const std::int64_t periods = floorDivide(days, interval) - 1;
        if (periods <= 0)
            return std::nullopt;
        return addDays(start, periods * interval);
    }
    case ICAL_HOURLY_RECURRENCE:
    case ICAL_MINUTELY_RECURRENCE:
    case ICAL_SECONDLY_RECURRENCE: {
        const std::int64_t step = interval * unitSeconds(rule.freq);
        const std::int64_t periods = floorDivide(secondsAsIfUtc(from) - secondsAsIfUtc(start), step) - 1;
        if (periods <= 0)
            return std::nullopt;
        return addSeconds(start, periods * step);
    }
    default:
        return std::nullopt;
    }
}

}  // namespace

struct RecurrenceRule::Impl {
    icalrecurrencetype rule;
    std::string rscale;
    int count = 0;
    std::optional<Until> until;
};

RecurrenceRule::RecurrenceRule(std::unique_ptr<Impl> impl) : impl_(std::move(impl))
{
}

RecurrenceRule::~RecurrenceRule() = default;

std::shared_ptr<const RecurrenceRule> RecurrenceRule::make(const icalrecurrencetype& rule, std::string& problem)
{
    if (rule.freq < ICAL_SECONDLY_RECURRENCE || rule.freq >= ICAL_NO_RECURRENCE) {
        problem = "its RRULE has no frequency libical knows";
        return nullptr;
    }
    if (rule.interval < 1) {
        problem = "its RRULE has an INTERVAL below 1";
        return nullptr;
    }
    if (rule.count < 0) {
        problem = "its RRULE has a negative COUNT";
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->rule = rule;
    impl->count = rule.count;
    impl->rule.count = 0;
    if (!icaltime_is_null_time(rule.until)) {
        const CivilDateTime until = civilTime(rule.until);
        if (!isValid(until)) {
            problem = "its RRULE has an UNTIL that is no date";
            return nullptr;
        }
        impl->until = Until{until, rule.until.is_date != 0, icaltime_is_utc(rule.until) != 0};
    }
    impl->rule.until = icaltime_null_time();
    // The rule from the property points into it; keep a copy of our own.
    if (rule.rscale) {
        impl->rscale = rule.rscale;
        if (!impl->rscale.empty() && !equalsIgnoringCase(impl->rscale, "GREGORIAN") && !icalrecurrencetype_rscale_is_supported()) {
            problem = "its RRULE uses a calendar libical does not know";
            return nullptr;
        }
    }
    impl->rule.rscale = impl->rscale.empty() ? nullptr : impl->rscale.data();
    return std::shared_ptr<const RecurrenceRule>(new RecurrenceRule(std::move(impl)));
}

int RecurrenceRule::count() const
{
    return impl_->count;
}

const std::optional<RecurrenceRule::Until>& RecurrenceRule::until() const
{
    return impl_->until;
}

RecurrenceRule::Outcome RecurrenceRule::expand(const Window& window, IterationBudget& budget,
                                               const std::function<bool(const CivilDateTime&)>& visit) const
{
    icalrecurrencetype rule = impl_->rule;
    CivilDateTime first = window.start;
    if (window.from && impl_->rscale.empty()) {
        if (const std::optional<CivilDateTime> anchor = anchorBefore(rule, window.start, *window.from))
            first = *anchor;
    }
    Outcome outcome;
    CivilDateTime last = window.to;
    if (rule.freq < ICAL_DAILY_RECURRENCE) {
        const std::int64_t span =
            static_cast<std::int64_t>(kStepsPerSubDailyExpansion) * rule.interval * unitSeconds(rule.freq);
        if (secondsAsIfUtc(last) - secondsAsIfUtc(first) > span) {
            last = addSeconds(first, span);
            outcome.end = End::Shortened;
            outcome.reached = last;
        }
    }
    // libical checks UNTIL while it searches, so that a rule matching
    // nothing stops at the end of the window.
    rule.until = icalTime(last, window.isDate);
    icalrecur_iterator* iterator = icalrecur_iterator_new(rule, icalTime(first, window.isDate));
    icalerror_clear_errno();
    if (!iterator) {
        outcome.end = End::Refused;
        return outcome;
    }
    for (;;) {
        if (!budget.take()) {
            outcome.end = End::Exhausted;
            break;
        }
        const icaltimetype next = icalrecur_iterator_next(iterator);
        if (icaltime_is_null_time(next))
            break;
        const CivilDateTime instance = civilTime(next);
        if (!isValid(instance) || instance > last)
            break;
        if (!visit(instance)) {
            outcome.end = End::Stopped;
            break;
        }
    }
    icalrecur_iterator_free(iterator);
    icalerror_clear_errno();
    return outcome;
}

}  // namespace eventkit_detail
