#pragma once

// Inside the foundation library only: reads a whole small file of outside
// input, refusing anything over a limit before reading it.

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace foundation_detail {

struct FileRead {
    enum class Outcome { Read, Missing, Refused } outcome;
    std::string problem;  // for Refused: why, for a log line
};

inline FileRead readBoundedFile(const std::filesystem::path& path, std::size_t limit, std::string& bytes)
{
    const auto refused = [](std::string why) { return FileRead{FileRead::Outcome::Refused, std::move(why)}; };
    // Non-blocking, so that a named pipe cannot stall the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return {FileRead::Outcome::Missing, {}};
        return refused(std::string("unreadable: ") + std::strerror(errno));
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return refused("not a regular file");
    }
    const std::string tooLarge = "larger than " + std::to_string(limit) + " bytes";
    if (static_cast<std::uintmax_t>(status.st_size) > limit) {
        ::close(fd);
        return refused(tooLarge);
    }
    // The file may grow while it is read; one byte past the limit tells.
    bytes.assign(static_cast<std::size_t>(status.st_size) + 1, '\0');
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (bytes.size() > limit)
                break;
            bytes.resize(std::min(bytes.size() * 2, limit + 1));
        }
        const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            return refused(std::string("unreadable: ") + std::strerror(error));
        }
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    ::close(fd);
    if (filled > limit)
        return refused(tooLarge);
    bytes.resize(filled);
    return {FileRead::Outcome::Read, {}};
}

}  // namespace foundation_detail
