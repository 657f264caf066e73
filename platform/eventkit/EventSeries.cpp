/*
 * Works out when an event takes place, in absolute seconds, from its DTSTART, rules and RDATEs
 * less its EXDATEs. The constructor settles what does not depend on a query: the first occurrence,
 * the RDATEs, the exceptions and outer bounds. occurrences turns away periods outside those
 * bounds, has expand refill a cache when it does not cover the period, and lists what overlaps.
 * Rules with a COUNT are walked from DTSTART by walkCount, whose results are kept between queries
 * and can tighten the bounds. Stored seconds come from the TimeReader given at the time, so each
 * call needs one that answers alike.
 */
#include <eventkit/private/EventSeries.h>

#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include <eventkit/private/CalendarFileIndex.h>

namespace eventkit_detail {

namespace {

constexpr std::int64_t kDay = 86400;
// Wall clock and UTC differ by less than this (zones beyond are refused).
constexpr std::int64_t kZoneSlack = 2 * kDay;
// A daylight-saving change may stretch a nominal day.
constexpr std::int64_t kDaylightSlack = 3 * 3600;
// One rule's expansion taking longer than this passes the event over: only
// libical's iterator (for rules in other calendars) can be this slow.
constexpr std::chrono::milliseconds kSlowExpansion{250};
// Instances of a COUNT kept per rule; a rule with more is read as endless.
constexpr std::size_t kKeptCountedInstances = 10'000;

// Drops the time of day, so that subtracting two of these gives whole calendar days.
std::int64_t dayNumber(const CivilDateTime& time)
{
    return daysFromCivil(time.year, time.month, time.day);
}

// Keeps a window widened past the supported years inside them, so an unbounded query still turns
// into a real date.
CivilDateTime clampedCivil(std::int64_t seconds)
{
    static const std::int64_t earliest = secondsAsIfUtc(CivilDateTime{kMinimumYear, 1, 1, 0, 0, 0});
    static const std::int64_t latest = secondsAsIfUtc(CivilDateTime{kMaximumYear, 12, 31, 23, 59, 59});
    return civilFromSecondsAsIfUtc(std::clamp(seconds, earliest, latest));
}

// Length in calendar days, at least 1. DTEND is exclusive: 10 June to 12 June is 2 days. An end
// with a time of day also takes up the day it falls on, so 12 June 09:00 makes it 3.
std::int64_t allDayLength(const EventDefinition& definition)
{
    std::int64_t days = 1;
    const CivilDateTime& start = definition.start.wallClock;
    if (definition.end) {
        const CivilDateTime& end = definition.end->wallClock;
        days = dayNumber(end) - dayNumber(start);
        if (!definition.end->isDate && (end.hour || end.minute || end.second))
            ++days;
    } else if (definition.duration) {
        // Seconds are rounded up to whole days: 1 day and 3600 seconds give 1 + (3600 + 86399) /
        // 86400 = 2.
        days = definition.duration->days + (definition.duration->seconds + kDay - 1) / kDay;
    }
    // Covers an end on or before the start, which would otherwise give an occurrence of no days.
    return std::max<std::int64_t>(days, 1);
}

}  // namespace

std::int64_t TimeReader::seconds(const EventTime& time) const
{
    return secondsOfWallClock(time, time.wallClock);
}

// Reads a wall clock the way reference is meant, which need not be reference's own time. That is
// how an instance of a rule is read in the zone of DTSTART.
std::int64_t TimeReader::secondsOfWallClock(const EventTime& reference, const CivilDateTime& wallClock) const
{
    // A date begins at midnight on the device's clock, so an all-day event keeps its day in
    // whatever zone the device is.
    if (reference.isDate)
        return startOfDay(wallClock);
    if (reference.reference == EventTime::Reference::Utc)
        return secondsAsIfUtc(wallClock);
    if (reference.reference == EventTime::Reference::Zoned && reference.zone) {
        if (const std::optional<std::int64_t> seconds = reference.zone->secondsFromWallClock(wallClock))
            return *seconds;
    }
    // Reached by times without a zone and by zoned ones their zone gives no answer for. If the
    // device's zone has none either, the wall clock is taken as UTC, so there is always a result.
    return device_->secondsFromWallClock(wallClock).value_or(secondsAsIfUtc(wallClock));
}

std::int64_t TimeReader::startOfDay(const CivilDateTime& date) const
{
    const CivilDateTime midnight = dateOnly(date);
    return device_->secondsFromWallClock(midnight).value_or(secondsAsIfUtc(midnight));
}

// Files a key by its day and also by its kind, as a date or as an instant, so that find can apply
// different rules to each. A later key for the same day or instant replaces the earlier one. The
// day is that of the key's own wall clock.
void OccurrenceKeys::add(const EventTime& key, const TimeReader& times, std::size_t value)
{
    const std::int64_t day = dayNumber(key.wallClock);
    byAnyDay_.insert_or_assign(day, value);
    if (key.isDate)
        byDateKey_.insert_or_assign(day, value);
    else
        byInstant_.insert_or_assign(times.seconds(key), value);
}

std::optional<std::size_t> OccurrenceKeys::find(const Occurrence& occurrence) const
{
    const std::int64_t day = dayNumber(occurrence.wallClock);
    // An all-day occurrence has no time to compare, so a key on its day matches even if that key
    // has a time.
    if (occurrence.isDate) {
        if (const auto found = byAnyDay_.find(day); found != byAnyDay_.end())
            return found->second;
        return std::nullopt;
    }
    // An exact instant goes before a key for the whole day. EXDATE 20240610T090000Z takes out only
    // what starts at that instant, while the date 20240610 takes out any timed occurrence whose
    // wall clock is on 10 June.
    if (const auto found = byInstant_.find(occurrence.start); found != byInstant_.end())
        return found->second;
    if (const auto found = byDateKey_.find(day); found != byDateKey_.end())
        return found->second;
    return std::nullopt;
}

// Uses only start's wall clock, kind and start, so it can be called while the end is still unset.
std::int64_t EventSeries::endOf(const EventDefinition& definition, const Occurrence& start, const TimeReader& times)
{
    // The end is the last second of the last day: from 10 June with 2 days it is 11 June 23:59:59.
    // Going by dates rather than by 86400 seconds a day stays right on a day of 23 or 25 hours.
    if (start.isDate)
        return times.startOfDay(addDays(start.wallClock, allDayLength(definition))) - 1;
    // With a DTEND each occurrence has the same length in seconds as the first. An end before the
    // start counts as no length.
    if (definition.end) {
        const std::int64_t length = times.seconds(*definition.end) - times.seconds(definition.start);
        return start.start + std::max<std::int64_t>(length, 0);
    }
    if (definition.duration) {
        const EventDuration& duration = *definition.duration;
        // Days are added on the wall clock and seconds after that to the instant: P1D from 09:00
        // ends at 09:00 the next day, even if a clock change makes that 23 or 25 hours.
        const std::int64_t end =
            times.secondsOfWallClock(definition.start, addDays(start.wallClock, duration.days)) + duration.seconds;
        return std::max(end, start.start);
    }
    // With neither end nor duration a timed occurrence has no length.
    return start.start;
}

EventSeries::EventSeries(std::shared_ptr<const EventDefinition> definition, const TimeReader& times)
    : definition_(std::move(definition)), earliestStart_(kUnboundedPast), latestEnd_(kUnboundedFuture)
{
    const EventDefinition& event = *definition_;
    // Worked out once so that occurrenceAt can add it to each start without reading both times in
    // their zones again. It has to come before the first call of occurrenceAt to be of use there.
    if (!event.start.isDate && event.end)
        exactLength_ = std::max<std::int64_t>(times.seconds(*event.end) - times.seconds(event.start), 0);
    first_ = occurrenceAt(event.start.wallClock, times);
    // An upper limit on how long an occurrence lasts, used to look back for those already in
    // progress. The slack is there because a length given in days may last longer on another date;
    // a one-hour event gets 3600 + 10800 = 14400.
    longest_ = first_.end - first_.start + kDaylightSlack;
    for (const RecurrenceDate& date : event.recurrenceDates) {
        Occurrence occurrence;
        if (event.start.isDate) {
            // In an all-day event an RDATE gives only a day, and its time or period is not used.
            occurrence = occurrenceAt(dateOnly(date.start.wallClock), times);
        } else if (date.start.isDate) {
            // A bare date in a timed event takes DTSTART's time of day: with DTSTART at 09:30,
            // RDATE 20240612 means 12 June 09:30.
            CivilDateTime wallClock = date.start.wallClock;
            wallClock.hour = event.start.wallClock.hour;
            wallClock.minute = event.start.wallClock.minute;
            wallClock.second = event.start.wallClock.second;
            occurrence = occurrenceAt(wallClock, times);
        } else {
            // An RDATE with a time is read in its own zone, which may differ from DTSTART's, and a
            // period brings its own length.
            occurrence.wallClock = date.start.wallClock;
            occurrence.start = times.seconds(date.start);
            if (date.end)
                occurrence.end = std::max(times.seconds(*date.end), occurrence.start);
            else if (date.duration)
                occurrence.end =
                    std::max(occurrence.start,
                             times.secondsOfWallClock(date.start, addDays(date.start.wallClock, date.duration->days)) +
                                 date.duration->seconds);
            else
                occurrence.end = endOf(event, occurrence, times);
        }
        // One long period widens the look back for the whole series; without this it would be
        // missed by queries that begin in its middle.
        longest_ = std::max(longest_, occurrence.end - occurrence.start + kDaylightSlack);
        recurrenceDates_.push_back(occurrence);
    }
    std::sort(recurrenceDates_.begin(), recurrenceDates_.end(),
              [](const Occurrence& a, const Occurrence& b) { return a.start < b.start; });
    // Only whether a key is found matters for exceptions, so the value is a plain 0.
    for (const EventTime& date : event.exceptionDates)
        exceptions_.add(date, times, 0);
    // One entry a rule, under the same index as in event.rules.
    counting_.resize(event.rules.size());
    if (!event.rules.empty()) {
        // A DTSTART after every rule's UNTIL leaves the rules nothing, but
        // DTSTART is the first instance all the same (RFC 5545, 3.8.5.3).
        const bool ruled = std::any_of(event.rules.begin(), event.rules.end(), [&](const auto& rule) {
            const auto& until = rule->until();
            if (!until)
                return true;
            // An UNTIL in UTC is compared as an instant, the others on the wall clock. An UNTIL
            // that is a date still leaves the rule alive when it falls on DTSTART's own day.
            if (until->isUtc)
                return secondsAsIfUtc(until->wallClock) >= first_.start;
            if (until->isDate)
                return dateOnly(until->wallClock) >= dateOnly(event.start.wallClock);
            return until->wallClock >= event.start.wallClock;
        });
        if (!ruled)
            notes_.emplace_back(event.rules.size() == 1
                                    ? "its RRULE ends (UNTIL) before its DTSTART; only its DTSTART is listed"
                                    : "its RRULEs end (UNTIL) before its DTSTART; only its DTSTART is listed");
    }
    // Comes last because the bounds need the first occurrence, the RDATEs, longest_ and the size
    // of counting_.
    computeBounds(times);
}

// Rules yield wall clocks, and only here do they become instants. Reading each in DTSTART's zone
// keeps a weekly 09:00 at 09:00 on both sides of a clock change.
Occurrence EventSeries::occurrenceAt(const CivilDateTime& wallClock, const TimeReader& times) const
{
    const EventDefinition& event = *definition_;
    Occurrence occurrence;
    occurrence.wallClock = event.start.isDate ? dateOnly(wallClock) : wallClock;
    occurrence.isDate = event.start.isDate;
    occurrence.start = times.secondsOfWallClock(event.start, occurrence.wallClock);
    occurrence.end = exactLength_ ? occurrence.start + *exactLength_ : endOf(event, occurrence, times);
    return occurrence;
}

// Sets the bounds that let occurrences refuse a period without expanding. They may be too wide but
// must not be too narrow, or occurrences would go missing. EXDATEs are not taken into account,
// which can only leave them too wide.
void EventSeries::computeBounds(const TimeReader& times)
{
    const EventDefinition& event = *definition_;
    std::int64_t earliest = first_.start;
    std::int64_t latest = first_.end;
    for (const Occurrence& date : recurrenceDates_) {
        earliest = std::min(earliest, date.start);
        latest = std::max(latest, date.end);
    }
    for (std::size_t i = 0; i < event.rules.size(); ++i) {
        const RecurrenceRule& rule = *event.rules[i];
        earliest = std::min(earliest, first_.start);
        std::int64_t last;
        const Counting& counting = counting_[i];
        if (rule.count() > 0 && !counting.givenUp) {
            // Until the last counted instance is known the series has to pass for endless; expand
            // calls this again after counting.
            if (!counting.complete) {
                latest = kUnboundedFuture;
                break;
            }
            // No instances means that DTSTART was the only one, as with COUNT=1.
            last = times.secondsOfWallClock(event.start, counting.instances.empty() ? event.start.wallClock
                                                                                    : counting.instances.back());
        } else if (const auto& until = rule.until()) {
            // For an UNTIL that is a date, isDate adds one day, so the whole day is inside: 30
            // June gives 1 July 00:00.
            last = until->isUtc ? secondsAsIfUtc(until->wallClock)
                                : times.secondsOfWallClock(event.start, addDays(until->wallClock, until->isDate));
        } else {
            // Neither UNTIL nor a usable COUNT: the series has no end.
            latest = kUnboundedFuture;
            break;
        }
        // last is the latest possible start, so the longest length is added to get an end.
        latest = std::max(latest, last + longest_);
    }
    earliestStart_ = earliest;
    latestEnd_ = latest;
}

// Walks a rule with a COUNT from DTSTART up to to and keeps its instances for later queries.
// Returns false only when the budget ran out; then nothing is kept and the next query counts
// afresh. True also covers a rule given up or found too slow, so the caller must check givenUp and
// tooSlow_.
bool EventSeries::walkCount(std::size_t index, const CivilDateTime& to, IterationBudget& budget, const Report& report)
{
    const EventDefinition& event = *definition_;
    const RecurrenceRule& rule = *event.rules[index];
    Counting& counting = counting_[index];
    // DTSTART is the first of the COUNT instances, whether the rule matches it or not.
    long long counted = 1;
    std::vector<CivilDateTime> instances;
    bool tooMany = false;
    // The window gets no from: how many instances came earlier is known only by walking from
    // DTSTART.
    RecurrenceRule::Window window;
    window.start = event.start.wallClock;
    window.isDate = event.start.isDate;
    window.to = to;
    const auto started = std::chrono::steady_clock::now();
    const auto outcome = rule.expand(window, budget, [&](const CivilDateTime& instance) {
        // DTSTART is already counted and is not kept here, so COUNT=3 leaves at most two instances
        // in the list.
        if (instance <= event.start.wallClock)
            return true;
        if (counted >= rule.count())
            return false;
        // Checked after COUNT, so a rule that is done with exactly this many kept instances is not
        // given up.
        if (instances.size() == kKeptCountedInstances) {
            tooMany = true;
            return false;
        }
        ++counted;
        instances.push_back(instance);
        return true;
    });
    if (rule.isForeign() && std::chrono::steady_clock::now() - started > kSlowExpansion) {
        tooSlow_ = true;
        report("its RRULE takes too long to expand; the event is passed over");
        return true;
    }
    if (tooMany) {
        // From now on this rule is treated as one without COUNT, both by expand and by
        // computeBounds; the instances are cleared because nothing will read them.
        counting.givenUp = true;
        counting.instances.clear();
        if (!reportedCut_) {
            report(fmt::format("its COUNT of {} is too large to count; it is read as endless", rule.count()));
            reportedCut_ = true;
        }
        return true;
    }
    if (outcome.end == RecurrenceRule::End::Exhausted)
        return false;
    if (outcome.end == RecurrenceRule::End::Shortened && !reportedCut_) {
        report(fmt::format("its RRULE repeats too often to follow far; occurrences after {}-{:02}-{:02} are left out",
                           outcome.reached.year, outcome.reached.month, outcome.reached.day));
        reportedCut_ = true;
    }
    counting.instances = std::move(instances);
    // A shortened walk knows the instances only up to where it got, and a later query past that
    // point walks again.
    counting.walkedTo = outcome.end == RecurrenceRule::End::Shortened ? outcome.reached : to;
    // Complete once COUNT is reached or the rule is refused. Otherwise more instances may lie
    // after to, and the bounds stay open.
    counting.complete = counted >= rule.count() || outcome.end == RecurrenceRule::End::Refused;
    return true;
}

// Fills the cache with the occurrences that start from from up to but not including to. Ends play
// no part here; occurrences moves from back far enough and checks them.
void EventSeries::expand(std::int64_t from, std::int64_t to, const TimeReader& times, IterationBudget& budget,
                         const Report& report)
{
    const EventDefinition& event = *definition_;
    std::vector<Occurrence> found;
    if (first_.start >= from && first_.start < to)
        found.push_back(first_);
    // Rules work on wall clocks while the period is in absolute seconds, so the window is widened
    // by two days on each side. visit then cuts the results to the exact period.
    CivilDateTime fromWallClock = clampedCivil(from - kZoneSlack);
    CivilDateTime toWallClock = clampedCivil(to + kZoneSlack);
    if (event.start.isDate) {
        // Instances of an all-day event lie at midnight, so a window that starts later in the day
        // would miss that day's.
        fromWallClock = dateOnly(fromWallClock);
        toWallClock = dateOnly(toWallClock);
    }
    bool complete = true;
    bool recount = false;
    for (std::size_t i = 0; i < event.rules.size(); ++i) {
        const RecurrenceRule& rule = *event.rules[i];
        const auto& until = rule.until();
        Counting& counting = counting_[i];
        RecurrenceRule::Window window;
        window.start = event.start.wallClock;
        window.isDate = event.start.isDate;
        window.from = fromWallClock;
        window.to = toWallClock;
        // Nothing past UNTIL is wanted. The two days allow for an UNTIL in UTC against a wall
        // clock in another zone, and visit makes the exact test.
        if (until)
            window.to = std::min(window.to, addDays(until->wallClock, 2));
        if (window.to < window.start)
            continue;
        const std::int64_t untilSeconds = until && until->isUtc ? secondsAsIfUtc(until->wallClock) : 0;
        const auto visit = [&](const CivilDateTime& instance) {
            // Returning false ends the walk, as instances come in order. A date as UNTIL takes in
            // its whole day: with UNTIL=20240630 an instance at 18:00 on 30 June stays.
            if (until && !until->isUtc) {
                if (until->isDate ? dateOnly(instance) > dateOnly(until->wallClock) : instance > until->wallClock)
                    return false;
            }
            const Occurrence occurrence = occurrenceAt(instance, times);
            // UNTIL is inclusive: an occurrence that starts exactly at it is kept.
            if (until && until->isUtc && occurrence.start > untilSeconds)
                return false;
            if (occurrence.start >= from && occurrence.start < to)
                found.push_back(occurrence);
            return true;
        };
        if (rule.count() > 0 && !counting.givenUp) {
            // Counts again only when the part already walked ends before this window.
            if (!counting.complete && (!counting.walkedTo || *counting.walkedTo < window.to)) {
                if (!walkCount(i, window.to, budget, report))
                    complete = false;
                if (tooSlow_) {
                    // An empty cache makes the query in progress list nothing, DTSTART included;
                    // later ones return at once because of tooSlow_.
                    cached_.clear();
                    hasCache_ = true;
                    return;
                }
                recount = true;
            }
            if (!counting.givenUp) {
                // The kept instances are sorted, so the first in the window is found by halving.
                // DTSTART is not among them and was added above.
                auto instance = std::lower_bound(counting.instances.begin(), counting.instances.end(), fromWallClock);
                for (; instance != counting.instances.end() && *instance <= window.to; ++instance)
                    if (!visit(*instance))
                        break;
                continue;
            }
        }
        const auto started = std::chrono::steady_clock::now();
        const auto outcome = rule.expand(window, budget, visit);
        if (rule.isForeign() && std::chrono::steady_clock::now() - started > kSlowExpansion) {
            tooSlow_ = true;
            report("its RRULE takes too long to expand; the event is passed over");
            cached_.clear();
            hasCache_ = true;
            return;
        }
        switch (outcome.end) {
        case RecurrenceRule::End::Exhausted:
            // What was found still serves this query but is not marked as cached, so the next
            // query expands again.
            complete = false;
            // What the calendar ran out of, the calendar says once.
            if (!reportedCut_ && !budget.calendarExhausted()) {
                report("its occurrences took too long to work out; some are left out");
                reportedCut_ = true;
            }
            break;
        case RecurrenceRule::End::Shortened:
            // Unlike running out of budget, this leaves complete set, so the shortened result is
            // cached. reportedCut_ is shared by all messages about missing occurrences, so an
            // event gives at most one of them.
            if (!reportedCut_) {
                report(fmt::format(
                    "its RRULE repeats too often to follow far; occurrences after {}-{:02}-{:02} are left out",
                    outcome.reached.year, outcome.reached.month, outcome.reached.day));
                reportedCut_ = true;
            }
            break;
        case RecurrenceRule::End::Refused:
            if (!reportedRefusal_) {
                const std::optional<std::string> why = rule.refusal();
                report(fmt::format("its RRULE gives no occurrences{}; only its DTSTART is listed",
                                   why ? " (" + *why + ")" : std::string()));
                reportedRefusal_ = true;
            }
            break;
        default: break;
        }
    }
    // Counting may have found the last instance, or given up on finding it, and either changes the
    // end of the series.
    if (recount)
        computeBounds(times);
    for (const Occurrence& date : recurrenceDates_)
        if (date.start >= from && date.start < to)
            found.push_back(date);
    // The stable sort keeps the order of adding among equal starts: DTSTART, then rules, then
    // RDATEs. Dropping repeats keeps the first, so an RDATE at the same start as a rule's instance
    // does not list it twice or change its end.
    std::stable_sort(found.begin(), found.end(),
                     [](const Occurrence& a, const Occurrence& b) { return a.start < b.start; });
    found.erase(std::unique(found.begin(), found.end(),
                            [](const Occurrence& a, const Occurrence& b) { return a.start == b.start; }),
                found.end());
    // Exceptions are applied last so that they also take out DTSTART and RDATEs.
    if (!exceptions_.empty())
        found.erase(
            std::remove_if(found.begin(), found.end(),
                           [&](const Occurrence& occurrence) { return exceptions_.find(occurrence).has_value(); }),
            found.end());
    cached_ = std::move(found);
    cachedFrom_ = from;
    cachedTo_ = to;
    hasCache_ = complete;
}

// Appends to out, in order of start, the occurrences that overlap the period. What is already in
// out is left alone and does not count towards the limit.
void EventSeries::occurrences(std::int64_t from, std::int64_t to, const TimeReader& times,
                              IterationBudget& calendarBudget, const Report& report, std::vector<Occurrence>& out)
{
    // An occurrence that ends exactly at from or starts exactly at to is outside, which is why
    // equality is refused too.
    if (tooSlow_ || to <= from || latestEnd_ <= from || earliestStart_ >= to)
        return;
    // A single occurrence needs neither the cache nor the budget.
    if (!definition_->recurs()) {
        if (first_.start < to && first_.end > from && !exceptions_.find(first_))
            out.push_back(first_);
        return;
    }
    // An occurrence still in progress at from may have started up to longest_ earlier. For a
    // two-hour event that is 7200 + 10800 = 18000 seconds, so a query from 10:00 looks at starts
    // from 05:00.
    const std::int64_t needFrom = from - longest_;
    if (!hasCache_ || needFrom < cachedFrom_ || to > cachedTo_) {
        IterationBudget budget(calendarBudget);
        expand(needFrom, to, times, budget, report);
    }
    auto position =
        std::lower_bound(cached_.begin(), cached_.end(), needFrom,
                         [](const Occurrence& occurrence, std::int64_t start) { return occurrence.start < start; });
    std::size_t listed = 0;
    // The cache may come from a wider query, so the walk has to stop at to by itself.
    for (; position != cached_.end() && position->start < to; ++position) {
        // Began in the look-back stretch but is already over; it is skipped before the limit is
        // checked and so does not use it up.
        if (position->end <= from)
            continue;
        if (listed == kOccurrencesPerQuery) {
            if (!reportedCut_) {
                report(fmt::format("it has more than {} occurrences in the period; the later ones are left out",
                                   kOccurrencesPerQuery));
                reportedCut_ = true;
            }
            break;
        }
        out.push_back(*position);
        ++listed;
    }
}

}  // namespace eventkit_detail
