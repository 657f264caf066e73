/*
 * Checks a libical recurrence rule and turns it into a form that can be compared and expanded.
 * make() sends Gregorian rules, and those that name no calendar, to GregorianRecurrence; for
 * another calendar it keeps a copy of libical's own struct, which expand() later walks with
 * libical's iterator. COUNT and UNTIL are taken out of the rule on the way in: expand() is bounded
 * by the window and the budget alone, and a caller applies those two from count() and until(). A
 * rule that is well formed but cannot be expanded still becomes an object, and refusal() gives the
 * reason.
 */
#include <eventkit/private/RecurrenceRule.h>

#include <algorithm>
#include <cstring>

#include <libical/ical.h>

#include <eventkit/private/ContentLineReader.h>
#include <eventkit/private/GregorianRecurrence.h>

namespace eventkit_detail {

namespace {

// The result carries no zone, so libical counts in plain wall-clock time. For a date the hour,
// minute and second stay at the zeros of the null time.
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
        // A leap second is folded into the one before it: 23:59:60 becomes 23:59:59.
        result.second = time.second > 59 ? 59 : time.second;
    }
    return result;
}

}  // namespace

struct RecurrenceRule::Impl {
    // Gregorian rules are expanded by our own code; rules in other
    // calendars (RSCALE) by libical, under the query's time budget. Only
    // those keep libical's form, some 3 KB a rule.
    std::optional<GregorianRecurrence> gregorian;
    // After make() exactly one of gregorian and foreign is set. The rscale pointer in foreign
    // points into the rscale string below, so that string must not change or move while foreign is
    // in use.
    std::unique_ptr<icalrecurrencetype> foreign;
    // As read, for comparing rules: gregorian reads no WKST as Monday and an
    // unknown SKIP as OMIT.
    int weekStart = ICAL_NO_WEEKDAY;
    int skip = ICAL_SKIP_OMIT;
    std::string rscale;
    // 0 when the rule has no COUNT.
    int count = 0;
    std::optional<Until> until;
    std::optional<std::string> refusal;  // for a rule in another calendar
};

namespace {

// libical ends a BYxxx array with a marker unless the array is full, hence both loop conditions:
// 1, 15, marker gives {1, 15}, and a full array stops at Size.
template <std::size_t Size> std::vector<int> valuesOf(const short (&values)[Size])
{
    std::vector<int> result;
    for (std::size_t i = 0; i < Size && values[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        result.push_back(values[i]);
    return result;
}

std::optional<GregorianRecurrence> gregorianOf(const icalrecurrencetype& rule)
{
    GregorianRecurrence result;
    // The cast needs Frequency to list its values in libical's order, from secondly to yearly.
    // make() has already turned away values outside that range.
    result.frequency = static_cast<GregorianRecurrence::Frequency>(rule.freq);
    result.interval = rule.interval;
    // libical counts weekdays from Sunday as 1, GregorianRecurrence from Sunday as 0. With no WKST
    // the result is 1, Monday, the same as for an explicit Monday (2 - 1).
    result.weekStart = rule.week_start == ICAL_NO_WEEKDAY ? 1 : static_cast<int>(rule.week_start) - 1;
    result.seconds = valuesOf(rule.by_second);
    result.minutes = valuesOf(rule.by_minute);
    result.hours = valuesOf(rule.by_hour);
    result.monthDays = valuesOf(rule.by_month_day);
    result.yearDays = valuesOf(rule.by_year_day);
    result.weekNumbers = valuesOf(rule.by_week_no);
    result.months = valuesOf(rule.by_month);
    result.setPositions = valuesOf(rule.by_set_pos);
    result.skip = rule.skip == ICAL_SKIP_BACKWARD  ? GregorianRecurrence::Skip::Backward
                  : rule.skip == ICAL_SKIP_FORWARD ? GregorianRecurrence::Skip::Forward
                                                   : GregorianRecurrence::Skip::Omit;
    for (int month : result.months)
        if (month < 1 || month > 12)
            return std::nullopt;  // a leap month: not Gregorian
    for (int day : valuesOf(rule.by_day)) {
        // libical packs the weekday and its number into one value, the weekday plus 8 times the
        // number, negated when counting from the end. 2MO is 2 + 16 = 18 and becomes {1, 2}; -1FR
        // is -(6 + 8) = -14 and becomes {5, -1}. A plain weekday has the number 0.
        const int weekday = static_cast<int>(icalrecurrencetype_day_day_of_week(static_cast<short>(day)));
        if (weekday < 1 || weekday > 7)
            return std::nullopt;
        result.weekdays.push_back({weekday - 1, icalrecurrencetype_day_position(static_cast<short>(day))});
    }
    return result;
}

// libical's iterator crashes on some rules (BYWEEKNO without BYDAY) and
// searches for a second on others; for rules in other calendars it is
// handed only the forms RFC 7529 is about: months, days of the month and
// weekdays of yearly, monthly, weekly and daily rules.
std::optional<std::string> foreignRefusal(const icalrecurrencetype& rule)
{
    // Frequencies are ordered from the finest to the coarsest, so this covers secondly, minutely
    // and hourly rules; the comparison with monthly below takes in weekly and daily ones in the
    // same way.
    if (rule.freq < ICAL_DAILY_RECURRENCE)
        return "a rule finer than daily in another calendar";
    if (!valuesOf(rule.by_week_no).empty() || !valuesOf(rule.by_set_pos).empty() || !valuesOf(rule.by_hour).empty() ||
        !valuesOf(rule.by_minute).empty() || !valuesOf(rule.by_second).empty())
        return "BYWEEKNO, BYSETPOS or times in another calendar";
    if (!valuesOf(rule.by_year_day).empty() && rule.freq != ICAL_YEARLY_RECURRENCE)
        return "BYYEARDAY in a rule that is not yearly";
    for (int day : valuesOf(rule.by_day))
        if (icalrecurrencetype_day_position(static_cast<short>(day)) != 0 && rule.freq < ICAL_MONTHLY_RECURRENCE)
            return "a BYDAY with a number in a rule that is neither monthly nor yearly";
    return std::nullopt;
}

}  // namespace

RecurrenceRule::RecurrenceRule(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

RecurrenceRule::~RecurrenceRule() = default;

// Gives null with `problem` set when the rule makes no sense at all; otherwise `problem` is left
// alone. A rule in another calendar that foreignRefusal() turns down is no failure here: the
// object is made and carries the refusal.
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
    icalrecurrencetype kept = rule;
    impl->count = rule.count;
    // A COUNT left in the copy would end libical's iterator after that many instances, although
    // count() leaves applying it to the caller.
    kept.count = 0;
    impl->weekStart = rule.week_start;
    impl->skip = rule.skip;
    if (!icaltime_is_null_time(rule.until)) {
        const CivilDateTime until = civilTime(rule.until);
        if (!isValid(until)) {
            problem = "its RRULE has an UNTIL that is no date";
            return nullptr;
        }
        // Whether UNTIL was a date or in UTC is kept beside the wall-clock time, since the same
        // digits mean another moment in each case.
        impl->until = Until{until, rule.until.is_date != 0, icaltime_is_utc(rule.until) != 0};
    }
    kept.until = icaltime_null_time();
    // The rule from the property points into it; keep a copy of our own.
    if (rule.rscale) {
        impl->rscale = rule.rscale;
        // Only a calendar other than Gregorian needs libical to be built with RSCALE support, so
        // "gregorian" in any case, or an empty name, passes without it.
        if (!impl->rscale.empty() && !equalsIgnoringCase(impl->rscale, "GREGORIAN") &&
            !icalrecurrencetype_rscale_is_supported()) {
            problem = "its RRULE uses a calendar libical does not know";
            return nullptr;
        }
    }
    if (impl->rscale.empty() || equalsIgnoringCase(impl->rscale, "GREGORIAN")) {
        impl->gregorian = gregorianOf(kept);
        if (!impl->gregorian) {
            problem = "its RRULE names a month or weekday that does not exist";
            return nullptr;
        }
    } else {
        impl->refusal = foreignRefusal(kept);
        impl->foreign = std::make_unique<icalrecurrencetype>(kept);
        // The copied struct still points at the property's string, so it is turned to our own.
        // Impl stays at one place on the heap when its unique_ptr is moved, which keeps the
        // pointer valid, also in the copy that expand() makes.
        impl->foreign->rscale = impl->rscale.data();
    }
    return std::shared_ptr<const RecurrenceRule>(new RecurrenceRule(std::move(impl)));
}

// Compares rules as they were read, not by what they yield: WKST=MO and no WKST differ although
// both expand alike, and lists with the same values in another order differ too. The refusal needs
// no comparison, as it follows from fields that are compared.
bool operator==(const RecurrenceRule& a, const RecurrenceRule& b)
{
    const RecurrenceRule::Impl& x = *a.impl_;
    const RecurrenceRule::Impl& y = *b.impl_;
    const auto sameUntil = [](const std::optional<RecurrenceRule::Until>& first,
                              const std::optional<RecurrenceRule::Until>& second) {
        if (!first || !second)
            return first.has_value() == second.has_value();
        return first->wallClock == second->wallClock && first->isDate == second->isDate &&
               first->isUtc == second->isUtc;
    };
    // Past this check both rules have the same form, which the dereferences of gregorian or
    // foreign below rely on.
    if (x.rscale != y.rscale || x.count != y.count || !sameUntil(x.until, y.until) || x.weekStart != y.weekStart ||
        x.skip != y.skip || x.gregorian.has_value() != y.gregorian.has_value())
        return false;
    if (x.gregorian) {
        const GregorianRecurrence& g = *x.gregorian;
        const GregorianRecurrence& h = *y.gregorian;
        const auto sameWeekdays =
            std::equal(g.weekdays.begin(), g.weekdays.end(), h.weekdays.begin(), h.weekdays.end(),
                       [](const auto& first, const auto& second) {
                           return first.weekday == second.weekday && first.ordinal == second.ordinal;
                       });
        return g.frequency == h.frequency && g.interval == h.interval && g.seconds == h.seconds &&
               g.minutes == h.minutes && g.hours == h.hours && sameWeekdays && g.monthDays == h.monthDays &&
               g.yearDays == h.yearDays && g.weekNumbers == h.weekNumbers && g.months == h.months &&
               g.setPositions == h.setPositions;
    }
    const icalrecurrencetype& r = *x.foreign;
    const icalrecurrencetype& t = *y.foreign;
    // Compares up to the end marker only, so what an array holds behind it does not count.
    const auto sameValues = [](const auto& first, const auto& second) { return valuesOf(first) == valuesOf(second); };
    return r.freq == t.freq && r.interval == t.interval && sameValues(r.by_second, t.by_second) &&
           sameValues(r.by_minute, t.by_minute) && sameValues(r.by_hour, t.by_hour) && sameValues(r.by_day, t.by_day) &&
           sameValues(r.by_month_day, t.by_month_day) && sameValues(r.by_year_day, t.by_year_day) &&
           sameValues(r.by_week_no, t.by_week_no) && sameValues(r.by_month, t.by_month) &&
           sameValues(r.by_set_pos, t.by_set_pos);
}

int RecurrenceRule::count() const
{
    return impl_->count;
}

const std::optional<RecurrenceRule::Until>& RecurrenceRule::until() const
{
    return impl_->until;
}

bool RecurrenceRule::isForeign() const
{
    return !impl_->gregorian;
}

// For a Gregorian rule the reason is asked of GregorianRecurrence on each call; for another
// calendar it was settled in make().
std::optional<std::string> RecurrenceRule::refusal() const
{
    if (impl_->gregorian)
        if (const auto why = impl_->gregorian->invalidity())
            return std::string(*why);
    return impl_->refusal;
}

// Hands instances to `visit` until it returns false, the window ends or the budget runs out; the
// outcome tells which. In another calendar the walk begins at window.start and does not look at
// window.from, so `visit` also gets the instances before it.
RecurrenceRule::Outcome RecurrenceRule::expand(const Window& window, IterationBudget& budget,
                                               const std::function<bool(const CivilDateTime&)>& visit) const
{
    Outcome outcome;
    if (const GregorianRecurrence* gregorian = impl_->gregorian ? &*impl_->gregorian : nullptr) {
        if (gregorian->invalidity()) {
            outcome.end = End::Refused;
            return outcome;
        }
        const auto result = gregorian->expand(window.start, window.isDate, window.from, window.to,
                                              kStepsPerSubDailyExpansion, budget, visit);
        switch (result.end) {
        case GregorianRecurrence::End::Complete: outcome.end = End::Complete; break;
        case GregorianRecurrence::End::Stopped: outcome.end = End::Stopped; break;
        case GregorianRecurrence::End::Exhausted: outcome.end = End::Exhausted; break;
        case GregorianRecurrence::End::Shortened:
            outcome.end = End::Shortened;
            // Only a shortened expansion says how far it came.
            outcome.reached = result.reached;
            break;
        }
        return outcome;
    }
    // Another calendar: libical's iterator, which may search long inside one
    // call, so it runs only while the query has time left for it.
    if (impl_->refusal) {
        outcome.end = End::Refused;
        return outcome;
    }
    if (budget.exhausted() || budget.overForeignTime()) {
        outcome.end = End::Exhausted;
        return outcome;
    }
    // Works on a copy, because the rule is const and shared between queries while UNTIL here
    // belongs to this one window.
    icalrecurrencetype rule = *impl_->foreign;
    // libical checks UNTIL, so that it stops at the end of the window.
    rule.until = icalTime(window.to, window.isDate);
    icalrecur_iterator* iterator = icalrecur_iterator_new(rule, icalTime(window.start, window.isDate));
    // libical keeps its last error in a global state; clearing it here and after the loop keeps an
    // error of this rule from being taken for that of a later call.
    icalerror_clear_errno();
    if (!iterator) {
        outcome.end = End::Refused;
        return outcome;
    }
    for (;;) {
        // Each instance costs one step. The time is checked again between calls, since a call to
        // the iterator cannot be interrupted.
        if (!budget.take() || budget.overForeignTime()) {
            outcome.end = End::Exhausted;
            break;
        }
        const icaltimetype next = icalrecur_iterator_next(iterator);
        if (icaltime_is_null_time(next))
            break;
        const CivilDateTime instance = civilTime(next);
        // The end of the window is inclusive: an instance equal to window.to is still visited. The
        // first one beyond it, or one that is no valid date, ends the walk.
        if (!isValid(instance) || instance > window.to)
            break;
        if (!visit(instance)) {
            outcome.end = End::Stopped;
            break;
        }
    }
    // Every way out of the loop is a break, so that the iterator is freed here.
    icalrecur_iterator_free(iterator);
    icalerror_clear_errno();
    return outcome;
}

}  // namespace eventkit_detail
