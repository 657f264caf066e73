#pragma once

// Inside the preferences library only: where a preferences domain lives.

#include <optional>
#include <string>
#include <string_view>

namespace preferences_detail {

// "/User/Library/Preferences/DOMAIN.plist"; none for a domain that is not a
// plain name (empty, a '/', "..", a leading '.', a control character).
std::optional<std::string> pathForDomain(std::string_view domain);

}  // namespace preferences_detail
