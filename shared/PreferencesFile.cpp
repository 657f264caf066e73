#include "shared/PreferencesFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <foundation/DeviceRoot.h>
#include <foundation/NSLog.h>
#include <foundation/PropertyListFile.h>

namespace dayvane {
namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    explicit operator bool() const { return fd_ >= 0; }
    int get() const { return fd_; }
    // Closing can report a write that failed late (on some file systems).
    int close()
    {
        if (fd_ < 0)
            return 0;
        int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

std::string reasonFromErrno(std::string_view what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

void logFailedWrite(const std::string& devicePath, std::string_view reason)
{
    NSLog("Dayvane: Couldn't write %s (%s); the file is left as it was", devicePath, reason);
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool lockExclusively(int fd)
{
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

}  // namespace

std::optional<NSDictionary> PreferencesFile::read() const
{
    return PropertyListFile::dictionaryWithContentsOfFile(devicePath_);
}

bool PreferencesFile::updateKeys(const NSDictionary& changes, WhenMissing whenMissing) const
{
    std::optional<std::filesystem::path> resolved = DeviceRoot::resolve(devicePath_);
    if (!resolved) {
        logFailedWrite(devicePath_, "the path leaves the device root");
        return false;
    }
    std::filesystem::path file = *resolved;
    // A linked preferences file stays a link: its target is replaced.
    std::error_code error;
    if (std::filesystem::is_symlink(file, error)) {
        std::filesystem::path target = std::filesystem::canonical(file, error);
        if (!error)
            file = target;
    }
    std::filesystem::path folder = file.parent_path();

    // The lock file is never removed: removing it would let a later writer
    // lock a new file while an earlier one still holds the old.
    std::string lockPath = file.string() + ".lock";
    FileDescriptor lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    if (!lock) {
        logFailedWrite(devicePath_, reasonFromErrno("cannot open the lock file"));
        return false;
    }
    if (!lockExclusively(lock.get())) {
        logFailedWrite(devicePath_, reasonFromErrno("cannot take the lock"));
        return false;
    }

    // Read afresh under the lock, so that what the other side wrote since
    // the caller read the file is kept.
    struct stat old {};
    bool exists = ::stat(file.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) {
        logFailedWrite(devicePath_, reasonFromErrno("cannot look at the file"));
        return false;
    }
    NSDictionary contents;
    if (exists) {
        std::optional<NSDictionary> current = read();
        if (!current) {
            // Replacing a file we cannot read would lose every key in it.
            logFailedWrite(devicePath_, "its present content does not read as a dictionary");
            return false;
        }
        contents = std::move(*current);
    } else if (whenMissing == WhenMissing::WriteNothing) {
        return false;
    }

    for (const auto& [key, value] : changes) {
        if (value.isNone())
            contents.erase(key);
        else
            contents[key] = value;
    }
    std::optional<std::string> bytes = PropertyListFile::xmlData(PlistValue(std::move(contents)));
    if (!bytes) {
        logFailedWrite(devicePath_, "the new content is nested too deeply");
        return false;
    }

    std::string temporaryPath = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
    FileDescriptor temporary(::mkostemp(temporaryPath.data(), O_CLOEXEC));
    if (!temporary) {
        logFailedWrite(devicePath_, reasonFromErrno("cannot make a temporary file"));
        return false;
    }
    auto failAndDiscard = [&](std::string_view what) {
        std::string reason = reasonFromErrno(what);
        temporary.close();
        ::unlink(temporaryPath.c_str());
        logFailedWrite(devicePath_, reason);
        return false;
    };
    mode_t mode = exists ? (old.st_mode & 07777) : 0644;
    if (!writeAll(temporary.get(), *bytes))
        return failAndDiscard("cannot write the temporary file");
    if (::fchmod(temporary.get(), mode) != 0)
        return failAndDiscard("cannot set the temporary file's mode");
    if (::fsync(temporary.get()) != 0)
        return failAndDiscard("cannot flush the temporary file");
    if (temporary.close() != 0)
        return failAndDiscard("cannot close the temporary file");
    if (::rename(temporaryPath.c_str(), file.c_str()) != 0)
        return failAndDiscard("cannot put the new file in place");

    // The rename reaches the disk with the folder's own entry.
    FileDescriptor folderDescriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderDescriptor)
        ::fsync(folderDescriptor.get());
    return true;
}

}  // namespace dayvane
