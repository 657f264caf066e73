#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// A string table in the classic text form:
//     /* comment */ "key" = "value";   // comment
// with \" \\ \n \t \r \U1234-style escapes; UTF-8, or UTF-16 with a
// byte-order mark. A line that does not parse is passed over with one log
// line naming the source; the rest of the table still loads.
namespace StringTable {

inline constexpr std::size_t kMaxFileBytes = 1024 * 1024;

std::map<std::string, std::string> parse(std::string_view bytes, std::string_view sourceName);
// None for a missing or unreadable file or one over kMaxFileBytes (logged).
std::optional<std::map<std::string, std::string>> loadFile(std::string_view devicePath);

}  // namespace StringTable
