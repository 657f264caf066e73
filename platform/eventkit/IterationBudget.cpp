#include <eventkit/private/IterationBudget.h>

namespace eventkit_detail {

IterationBudget::IterationBudget() : deadline_(std::chrono::steady_clock::now() + kTimePerQuery)
{
}

bool IterationBudget::overTime() const
{
    return std::chrono::steady_clock::now() > deadline_;
}

}  // namespace eventkit_detail
