#pragma once

#include <atomic>
#include <cstddef>
#include <string_view>

// Counts the live instances of a class, by class name, for hosts and tests
// that must show that nothing piles up ("exactly one live view after 100
// relocks"). A class opts in with a member:
//
//     LiveObjectCount liveCount_{"CalendarView"};
//
// A copy of the member counts as one more instance; assignment changes
// nothing. Thread-safe; the counters are process-wide (one per name).
class LiveObjectCount {
public:
    explicit LiveObjectCount(std::string_view className);
    LiveObjectCount(const LiveObjectCount& other);
    LiveObjectCount& operator=(const LiveObjectCount&) { return *this; }  // NOLINT(bugprone-unhandled-self-assignment)
    ~LiveObjectCount();

    // The instances of the named class alive now; 0 for a name never seen.
    static std::size_t count(std::string_view className);

private:
    std::atomic<std::size_t>* counter_;
};
