#pragma once

#include <string>
#include <string_view>

namespace eventkit_detail {

// The text with every byte sequence that is not UTF-8 replaced by U+FFFD,
// and control characters other than tab and line feed dropped, so that the
// views can draw whatever a calendar file holds.
std::string sanitizedText(std::string_view text);

}  // namespace eventkit_detail
