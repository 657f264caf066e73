#include "CalendarSourceWatcher.h"

#include <system_error>

#include <foundation/NSLog.h>

namespace fs = std::filesystem;

CalendarSourceWatcher::CalendarSourceWatcher(const std::vector<fs::path>& sources, std::function<void()> changed)
    : changed_(std::move(changed)), watch_([this](const FileWatcher::Changes& changes) { handle(changes); })
{
    for (const fs::path& path : sources) {
        std::error_code error;
        sources_.push_back({path, !fs::is_directory(path, error)});
    }
    rewatch();
}

void CalendarSourceWatcher::rewatch()
{
    for (const Source& source : sources_) {
        if (!source.isFile) {
            watchFolder(source.path);
        } else if (isThere(source.path.parent_path(), source.path)) {
            // Through its folder, so that a file replaced by a rename or
            // made again is still seen.
            watch_.watcher().watchFile(source.path);
        }
    }
}

bool CalendarSourceWatcher::isThere(const fs::path& folder, const fs::path& source)
{
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        if (missing_.insert(source).second)
            NSLog("dayvane-lockscreen: the calendars at %s are gone; the list goes on with the others",
                  source.string());
        return false;
    }
    if (missing_.erase(source))
        NSLog("dayvane-lockscreen: the calendars at %s are back", source.string());
    return true;
}

void CalendarSourceWatcher::watchFolder(const fs::path& source)
{
    std::error_code error;
    // Its name in its own folder too, so that a source folder made again or
    // renamed back is seen at once.
    if (fs::is_directory(source.parent_path(), error))
        watch_.watcher().watchFile(source);
    if (!isThere(source, source))
        return;
    watch_.watcher().watchFolder(source);
    for (fs::directory_iterator entry(source, error), end; !error && entry != end; entry.increment(error)) {
        if (entry->is_directory(error))
            watch_.watcher().watchFolder(entry->path());
    }
}

void CalendarSourceWatcher::handle(const FileWatcher::Changes& changes)
{
    if (changes.overflowed && !saidLost_) {
        saidLost_ = true;
        NSLog("dayvane-lockscreen: some calendar changes may have been missed; every refresh reads all calendars "
              "again");
    }
    // A calendar folder made, a source gone or back: the watches follow.
    rewatch();
    changed_();
}
