#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Writes a file whole or not at all, at a real path (a device path goes
// through DeviceRoot::resolve first). The bytes go to a temporary file of a
// name of its own in the same folder, which is flushed to disk and renamed
// over the target; the folder is flushed too, so that the rename lasts. A
// reader sees the old file or the new one, never a part. What stands at
// the path and is not a regular file is never replaced: a character device
// or a named pipe, also behind a link (/dev/stdout), takes the bytes in
// place; anything else (a folder, a socket, a link to a file or to nothing)
// is refused. On any failure the target stays as it was and no temporary
// file is left. Before writing, the temporary files that killed writers of
// the path left are removed. The folder must exist. Any thread; of two
// writers of one path, the one that renames last wins, whole.
class AtomicFileWriter {
public:
    struct Result {
        bool written = false;
        std::string reason;  // why not, for a log line; empty when written

        explicit operator bool() const { return written; }
    };

    enum class ExistingPermissions {
        Keep,  // a file that replaces another takes the other's permission bits
        Replace,  // the new file always takes `permissions`
    };

    enum class Durability {
        Lasting,  // flushed to disk before it replaces the old file, so that it outlives a crash
        // Not flushed: readers still see the old file or the new one whole,
        // but a crash soon after may leave it empty or cut. For caches whose
        // readers check what they read.
        Cache,
    };

    // `permissions` are those of a file that did not exist, less the
    // process's umask, as open() gives them.
    static Result write(const std::filesystem::path& path, std::string_view bytes,
                        ExistingPermissions existing = ExistingPermissions::Keep,
                        std::filesystem::perms permissions = static_cast<std::filesystem::perms>(0666),
                        Durability durability = Durability::Lasting);

    // Removes the temporary files that writers of `path` left behind when
    // they were killed half way: those whose writer process no longer runs.
    // A running writer's file is left alone (so is one whose process number
    // has been taken again since). Gives how many were removed.
    static int removeAbandonedTemporaryFiles(const std::filesystem::path& path);
};
