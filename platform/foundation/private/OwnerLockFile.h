#pragma once

// Inside the foundation library only: the lock file of a file that several
// processes of one user change.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace foundation_detail {

// An exclusive flock on a lock file that is its owner's alone: made 0600,
// opened without following a link, and refused unless it is a regular file
// of the process's user (anyone who can open a lock file can hold it, and
// so stop every writer). Closing lets the lock go. Any thread.
class OwnerLockFile {
public:
    OwnerLockFile() = default;
    ~OwnerLockFile();
    OwnerLockFile(const OwnerLockFile&) = delete;
    OwnerLockFile& operator=(const OwnerLockFile&) = delete;

    // Opens the lock file at `path`, making it when missing. None, or why not.
    std::optional<std::string> open(const std::filesystem::path& path);

    // Takes the lock, waiting at most `wait` for another holder; gives up at
    // once when SIGINT or SIGTERM is pending (a host that takes them between
    // two pieces of work must not be kept from stopping). None, or why not:
    // with the holder's process number where the system tells it. While a
    // holder that outlasted one whole wait holds on, later locks of the same
    // file in this process fail at once.
    std::optional<std::string> lock(std::chrono::milliseconds wait) const;

private:
    std::optional<long> holder() const;

    std::string path_;
    int fd_ = -1;
};

}  // namespace foundation_detail
