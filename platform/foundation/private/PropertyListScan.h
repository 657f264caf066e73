#pragma once

// Inside the foundation library only: checks of a property list's bytes made
// before libplist sees them. libplist 2.2 recurses without limit while it
// parses, copies, writes and frees a tree, so a hostile file (a list nested
// 100,000 deep, a binary list whose objects share and re-share one another,
// a reference cycle) must be refused from the bytes alone.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace PropertyListScan {

struct Limits {
    std::size_t maxDepth;  // nested arrays and dictionaries; the root one is 1
    std::size_t maxNodes;  // values and keys, every shared object counted each time it is used
    std::size_t maxValueBytes;  // texts and data together, counted the same way
};

// Why the bytes must not be parsed ("nested deeper than 64 levels"), or none
// when libplist may have them. Neither keeps a reference to the bytes.
std::optional<std::string> checkXml(std::string_view bytes, const Limits& limits);
std::optional<std::string> checkBinary(std::string_view bytes, const Limits& limits);

}  // namespace PropertyListScan
