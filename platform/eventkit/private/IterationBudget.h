#pragma once

#include <chrono>
#include <cstddef>

namespace eventkit_detail {

// What recurrence rules may spend in one query, so that a few hostile rules
// cannot stall the lock screen nor hide other events: periods of our own
// expansion (a count, so that results do not depend on the machine's
// speed), and time for libical's iterator, which expands rules in other
// calendars and can search for a second inside one call. Each calendar has
// its own, and each series its own share of its calendar's, so that what
// one calendar or series spends costs no other calendar anything, whatever
// the order they are asked in.
class IterationBudget {
public:
    static constexpr std::size_t kStepsPerCalendar = 1'000'000;
    static constexpr std::size_t kStepsPerSeries = 250'000;
    static constexpr std::chrono::milliseconds kForeignTimePerCalendar{300};

    // A calendar's budget for one query.
    IterationBudget();
    // A series' share of `calendar`'s, for one query; `calendar` outlives it.
    explicit IterationBudget(IterationBudget& calendar);

    // One period; false once this budget, or its calendar's, has none left.
    bool take()
    {
        if (steps_ == 0 || (calendar_ && !calendar_->take()))
            return false;
        --steps_;
        return true;
    }
    bool exhausted() const { return steps_ == 0 || (calendar_ && calendar_->exhausted()); }
    // Whether it is the calendar's budget that ran out, not the series' own.
    bool calendarExhausted() const { return calendar_ && calendar_->exhausted(); }
    bool overForeignTime() const;

private:
    IterationBudget* calendar_ = nullptr;
    std::size_t steps_;
    std::chrono::steady_clock::time_point foreignDeadline_;
};

}  // namespace eventkit_detail
