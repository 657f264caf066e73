#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <eventkit/private/EventDefinition.h>
#include <eventkit/private/IterationBudget.h>

namespace eventkit_detail {

// One occurrence: seconds since 1970 (UTC), and the wall clock it was made
// from, by which overrides and exceptions of date values find it.
struct Occurrence {
    std::int64_t start = 0;
    std::int64_t end = 0;
    CivilDateTime wallClock;
    bool isDate = false;
};

// Reads event times in the device's zone where they have none of their own.
class TimeReader {
public:
    explicit TimeReader(std::shared_ptr<const EventTimeZone> deviceZone) : device_(std::move(deviceZone)) {}

    std::int64_t seconds(const EventTime& time) const;
    std::int64_t secondsOfWallClock(const EventTime& reference, const CivilDateTime& wallClock) const;
    // The start of a day in the device's zone (a day may begin at 01:00).
    std::int64_t startOfDay(const CivilDateTime& date) const;

private:
    std::shared_ptr<const EventTimeZone> device_;
};

// Finds occurrences by recurrence id or exception date: date values match
// by day, date-times by their instant.
class OccurrenceKeys {
public:
    void add(const EventTime& key, const TimeReader& times, std::size_t value);
    std::optional<std::size_t> find(const Occurrence& occurrence) const;
    bool empty() const { return byInstant_.empty() && byDateKey_.empty(); }

private:
    std::unordered_map<std::int64_t, std::size_t> byInstant_;  // date-time keys
    std::unordered_map<std::int64_t, std::size_t> byDateKey_;  // date keys, by day number
    std::unordered_map<std::int64_t, std::size_t> byAnyDay_;  // every key, by day number
};

// The occurrences of one VEVENT that is not an override: its DTSTART, its
// rules, RDATEs and EXDATEs; overrides are the caller's. Keeps what it
// expanded, so that asking again for the same period costs no libical work.
// Made anew when the device's zone changes. Main thread only.
class EventSeries {
public:
    static constexpr std::size_t kOccurrencesPerQuery = 10'000;

    using Report = std::function<void(const std::string& problem)>;

    EventSeries(std::shared_ptr<const EventDefinition> definition, const TimeReader& times);

    const EventDefinition& definition() const { return *definition_; }
    // What it makes of the event that a person would not expect, as log lines' texts.
    const std::vector<std::string>& notes() const { return notes_; }

    // Appends the occurrences overlapping [from, to), in order of start,
    // at most kOccurrencesPerQuery, spending a share of its calendar's
    // budget. `report` hears of cut expansions once.
    void occurrences(std::int64_t from, std::int64_t to, const TimeReader& times, IterationBudget& calendarBudget,
                     const Report& report, std::vector<Occurrence>& out);

    // Where its occurrences can lie, once known: the query skips the event
    // outside. Unbounded ends stay unbounded.
    std::int64_t earliestStart() const { return earliestStart_; }
    std::int64_t latestEnd() const { return latestEnd_; }

    // The end of an occurrence of an event like this one starting at the
    // given wall clock and instant (also used for overrides without an end).
    static std::int64_t endOf(const EventDefinition& definition, const Occurrence& start, const TimeReader& times);

private:
    void expand(std::int64_t from, std::int64_t to, const TimeReader& times, IterationBudget& budget,
                const Report& report);
    bool walkCount(std::size_t rule, const CivilDateTime& to, IterationBudget& budget, const Report& report);
    Occurrence occurrenceAt(const CivilDateTime& wallClock, const TimeReader& times) const;
    void computeBounds(const TimeReader& times);

    std::shared_ptr<const EventDefinition> definition_;
    Occurrence first_;
    std::int64_t longest_ = 0;  // no occurrence lasts longer
    std::vector<Occurrence> recurrenceDates_;
    OccurrenceKeys exceptions_;
    // A rule with COUNT is walked from DTSTART (the count starts there), and
    // what the walk found is kept, so that the next query costs no libical.
    struct Counting {
        std::vector<CivilDateTime> instances;  // after DTSTART, in order
        std::optional<CivilDateTime> walkedTo;  // instances are complete up to here
        bool complete = false;  // the COUNT is reached
        bool givenUp = false;  // too many to keep: read as endless
    };
    std::vector<Counting> counting_;  // per rule
    std::optional<std::int64_t> exactLength_;  // from DTEND, for timed events
    std::vector<std::string> notes_;
    std::int64_t earliestStart_;
    std::int64_t latestEnd_;

    std::vector<Occurrence> cached_;
    std::int64_t cachedFrom_ = 0;
    std::int64_t cachedTo_ = 0;
    bool hasCache_ = false;
    bool reportedCut_ = false;
    bool tooSlow_ = false;
    bool reportedRefusal_ = false;
};

}  // namespace eventkit_detail
