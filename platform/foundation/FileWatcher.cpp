/*
 * Turns inotify events into a list of changed paths, each in the spelling its caller used. Adding
 * a watch goes through addWatch, which keeps one entry per kernel watch; a folder watch and any
 * number of file watches can share that entry. takeChanges drains the descriptor, looks up each
 * event's entry and collects the matching paths once. A watch that could not be added sets
 * lostChanges_, which the next takeChanges hands over and clears. An entry dropped because its
 * folder went away is not added again here; the caller has to ask for it anew.
 */
#include <foundation/FileWatcher.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

#include <foundation/NSLog.h>

namespace fs = std::filesystem;

namespace {

// Everything that changes what a folder lists or what a file holds once its
// writer is done; the folder's own end, so that its path is reported. A
// truncate(2) closes nothing and only modifies.
constexpr std::uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE |
                                        IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

fs::path folderOf(const fs::path& file)
{
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

}  // namespace

FileWatcher::FileWatcher()
{
    // Non-blocking, because takeChanges reads until nothing is left and would otherwise hang on
    // the last read.
    descriptor_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (descriptor_ < 0)
        NSLog("FileWatcher: file changes cannot be watched: %s", std::strerror(errno));
}

FileWatcher::~FileWatcher()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

bool FileWatcher::watchFolder(const fs::path& folder)
{
    const int watch = addWatch(folder);
    if (watch < 0)
        return false;
    watches_[watch].wholeFolder = true;
    return true;
}

bool FileWatcher::watchFile(const fs::path& file)
{
    const std::string name = file.filename().string();
    // Events carry plain entry names, so these could never match one. A path ending in a slash,
    // such as "conf/", has an empty filename.
    if (name.empty() || name == "." || name == "..") {
        NSLog("FileWatcher: cannot watch %s: not a file's path", file.string());
        lostChanges_ = true;
        return false;
    }
    const int watch = addWatch(folderOf(file));
    if (watch < 0)
        return false;
    // A second path to the same file keeps the first spelling, and only that one is reported.
    watches_[watch].files.try_emplace(name, file);
    return true;
}

int FileWatcher::addWatch(const fs::path& folder)
{
    if (descriptor_ < 0) {
        lostChanges_ = true;
        return -1;
    }
    const int watch = inotify_add_watch(descriptor_, folder.c_str(), kFolderEvents);
    if (watch < 0) {
        NSLog("FileWatcher: cannot watch %s: %s", folder.string(), std::strerror(errno));
        lostChanges_ = true;
        return -1;
    }
    // The same folder (also by another path) gives the same watch; it keeps
    // the path it was first given.
    Watch& entry = watches_[watch];
    if (entry.folder.empty())
        entry.folder = folder;
    return watch;
}

FileWatcher::Changes FileWatcher::takeChanges()
{
    Changes changes;
    // Handed over before the descriptor is checked, so that an inactive watcher still reports its
    // refused watches.
    changes.overflowed = lostChanges_;
    lostChanges_ = false;
    if (descriptor_ < 0)
        return changes;

    std::set<fs::path> seen;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t length = ::read(descriptor_, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            break;  // EAGAIN: nothing more waits
        for (ssize_t offset = 0; offset + static_cast<ssize_t>(sizeof(inotify_event)) <= length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            // Moved on before any continue below, or a skipped event would be read for ever.
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            // Tested before the lookup, since an overflow event belongs to no watch and would be
            // dropped there.
            if (event->mask & IN_Q_OVERFLOW) {
                changes.overflowed = true;
                continue;
            }
            auto found = watches_.find(event->wd);
            // Events can still be queued for an entry already forgotten, such as the IN_IGNORED
            // that follows a removed watch.
            if (found == watches_.end())
                continue;
            const Watch& watch = found->second;
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                // Must come before forget, which destroys the entry that `watch` refers to.
                noteEverything(watch, changes, seen);
                // A moved folder's watch would follow it to a path nobody asked for.
                if (event->mask & IN_MOVE_SELF)
                    inotify_rm_watch(descriptor_, event->wd);
                forget(event->wd);
                continue;
            }
            // Without a name the event is about the folder itself, such as its attributes
            // changing.
            if (event->len == 0)
                continue;
            // The kernel pads names with zero bytes: "a.txt" may come with len 16, and only 5
            // characters count.
            const std::string name(event->name, strnlen(event->name, event->len));
            if (watch.wholeFolder)
                note(watch.folder / name, changes, seen);
            if (auto file = watch.files.find(name); file != watch.files.end())
                note(file->second, changes, seen);
        }
    }
    return changes;
}

void FileWatcher::note(const fs::path& path, Changes& changes, std::set<fs::path>& seen) const
{
    if (seen.insert(path).second)
        changes.paths.push_back(path);
}

void FileWatcher::noteEverything(const Watch& watch, Changes& changes, std::set<fs::path>& seen) const
{
    if (watch.wholeFolder)
        note(watch.folder, changes, seen);
    for (const auto& [name, path] : watch.files)
        note(path, changes, seen);
}

void FileWatcher::forget(int watchDescriptor)
{
    watches_.erase(watchDescriptor);
}
