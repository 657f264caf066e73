#include <eventkit/private/IterationBudget.h>

namespace eventkit_detail {

IterationBudget::IterationBudget() : foreignDeadline_(std::chrono::steady_clock::now() + kForeignTimePerQuery) {}

bool IterationBudget::overForeignTime() const
{
    return std::chrono::steady_clock::now() > foreignDeadline_;
}

}  // namespace eventkit_detail
