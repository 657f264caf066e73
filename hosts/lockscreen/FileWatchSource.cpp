/*
 * Hooks an active file watcher's descriptor into the main run loop, passes each non-empty batch of
 * changes to the handler, and unhooks it on destruction.
 */
#include "FileWatchSource.h"

#include <foundation/NSRunLoop.h>

FileWatchSource::FileWatchSource(Handler changed) : changed_(std::move(changed))
{
    if (!watcher_.isActive())
        return;
    source_ = NSRunLoop::mainRunLoop().addReadSource(watcher_.fileDescriptor(), [this] {
        FileWatcher::Changes changes = watcher_.takeChanges();
        if (!changes.empty())
            changed_(changes);
    });
}

FileWatchSource::~FileWatchSource()
{
    if (source_)
        NSRunLoop::mainRunLoop().removeReadSource(source_);
}
