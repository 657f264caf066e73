#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

// Tells which watched paths changed, from the kernel's file notifications
// (inotify), without polling. Two kinds of watch:
//
// - a folder's entries: an entry created, removed, renamed in or out,
//   written, truncated, or its attributes changed, gives the entry's path
//   (folder / name); the folder itself removed or renamed gives the folder's
//   path, and its watch is gone;
// - a single file, watched through its folder so that a file replaced by a
//   rename (as editors and atomic writers do) is seen: any of the above on
//   its name gives the file's path, as it was given.
//
// Paths are reported as they were given, not resolved. Sub-folders are not
// watched unless asked for one by one. A writer that keeps a file open is
// seen as it writes and again when it closes it. Main thread only (or one thread at a time).
class FileWatcher {
public:
    struct Changes {
        // Each changed path once, in the order first seen.
        std::vector<std::filesystem::path> paths;
        // Changes may have been lost since the last call: the kernel's queue
        // overflowed, or a watch could not be added. Check everything once.
        bool overflowed = false;

        bool empty() const { return paths.empty() && !overflowed; }
    };

    // Not active (and every watch refused) when the system refuses a
    // notification instance; that is logged once, and callers then fall
    // back to checking the files themselves.
    FileWatcher();
    ~FileWatcher();
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    bool isActive() const { return descriptor_ >= 0; }
    // Readable while changes wait to be taken; for poll() or a run loop's
    // read source. -1 when not active. Owned by the watcher.
    int fileDescriptor() const { return descriptor_; }

    // False (logged, and the next takeChanges() says overflowed) when the
    // watch cannot be added: no such folder, no permission, too many watches.
    // Watching the same folder or file again changes nothing.
    bool watchFolder(const std::filesystem::path& folder);
    bool watchFile(const std::filesystem::path& file);

    // What changed since the last call; never waits.
    Changes takeChanges();

private:
    struct Watch {
        std::filesystem::path folder;
        bool wholeFolder = false;
        std::map<std::string, std::filesystem::path> files;  // by name in the folder
    };

    int addWatch(const std::filesystem::path& folder);
    void note(const std::filesystem::path& path, Changes& changes, std::set<std::filesystem::path>& seen) const;
    void noteEverything(const Watch& watch, Changes& changes, std::set<std::filesystem::path>& seen) const;
    void forget(int watchDescriptor);

    int descriptor_ = -1;
    std::map<int, Watch> watches_;
    bool lostChanges_ = false;
};
