#pragma once

#include <string_view>

namespace eventkit_detail {

// One line to the system log about a calendar file or folder:
// "EKEventStore: /User/Library/Calendars/Work.ics: the VEVENT on line 12 ..."
void logCalendarProblem(std::string_view devicePath, std::string_view problem);

}  // namespace eventkit_detail
