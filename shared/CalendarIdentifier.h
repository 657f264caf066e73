#pragma once

#include <string_view>

#include <eventkit/EKCalendar.h>
#include <foundation/PlistValue.h>

namespace dayvane {

// The record by which a calendar is recognised across runs: {"title": its
// title, "type": its type as a 32-bit number}, without "title" when the
// calendar has none. Two identifiers are equal when their keys and values are
// (NSDictionary's ==, numbers by value), so one read back from the
// preferences file equals one built afresh for the same calendar.
class CalendarIdentifier {
public:
    static constexpr std::string_view kTitleKey = "title";
    static constexpr std::string_view kTypeKey = "type";

    // A new identifier, the caller's own.
    static NSDictionary initWithCalendar(const EKCalendar& calendar);
    // The same identifier; values need no ownership hand-over here.
    static NSDictionary calendarIdentifierWithCalendar(const EKCalendar& calendar)
    {
        return initWithCalendar(calendar);
    }

    CalendarIdentifier() = delete;
};

}  // namespace dayvane
