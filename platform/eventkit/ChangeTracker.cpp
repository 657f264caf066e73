#include <eventkit/private/ChangeTracker.h>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

#include <foundation/NSLog.h>

namespace eventkit_detail {

void ChangeTracker::startWatching()
{
    if (watcher_)
        return;
    watcher_ = std::make_unique<FileWatcher>();
    watching_ = watcher_->isActive();
    // What changed before the watches were added is not reported.
    lost_ = true;
}

bool ChangeTracker::takeChanges()
{
    if (!watcher_ || !watcher_->isActive())
        return false;
    FileWatcher::Changes changes = watcher_->takeChanges();
    if (changes.overflowed) {
        if (!refusedSinceTaken_)
            NSLogMessage("EKEventStore: changes to the calendars were lost; every calendar is checked again");
        lost_ = true;
    }
    refusedSinceTaken_ = false;
    for (const std::filesystem::path& path : changes.paths) {
        // The path is a folder's (removed, moved, its attributes) or an entry's.
        kept_.erase(path);
        for (auto watched = watchedFolders_.begin(); watched != watchedFolders_.end();)
            watched = watched->second == path ? watchedFolders_.erase(watched) : std::next(watched);
        // The folder's listing holds but for that entry, which is looked at again.
        const std::filesystem::path folder = path.parent_path();
        if (const auto kept = kept_.find(folder); kept != kept_.end())
            kept->second.stale.insert(path.filename().string());
        changedNames_[folder].insert(path.filename().string());
    }
    return !changes.empty();
}

bool ChangeTracker::canWatch(const std::filesystem::path& folder, const FileSignature& signature)
{
    // One folder watched by two paths is reported by the first only.
    if (!watching_ || signature.kind != FileSignature::Kind::Folder)
        return false;
    const auto identity = std::make_pair(signature.device, signature.inode);
    if (const auto found = watchedFolders_.find(identity); found != watchedFolders_.end())
        return found->second == folder;
    // One the watcher would refuse is read (or refused) as before, without a new log line.
    if (::access(folder.c_str(), R_OK | X_OK) != 0)
        return false;
    if (!watcher_->watchFolder(folder)) {
        watching_ = false;
        refusedSinceTaken_ = true;
        return false;
    }
    watchedFolders_.emplace(identity, folder);
    return true;
}

void ChangeTracker::checkEverythingAgain()
{
    lost_ = true;
}

std::shared_ptr<const FolderListing> ChangeTracker::listing(const std::filesystem::path& folder,
                                                            const FileSignature* listed, EntryLooks looks)
{
    if (looks != EntryLooks::Each) {
        unvouchedInPass_ = true;
        return std::make_shared<FolderListing>(listFolder(folder, looks));
    }
    if (!lost_) {
        if (const auto found = kept_.find(folder);
            found != kept_.end() &&
            (!listed || (listed->device == found->second.device && listed->inode == found->second.inode))) {
            Kept& kept = found->second;
            if (!kept.stale.empty()) {
                auto relisted = std::make_shared<FolderListing>(relistedEntries(folder, *kept.listing, kept.stale));
                kept.stale.clear();
                // A link among them is listed again at each pass, as in a full listing.
                if (std::any_of(relisted->entries.begin(), relisted->entries.end(),
                                [](const FolderListing::Entry& entry) { return entry.isLink; })) {
                    kept_.erase(found);
                    unvouchedInPass_ = true;
                    return relisted;
                }
                kept.listing = std::move(relisted);
            }
            kept.used = true;
            return kept.listing;
        }
    }
    const std::optional<FileSignature> signature = signatureOf(folder);
    const bool watched = signature && canWatch(folder, *signature);
    auto listing = std::make_shared<FolderListing>(listFolder(folder));
    // A watch follows a link to what it named when added; the link's own
    // name, watched in the folder it stands in, tells when it leads elsewhere.
    // A linked file's changes are heard nowhere: a folder holding one is
    // listed again at each pass.
    bool vouched = watched && listing->problem.empty();
    for (const FolderListing::Entry& entry : listing->entries)
        vouched =
            vouched && (!entry.isLink || (entry.signature && entry.signature->kind == FileSignature::Kind::Folder));
    if (vouched)
        kept_[folder] = Kept{listing, signature->device, signature->inode, true, {}};
    else
        unvouchedInPass_ = true;
    return listing;
}

void ChangeTracker::watchFile(const std::filesystem::path& file)
{
    if (!watching_ || !watcher_->watchFile(file)) {
        if (watching_)
            refusedSinceTaken_ = true;
        watching_ = false;
        unvouchedInPass_ = true;
    }
}

void ChangeTracker::watchSourcePath(const std::filesystem::path& path)
{
    if (!watching_)
        return;
    std::filesystem::path wanted = path;
    for (;;) {
        const std::filesystem::path folder = wanted.parent_path();
        if (folder.empty() || folder == wanted)
            return;
        struct stat status {};
        if (::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
            // One the watcher would refuse is looked at again at each refresh, without a line.
            if (::access(folder.c_str(), R_OK | X_OK) == 0)
                watcher_->watchFile(wanted);
            return;
        }
        wanted = folder;
    }
}

bool ChangeTracker::reportedChanged(const std::filesystem::path& file) const
{
    const std::set<std::string>* names = changedNamesIn(file.parent_path());
    return names && names->count(file.filename().string());
}

const std::set<std::string>* ChangeTracker::changedNamesIn(const std::filesystem::path& folder) const
{
    const auto found = changedNames_.find(folder);
    return found == changedNames_.end() ? nullptr : &found->second;
}

void ChangeTracker::endPass()
{
    for (auto entry = kept_.begin(); entry != kept_.end();) {
        if (!entry->second.used) {
            entry = kept_.erase(entry);
            continue;
        }
        entry->second.used = false;
        ++entry;
    }
    changedNames_.clear();
    passed_ = true;
    lost_ = false;
    unvouched_ = unvouchedInPass_;
    unvouchedInPass_ = false;
}

}  // namespace eventkit_detail
