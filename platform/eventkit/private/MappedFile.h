#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace eventkit_detail {

// A regular file of at most a given size mapped for reading, so that a large
// file the store only looks through costs no copy on the heap. Only for
// files this system replaces whole (by a rename), never ones cut in place:
// the mapped bytes then stay those of the version opened. Move-only.
class MappedFile {
public:
    // Never fails: a file that cannot be mapped has a problem and no bytes.
    MappedFile(const std::filesystem::path& path, std::size_t limit);
    ~MappedFile();
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&&) = delete;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool ok() const { return problem_.empty(); }
    // Why it cannot be read, as in FileRead ("cannot be read (...)").
    const std::string& problem() const { return problem_; }
    std::string_view bytes() const { return {static_cast<const char*>(address_), size_}; }
    // Lets the pages before `offset` go from memory (they are read again
    // from the file when touched), so that a pass through a large file
    // holds little of it at a time.
    void releaseBefore(std::size_t offset) const;

private:
    void* address_ = nullptr;
    std::size_t size_ = 0;
    std::string problem_;
};

}  // namespace eventkit_detail
