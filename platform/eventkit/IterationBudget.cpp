#include <eventkit/private/IterationBudget.h>

namespace eventkit_detail {

IterationBudget::IterationBudget()
    : deadline_(std::chrono::steady_clock::now() + kTimePerQuery),
      foreignDeadline_(std::chrono::steady_clock::now() + kForeignTimePerQuery)
{
}

bool IterationBudget::overForeignTime() const
{
    return std::chrono::steady_clock::now() > foreignDeadline_;
}

bool IterationBudget::overTime() const
{
    return std::chrono::steady_clock::now() > deadline_;
}

}  // namespace eventkit_detail
