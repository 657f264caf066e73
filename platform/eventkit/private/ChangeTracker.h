#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include <foundation/FileWatcher.h>

#include <eventkit/private/FileAccess.h>

namespace eventkit_detail {

// Keeps the listings of the store's folders for as long as the kernel
// reports nothing changed in them (FileWatcher), so that a refresh with
// nothing changed looks at no file. A listing it cannot vouch for (no watch,
// one with links to files in it, one that could not be read) is made anew
// every time, as everything is once after the kernel lost changes. A folder
// behind a link is watched where the link leads when listed; the link's own
// name is watched in the folder it stands in, so a link pointed elsewhere is
// heard too. Main thread only.
class ChangeTracker {
public:
    // Watches from the next pass on; until then every pass lists every
    // folder. A process that watched anything pays for it when it ends (the
    // kernel waits for a grace period to take the watches down, some
    // milliseconds), so a store that is only read once never starts.
    void startWatching();
    bool isWatching() const { return watcher_ != nullptr; }

    // Readable while changes wait to be taken; -1 when nothing is watched.
    int fileDescriptor() const { return watcher_ ? watcher_->fileDescriptor() : -1; }

    // Takes what the kernel reported since the last call (kept until the
    // pass that looks at it ends); true when anything was.
    bool takeChanges();

    // Whether a pass would find what the last one found: nothing reported
    // since it, and each listing it used kept.
    bool quiet() const { return passed_ && changedNames_.empty() && !lost_ && !unvouched_; }

    // The folder's listing, kept or made anew (and watched from before it is
    // made). `listed`: the folder as its parent's listing saw it, when known.
    // A listing that looks at links only is neither watched nor kept.
    std::shared_ptr<const FolderListing> listing(const std::filesystem::path& folder,
                                                 const FileSignature* listed = nullptr,
                                                 EntryLooks looks = EntryLooks::Each);
    // A calendar file named on its own.
    void watchFile(const std::filesystem::path& file);
    // A source's own name in the folder it stands in, or, while it is not
    // there, the first missing name on its way in the nearest folder that
    // is: a source that goes and comes back (a sync clearing it, a disk
    // mounted again), or a link pointed elsewhere, is heard.
    void watchSourcePath(const std::filesystem::path& path);
    // Whether the file was reported changed since the last pass: it may have
    // changed even when its size and times did not.
    bool reportedChanged(const std::filesystem::path& file) const;
    // The names in `folder` reported changed since the last pass; none when none were.
    const std::set<std::string>* changedNamesIn(const std::filesystem::path& folder) const;

    // Makes the next pass list every folder again (a source is no longer
    // the folder or file it was).
    void checkEverythingAgain();

    // Ends a pass over every source: what was reported has been looked at,
    // and the listings it did not use are dropped.
    void endPass();

private:
    struct Kept {
        std::shared_ptr<const FolderListing> listing;
        std::uint64_t device = 0, inode = 0;
        bool used = false;
        std::set<std::string> stale;  // entries reported changed since it was made
    };

    bool canWatch(const std::filesystem::path& folder, const FileSignature& signature);

    std::unique_ptr<FileWatcher> watcher_;
    bool watching_ = false;  // false once a watch was refused: no more are tried
    bool passed_ = false;
    bool lost_ = false;
    bool refusedSinceTaken_ = false;  // the watcher logged it already
    bool unvouched_ = false;  // in the last pass
    bool unvouchedInPass_ = false;
    std::map<std::filesystem::path, Kept> kept_;
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::filesystem::path> watchedFolders_;  // by identity
    std::map<std::filesystem::path, std::set<std::string>> changedNames_;  // by folder
};

}  // namespace eventkit_detail
