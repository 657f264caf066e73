/*
 * Bounds the work on a calendar by steps and by a clock: a series gets its own steps but keeps the
 * calendar's deadline, however late it starts.
 */
#include <eventkit/private/IterationBudget.h>

namespace eventkit_detail {

IterationBudget::IterationBudget()
    : steps_(kStepsPerCalendar), foreignDeadline_(std::chrono::steady_clock::now() + kForeignTimePerCalendar)
{
}

IterationBudget::IterationBudget(IterationBudget& calendar)
    : calendar_(&calendar), steps_(kStepsPerSeries), foreignDeadline_(calendar.foreignDeadline_)
{
}

bool IterationBudget::overForeignTime() const
{
    return std::chrono::steady_clock::now() > foreignDeadline_;
}

}  // namespace eventkit_detail
