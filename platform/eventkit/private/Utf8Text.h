#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace eventkit_detail {

// The text with every byte sequence that is not UTF-8 replaced by U+FFFD,
// and control characters other than tab and line feed dropped, so that the
// views can draw whatever a calendar file holds.
std::string sanitizedText(std::string_view text);

// A text in UTF-16 that starts with its byte-order mark (little or big
// endian, as some exporters write calendars) as UTF-8 without the mark;
// none when the bytes start with no such mark. An unpaired surrogate
// becomes U+FFFD; an odd last byte, a unit cut in two, is dropped.
std::optional<std::string> utf8FromMarkedUtf16(std::string_view bytes);

}  // namespace eventkit_detail
