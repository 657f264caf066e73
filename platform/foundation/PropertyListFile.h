#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <foundation/PlistValue.h>

// Property-list files, XML or binary, at device paths (DeviceRoot).
//
// Reading gives none for a missing, unreadable, malformed or truncated file,
// one over kMaxFileBytes, one nested deeper than kMaxDepth or holding more
// than kMaxNodes values, a binary one with a reference cycle, and (for the
// dictionary form) one whose root is not a dictionary. Each such case writes
// one log line naming the file and why (a missing file writes none).
namespace PropertyListFile {

inline constexpr std::size_t kMaxFileBytes = 4 * 1024 * 1024;
inline constexpr std::size_t kMaxDepth = 64;
inline constexpr std::size_t kMaxNodes = 200000;

std::optional<PlistValue> propertyListWithContentsOfFile(std::string_view devicePath);
// NSDictionary initWithContentsOfFile: / dictionaryWithContentsOfFile:
std::optional<NSDictionary> dictionaryWithContentsOfFile(std::string_view devicePath);

// The same checks over bytes in memory; `sourceName` names them in log lines.
std::optional<PlistValue> propertyListFromBytes(std::string_view bytes, std::string_view sourceName);

// Writes the XML form. Atomically: a temporary file in the same folder,
// flushed to disk, renamed over the old one; otherwise in place. True when
// the whole file was written.
bool writeToFile(const PlistValue& value, std::string_view devicePath, bool atomically);
bool writeToFile(const NSDictionary& dictionary, std::string_view devicePath, bool atomically);

// The XML form in memory; none for a value nested deeper than kMaxDepth.
std::optional<std::string> xmlData(const PlistValue& value);

}  // namespace PropertyListFile
