#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace eventkit_detail {

// libical reads long lines and many parameters slowly and some hostile text
// badly, so it is handed only what the store reads of a component: the few
// properties below, unfolded, each at most kMaximumLineBytes, nothing nested.

inline constexpr std::size_t kMaximumLineBytes = 64 * 1024;

// For a VEVENT: UID, DTSTART, DTEND, DURATION, RRULE, RDATE, EXDATE,
// RECURRENCE-ID, SUMMARY, LOCATION, STATUS, SEQUENCE, CLASS, LAST-MODIFIED,
// DTSTAMP. None, with `problem`
// set, when a line it needs is too long or holds a NUL byte.
std::optional<std::string> reducedEventText(std::string_view component, std::string& problem);

// For a VTIMEZONE: TZID, X-LIC-LOCATION and its STANDARD and DAYLIGHT rules. None when a
// rule is of a kind no real zone uses (anything but a plain yearly rule),
// since libical expands such rules slowly or endlessly.
std::optional<std::string> reducedTimeZoneText(std::string_view component, std::string& problem);

}  // namespace eventkit_detail
