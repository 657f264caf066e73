#pragma once

#include <limits>

// What a search gives when it finds nothing: the platform's not-found value,
// the largest signed 32-bit number as its devices have it. No index reaches it.
inline constexpr int NSNotFound = std::numeric_limits<int>::max();
