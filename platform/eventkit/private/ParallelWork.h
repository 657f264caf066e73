#pragma once

#include <cstddef>
#include <functional>

namespace eventkit_detail {

// Runs work(i) for every i in [0, count) on up to `threads` threads (fewer
// where the machine has fewer), this one among them, and returns when all
// are done. `work` must touch nothing another item touches. A thread costs
// some tens of microseconds: ask for more than one only for work that long.
void forEachInParallel(std::size_t count, std::size_t threads, const std::function<void(std::size_t)>& work);

}  // namespace eventkit_detail
