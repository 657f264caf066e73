#pragma once

#include <chrono>
#include <cstddef>

namespace eventkit_detail {

// What one query may spend on recurrence rules, so that a few hostile rules
// cannot stall the lock screen: periods of our own expansion (a count, so
// that results do not depend on the machine's speed), and time for libical's
// iterator, which expands rules in other calendars and can search for a
// second inside one call.
class IterationBudget {
public:
    static constexpr std::size_t kStepsPerQuery = 1'000'000;
    static constexpr std::chrono::milliseconds kForeignTimePerQuery{300};

    IterationBudget();

    // One period; false once the query has none left.
    bool take()
    {
        if (steps_ == 0)
            return false;
        --steps_;
        return true;
    }
    bool exhausted() const { return steps_ == 0; }
    bool overForeignTime() const;

private:
    std::size_t steps_ = kStepsPerQuery;
    std::chrono::steady_clock::time_point foreignDeadline_;
};

}  // namespace eventkit_detail
