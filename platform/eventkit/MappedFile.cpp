/*
 * Maps a regular file read-only, so that its bytes can be read as memory without a copy. The
 * constructor either sets address and size or leaves a problem text; an empty file gives neither.
 * A reader can hand back the pages it has passed with releaseBefore, and the destructor unmaps
 * what a move has not taken away.
 */
#include <eventkit/private/MappedFile.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace eventkit_detail {

MappedFile::MappedFile(const std::filesystem::path& path, std::size_t limit)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer; the fstat below then
    // turns such a file down.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0) {
        problem_ = fmt::format("cannot be read ({})", std::strerror(errno));
        return;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        problem_ = "is not a regular file";
    } else if (static_cast<std::uint64_t>(status.st_size) > limit) {
        problem_ = fmt::format("is larger than {} MiB; passed over", limit / (1024 * 1024));
    } else if (status.st_size > 0) {
        void* address =
            ::mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ, MAP_PRIVATE, descriptor, 0);
        if (address == MAP_FAILED) {
            problem_ = fmt::format("cannot be read ({})", std::strerror(errno));
        } else {
            address_ = address;
            size_ = static_cast<std::size_t>(status.st_size);
            // Read once from start to end.
            ::madvise(address_, size_, MADV_SEQUENTIAL);
        }
    }
    ::close(descriptor);
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : address_(other.address_), size_(other.size_), problem_(std::move(other.problem_))
{
    // Left set, both destructors would unmap the same range.
    other.address_ = nullptr;
    other.size_ = 0;
}

void MappedFile::releaseBefore(std::size_t offset) const
{
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // Rounded down to whole pages, since the page that holds offset may still be read: 10000 with
    // pages of 4096 gives 8192.
    const std::size_t length = std::min(offset, size_) / page * page;
    if (address_ && length > 0)
        ::madvise(address_, length, MADV_DONTNEED);
}

MappedFile::~MappedFile()
{
    if (address_)
        ::munmap(address_, size_);
}

}  // namespace eventkit_detail
