#pragma once

#include <filesystem>
#include <set>
#include <vector>

// Says once when a calendar source (a file or a folder given to the lock
// screen) is gone, and once when it is back; the list goes on with the
// others meanwhile, as the event store reads what is there. Main thread only.
class CalendarSourceCheck {
public:
    explicit CalendarSourceCheck(std::vector<std::filesystem::path> sources) : sources_(std::move(sources)) {}

    // Looks at each source; cheap (one look each). Call it at each refresh.
    void check();

private:
    std::vector<std::filesystem::path> sources_;
    std::set<std::filesystem::path> missing_;
};
