#pragma once

#include <cstdint>
#include <functional>

#include <foundation/FileWatcher.h>

// A FileWatcher served by the main run loop: `changed` runs there, with
// what changed, whenever the kernel has news. Main thread only.
class FileWatchSource {
public:
    using Handler = std::function<void(const FileWatcher::Changes& changes)>;

    explicit FileWatchSource(Handler changed);
    ~FileWatchSource();
    FileWatchSource(const FileWatchSource&) = delete;
    FileWatchSource& operator=(const FileWatchSource&) = delete;

    FileWatcher& watcher() { return watcher_; }

private:
    FileWatcher watcher_;
    Handler changed_;
    std::uint64_t source_ = 0;
};
