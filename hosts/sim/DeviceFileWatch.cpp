/*
 * Tells a listener when calendar sources or the preferences file change. The constructor sets the
 * watches and puts the watcher's descriptor on the main run loop, which calls serve(); that sorts
 * the changed paths into one Change and calls the listener at most once. With an inactive watcher
 * nothing is registered.
 */
#include "DeviceFileWatch.h"

#include <algorithm>
#include <system_error>

namespace {

// Compares whole path components, so /a/bc is not within /a/b, while /a/b is within itself.
bool isWithin(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    auto [folderEnd, pathAt] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return folderEnd == folder.end();
}

}  // namespace

DeviceFileWatch::DeviceFileWatch(std::vector<std::filesystem::path> calendarSources,
                                 std::filesystem::path preferencesFile, Listener listener)
    : calendarSources_(std::move(calendarSources)), preferencesFile_(std::move(preferencesFile)),
      listener_(std::move(listener))
{
    if (!watcher_.isActive())
        return;
    watchSources();
    watcher_.watchFile(preferencesFile_);
    // The watches above may have noted failures; they are not changes.
    watcher_.takeChanges();
    source_ = NSRunLoop::mainRunLoop().addReadSource(watcher_.fileDescriptor(), [this] { serve(); });
}

DeviceFileWatch::~DeviceFileWatch()
{
    // The run loop's callback holds this object's address and must not outlive it.
    if (source_)
        NSRunLoop::mainRunLoop().removeReadSource(source_);
}

void DeviceFileWatch::watchSources()
{
    for (const std::filesystem::path& source : calendarSources_) {
        std::error_code error;
        // A source that does not exist is no directory either and is watched as a file.
        if (!std::filesystem::is_directory(source, error)) {
            watcher_.watchFile(source);
            continue;
        }
        watcher_.watchFolder(source);
        // A vdir calendar is a folder of its own; watching it again changes nothing.
        for (std::filesystem::directory_iterator entry(source, error), end; !error && entry != end;
             entry.increment(error)) {
            // A separate error code, so that one unreadable entry does not end the listing.
            std::error_code kindError;
            if (entry->is_directory(kindError))
                watcher_.watchFolder(entry->path());
        }
    }
}

bool DeviceFileWatch::isCalendarPath(const std::filesystem::path& path) const
{
    for (const std::filesystem::path& source : calendarSources_) {
        if (isWithin(path, source))
            return true;
    }
    return false;
}

void DeviceFileWatch::serve()
{
    FileWatcher::Changes changes = watcher_.takeChanges();
    if (changes.empty())
        return;
    Change change;
    // After an overflow the paths may be incomplete, so the listener is called even if none
    // matches.
    change.everything = changes.overflowed;
    for (const std::filesystem::path& path : changes.paths) {
        if (path == preferencesFile_) {
            change.preferences = true;
            // Replaces a calendar path noted earlier; a calendar path only fills an empty example.
            change.example = path;
        } else if (isCalendarPath(path)) {
            change.calendars = true;
            if (change.example.empty())
                change.example = path;
        }
    }
    if (change.calendars || change.everything)
        watchSources();  // a calendar folder may have come
    if (change.calendars || change.preferences || change.everything)
        listener_(change);
}
