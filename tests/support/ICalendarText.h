#pragma once

#include <optional>
#include <string>
#include <vector>

// One VEVENT. `start` and `end` are iCalendar values: "20260311T120000Z" for
// a time, "20260311" for an all-day date (the end date not included).
struct ICalendarEvent {
    std::string summary;
    std::string start;
    std::string end;
    std::optional<std::string> location = std::nullopt;  // "" writes an empty LOCATION
    std::optional<std::string> rule = std::nullopt;  // an RRULE value
    std::optional<std::string> classValue = std::nullopt;  // a CLASS value
};

// A whole calendar file titled `name`, its events numbered for their UIDs;
// an empty `color` writes no calendar colour.
std::string iCalendarText(const std::string& name, const std::vector<ICalendarEvent>& events,
                          const std::string& color = "");
