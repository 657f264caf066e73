#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <eventkit/private/CivilTime.h>
#include <eventkit/private/IterationBudget.h>

struct icalrecurrencetype;

namespace eventkit_detail {

// One RRULE, read by libical and expanded in the wall clock of its event:
// Gregorian rules by GregorianRecurrence, rules in other calendars (RSCALE,
// RFC 7529) by libical. COUNT and UNTIL are the caller's to apply (they need the
// event's zone); the rule only ever walks up to the wall-clock time it is given.
class RecurrenceRule {
public:
    // Periods a rule finer than a day may take in one expansion: such a rule
    // is walked period by period through every day it matches.
    static constexpr std::size_t kStepsPerSubDailyExpansion = 200'000;

    struct Until {
        CivilDateTime wallClock;
        bool isDate = false;
        bool isUtc = false;
    };

    struct Window {
        CivilDateTime start;  // the event's DTSTART
        bool isDate = false;
        // The earliest instance wanted (instances before it may come too);
        // none walks from DTSTART, as counting needs.
        std::optional<CivilDateTime> from;
        CivilDateTime to;  // the latest instance wanted
    };

    enum class End {
        Complete,  // every instance up to `to` was visited
        Stopped,  // the visitor asked to stop
        Exhausted,  // the query's budget ran out
        Shortened,  // a rule finer than a day reached its step limit before `to`
        Refused,  // the rule gives no instances at all
    };
    struct Outcome {
        End end = End::Complete;
        CivilDateTime reached;  // for Shortened: instances are complete up to here
    };

    // None, with `problem` set, for a rule the store will not expand.
    static std::shared_ptr<const RecurrenceRule> make(const icalrecurrencetype& rule, std::string& problem);
    ~RecurrenceRule();
    RecurrenceRule(const RecurrenceRule&) = delete;
    RecurrenceRule& operator=(const RecurrenceRule&) = delete;

    int count() const;  // 0 when it has no COUNT
    const std::optional<Until>& until() const;
    // Whether libical expands it (a calendar other than the Gregorian one).
    bool isForeign() const;
    // Why the rule gives no instances at all (a form RFC 5545 rules out), or none.
    std::optional<std::string> refusal() const;

    // Calls `visit` with the instances (wall clock) in order, from DTSTART
    // or from near `from`, up to `to`. DTSTART itself comes only when the
    // rule matches it.
    Outcome expand(const Window& window, IterationBudget& budget,
                   const std::function<bool(const CivilDateTime&)>& visit) const;

    // Whether two rules say the same.
    friend bool operator==(const RecurrenceRule& a, const RecurrenceRule& b);

    struct Impl;

private:
    explicit RecurrenceRule(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace eventkit_detail
