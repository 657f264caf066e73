/*
 * Keeps one atomic counter per class name in a process-wide table. Constructing by name finds or
 * creates the counter under the mutex; copies and destruction then use the stored pointer and
 * touch just the atomic.
 */
#include <runtime/LiveObjectCount.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

struct CounterTable {
    std::mutex mutex;
    // Counters are never removed, so a member may keep a plain pointer.
    std::map<std::string, std::unique_ptr<std::atomic<std::size_t>>, std::less<>> counters;
};

CounterTable& table()
{
    // Not deleted, so instances with static lifetime can still decrement their counters during
    // exit.
    static CounterTable* shared = new CounterTable;
    return *shared;
}

std::atomic<std::size_t>* counterFor(std::string_view className)
{
    CounterTable& counters = table();
    std::lock_guard lock(counters.mutex);
    auto found = counters.counters.find(className);
    if (found == counters.counters.end())
        found = counters.counters.emplace(std::string(className), std::make_unique<std::atomic<std::size_t>>(0)).first;
    return found->second.get();
}

}  // namespace

LiveObjectCount::LiveObjectCount(std::string_view className) : counter_(counterFor(className))
{
    // Relaxed order is enough because the counter publishes no other data; the increment itself is
    // still atomic.
    counter_->fetch_add(1, std::memory_order_relaxed);
}

LiveObjectCount::LiveObjectCount(const LiveObjectCount& other) : counter_(other.counter_)
{
    counter_->fetch_add(1, std::memory_order_relaxed);
}

LiveObjectCount::~LiveObjectCount()
{
    counter_->fetch_sub(1, std::memory_order_relaxed);
}

std::size_t LiveObjectCount::count(std::string_view className)
{
    CounterTable& counters = table();
    std::lock_guard lock(counters.mutex);
    // Asking about an unknown name does not create a counter.
    auto found = counters.counters.find(className);
    return found == counters.counters.end() ? 0 : found->second->load(std::memory_order_relaxed);
}
