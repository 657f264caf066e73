#pragma once

#include <chrono>
#include <cstddef>

namespace eventkit_detail {

// What one query may spend on recurrence rules: libical steps and time.
// A few hostile rules must not stall the lock screen.
class IterationBudget {
public:
    static constexpr std::size_t kStepsPerQuery = 1'000'000;
    static constexpr std::chrono::milliseconds kTimePerQuery{1500};
    // Of which libical's iterator (rules in other calendars than the
    // Gregorian one) may take this much: one call of it can search for a second.
    static constexpr std::chrono::milliseconds kForeignTimePerQuery{300};

    IterationBudget();

    // One libical step; false once the query has no steps or time left.
    bool take()
    {
        if (steps_ == 0)
            return false;
        --steps_;
        if (steps_ % 256 == 0 && overTime())
            steps_ = 0;
        return steps_ > 0;
    }
    bool exhausted() const { return steps_ == 0 || overTime(); }
    bool overTime() const;
    bool overForeignTime() const;

private:
    std::size_t steps_ = kStepsPerQuery;
    std::chrono::steady_clock::time_point deadline_;
    std::chrono::steady_clock::time_point foreignDeadline_;
};

}  // namespace eventkit_detail
