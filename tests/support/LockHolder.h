#pragma once

#include <filesystem>

#include <sys/types.h>

// Another process that holds an exclusive flock on a file (made 0600 when
// missing) until the guard goes, as a rival writer or a hostile user would.
class LockHolder {
public:
    explicit LockHolder(const std::filesystem::path& lockFile);
    ~LockHolder();
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    // Whether the other process took the lock; its pid.
    bool holds() const { return holds_; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    bool holds_ = false;
};
