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
// than kMaxNodes values or kMaxValueBytes of texts and data, a binary one
// with a reference cycle, and (for the dictionary form) one whose root is not
// a dictionary. Each such case writes one log line naming the file and why
// (a missing file writes none). These checks run on the bytes before libplist
// sees them. In a binary file a shared object counts each time it is used.
//
// Integers from 2^63 to 2^64 - 1 are read as reals. Dates are kept to the
// microsecond; the XML form keeps whole seconds. An archiver's object
// number (binary only) is read as the dictionary {"CF$UID": number}, as the
// XML form writes it. Any thread.
namespace PropertyListFile {

inline constexpr std::size_t kMaxFileBytes = 4 * 1024 * 1024;
inline constexpr std::size_t kMaxDepth = 64;
inline constexpr std::size_t kMaxNodes = 200000;
inline constexpr std::size_t kMaxValueBytes = kMaxFileBytes;

std::optional<PlistValue> propertyListWithContentsOfFile(std::string_view devicePath);
// NSDictionary initWithContentsOfFile: / dictionaryWithContentsOfFile:
std::optional<NSDictionary> dictionaryWithContentsOfFile(std::string_view devicePath);

// The same checks over bytes in memory; `sourceName` names them in log lines.
std::optional<PlistValue> propertyListFromBytes(std::string_view bytes, std::string_view sourceName);

// Writes the XML form. Atomically: through AtomicFileWriter, keeping the
// old file's permissions; otherwise in place, flushed to disk. True when the whole file was written; a failure writes
// one log line. Nothing is written for a value that reading would refuse or
// that the file cannot hold: none inside a container, a text with a NUL or
// that is not UTF-8, a date before 1933 or after 2069 (libplist's 32-bit
// seconds), nesting deeper than kMaxDepth, more than kMaxNodes values, an
// XML form over kMaxFileBytes. The folder must exist.
bool writeToFile(const PlistValue& value, std::string_view devicePath, bool atomically);
bool writeToFile(const NSDictionary& dictionary, std::string_view devicePath, bool atomically);

// The XML form in memory; none for a value that writeToFile refuses.
std::optional<std::string> xmlData(const PlistValue& value);

}  // namespace PropertyListFile
