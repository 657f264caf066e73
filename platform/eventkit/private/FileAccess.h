#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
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

    friend bool operator==(const FileSignature&, const FileSignature&) = default;
};

// Follows links. None when the path does not exist or cannot be looked at.
std::optional<FileSignature> signatureOf(const std::filesystem::path& path);
bool isLink(const std::filesystem::path& path);

struct FileRead {
    std::string bytes;
    std::string problem;  // when the file could not be read: why
    bool ok() const { return problem.empty(); }
};

// Reads a regular file of at most `limit` bytes (refusing larger ones), or
// only its first `prefix` bytes when that is not 0. Never blocks on a pipe.
FileRead readFile(const std::filesystem::path& path, std::size_t limit, std::size_t prefix = 0);

struct FolderListing {
    struct Entry {
        std::string name;
        std::optional<FileSignature> signature;  // following links; none when it cannot be looked at
        bool isLink = false;
    };
    std::vector<Entry> entries;  // sorted by name, without hidden ones
    std::string problem;
};
// Lists a folder and looks at each entry (relative to the open folder, so
// that a folder of many files costs one path lookup).
FolderListing listFolder(const std::filesystem::path& path);

}  // namespace eventkit_detail
