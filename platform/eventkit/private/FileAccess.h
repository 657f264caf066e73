#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace eventkit_detail {

// What tells that a file changed: its identity, size and modification time.
struct FileSignature {
    enum class Kind { File, Folder, Other };
    Kind kind = Kind::Other;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified = 0;  // nanoseconds
    // When the file last changed in any way (ctime), nanoseconds. A store
    // follows size and modification time; what it keeps on disk, which
    // outlives it, is also held to this, which no one can set back.
    std::int64_t changed = 0;

    friend bool operator==(const FileSignature& a, const FileSignature& b)
    {
        return a.kind == b.kind && a.device == b.device && a.inode == b.inode && a.size == b.size &&
               a.modified == b.modified;
    }
    bool sameVersion(const FileSignature& other) const { return *this == other && changed == other.changed; }
};

// Follows links. None when the path does not exist or cannot be looked at.
std::optional<FileSignature> signatureOf(const std::filesystem::path& path);
bool isLink(const std::filesystem::path& path);

struct FileRead {
    std::string bytes;
    std::string problem;  // when the file could not be read: why
    // The file as it was once read: a change after it has a later `changed`
    // unless this one equals `readSince`, the coarse clock when reading began.
    FileSignature signature;
    std::int64_t readSince = 0;
    bool ok() const { return problem.empty(); }
    // Whether a change of the file after it was read is sure to show in its
    // signature (it did not change in the clock tick the reading began in).
    bool settled() const { return ok() && signature.changed < readSince; }
};

// Reads a regular file of at most `limit` bytes (refusing larger ones), or
// only its first `prefix` bytes when that is not 0. Never blocks on a pipe.
FileRead readFile(const std::filesystem::path& path, std::size_t limit, std::size_t prefix = 0);
// The same for `name` in the open folder `folder` (or AT_FDCWD): a folder
// of many files is walked to once, not once a file.
FileRead readFileIn(int folder, const char* name, std::size_t limit, std::size_t prefix = 0);

// A file as a folder's listing saw it, and the coarse clock when the listing
// began looking (0: unknown).
struct ListedFile {
    FileSignature signature;
    std::int64_t lookedSince = 0;
};
// The same as readFileIn for a file a listing saw regular, without looking
// at it again: when it still holds just the bytes listed, the read keeps the
// listing's look, which any change since outdates. Otherwise, or when the
// listing did not say, it is read as readFileIn reads it.
FileRead readListedFileIn(int folder, const char* name, std::size_t limit, const ListedFile& listed);

// The bytes [begin, end) of each range of a file, if the file is still the
// version `expected` names (else none: it changed since).
struct ByteRange {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
};
std::optional<std::vector<std::string>> readRanges(const std::filesystem::path& path, const FileSignature& expected,
                                                   const std::vector<ByteRange>& ranges);

struct FolderListing {
    struct Entry {
        std::string name;
        std::optional<FileSignature> signature;  // following links; none when it cannot be looked at
        bool isLink = false;
    };
    std::vector<Entry> entries;  // sorted by name, without hidden ones
    std::string problem;
    bool linksOnly = false;  // only links (and entries of unknown type) were looked at
    std::int64_t lookedSince = 0;  // the coarse clock before the entries were looked at
};
// Lists a folder and looks at each entry (relative to the open folder, so
// that a folder of many files costs one path lookup), or only at its links.
enum class EntryLooks { Each, LinksOnly };
FolderListing listFolder(const std::filesystem::path& path, EntryLooks looks = EntryLooks::Each);
// A listing of each entry made anew from `earlier` by looking again at the
// named entries only (added, changed or gone), as when a watch reported
// just those; the others keep their looks and `earlier`'s clock.
FolderListing relistedEntries(const std::filesystem::path& path, const FolderListing& earlier,
                              const std::set<std::string>& names);

}  // namespace eventkit_detail
