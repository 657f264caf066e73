#pragma once

// Inside the foundation library only: the end of every file write.

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

namespace foundation_detail {

// Writes every byte to `fd`, flushes the file to disk unless told not to,
// and closes it (also when something failed). None, or why not.
inline std::optional<std::string> writeFlushAndClose(int fd, std::string_view bytes, bool flush = true)
{
    const auto failed = [](const char* what) { return std::string(what) + ": " + std::strerror(errno); };
    std::optional<std::string> problem;
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            problem = failed("writing failed");
            break;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    if (!problem && flush && ::fsync(fd) != 0)
        problem = failed("flushing failed");
    // Closing can report a write that failed late (on some file systems).
    if (::close(fd) != 0 && !problem)
        problem = failed("closing failed");
    return problem;
}

}  // namespace foundation_detail
