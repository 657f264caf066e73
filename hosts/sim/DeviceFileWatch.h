#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <foundation/FileWatcher.h>
#include <foundation/NSRunLoop.h>

// Watches the device's files that a person changes while the window is up:
// the calendar sources (files, and folders with their vdir sub-folders) and
// the preferences file, through the run loop's read source on a
// FileWatcher. Each batch of changes is told once, as what changed.
// Main thread only.
class DeviceFileWatch {
public:
    struct Change {
        bool calendars = false;
        bool preferences = false;
        // Changes may have been lost (the kernel's queue overflowed): check everything.
        bool everything = false;
        // One changed path, to show the person.
        std::filesystem::path example;
    };
    using Listener = std::function<void(const Change& change)>;

    DeviceFileWatch(std::vector<std::filesystem::path> calendarSources, std::filesystem::path preferencesFile,
                    Listener listener);
    ~DeviceFileWatch();
    DeviceFileWatch(const DeviceFileWatch&) = delete;
    DeviceFileWatch& operator=(const DeviceFileWatch&) = delete;

    // -1 when the system gives no file notifications (then nothing is told).
    int fileDescriptor() const { return watcher_.fileDescriptor(); }

private:
    void watchSources();
    void serve();
    bool isCalendarPath(const std::filesystem::path& path) const;

    std::vector<std::filesystem::path> calendarSources_;
    std::filesystem::path preferencesFile_;
    Listener listener_;
    FileWatcher watcher_;
    NSRunLoop::SourceID source_ = 0;
};
