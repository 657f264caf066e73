#include <eventkit/private/StoreLog.h>

#include <fmt/format.h>

#include <foundation/NSLog.h>

namespace eventkit_detail {

void logCalendarProblem(std::string_view devicePath, std::string_view problem)
{
    NSLogMessage(fmt::format("EKEventStore: {}: {}", devicePath, problem));
}

}  // namespace eventkit_detail
