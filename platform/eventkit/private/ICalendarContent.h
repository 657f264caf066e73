#pragma once

#include <string_view>

namespace eventkit_detail {

// Whether a file's first bytes hold iCalendar data: a line that begins a
// component (BEGIN:, after a byte-order mark; UTF-8 or UTF-16). What tells a
// calendar from an empty file, an HTML page of a failed download or binary
// data under a calendar's name.
bool holdsICalendar(std::string_view bytes);

}  // namespace eventkit_detail
