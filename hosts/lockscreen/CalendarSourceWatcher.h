#pragma once

#include <filesystem>
#include <functional>
#include <set>
#include <vector>

#include "FileWatchSource.h"

// Tells when the calendars of the lock screen's sources changed: a calendar
// file written, replaced by a rename or removed, a calendar folder (vdir)
// added, synced or removed, a source folder gone. Watches each source that
// is a file, and each source folder with the calendar folders in it (what
// the event store reads), through the kernel's notifications. What cannot
// be watched is still read at each refresh of the list, which checks every
// source; rewatch() then tries again. Main thread only.
class CalendarSourceWatcher {
public:
    // `sources`: real paths, each a calendar file or a folder of calendars.
    // `changed` runs on the main run loop after each batch of changes.
    CalendarSourceWatcher(const std::vector<std::filesystem::path>& sources, std::function<void()> changed);

    // Watches what appeared since the last look (a source folder back, a
    // calendar folder made while its watch was lost). Cheap; call it at
    // each refresh.
    void rewatch();

private:
    void handle(const FileWatcher::Changes& changes);
    void watchFolder(const std::filesystem::path& source);
    // Whether `folder` (the source itself, or a file source's folder) is
    // there; a change either way is said once.
    bool isThere(const std::filesystem::path& folder, const std::filesystem::path& source);

    struct Source {
        std::filesystem::path path;
        bool isFile = false;
    };
    std::vector<Source> sources_;
    std::function<void()> changed_;
    FileWatchSource watch_;
    // Source folders found gone, each said once until it is back.
    std::set<std::filesystem::path> missing_;
    bool saidLost_ = false;
};
