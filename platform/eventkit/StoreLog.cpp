#include <eventkit/private/StoreLog.h>

#include <fmt/format.h>

#include <foundation/DeviceRoot.h>
#include <foundation/NSLog.h>

#include <eventkit/private/Utf8Text.h>

namespace eventkit_detail {

void logCalendarProblem(std::string_view devicePath, std::string_view problem)
{
    // What a file says (a TZID, a rule) may be in the line: keep it one line of UTF-8.
    std::string line =
        sanitizedText(fmt::format("EKEventStore: {}: {}", DeviceRoot::pathForMessages(devicePath), problem));
    for (char& c : line)
        if (c == '\n' || c == '\t')
            c = ' ';
    NSLogMessage(line);
}

}  // namespace eventkit_detail
