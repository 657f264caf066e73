#include "shared/PreferencesFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <foundation/AtomicFileWriter.h>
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
        logFailedWrite(devicePath_, "the new content cannot be written as a property list");
        return false;
    }
    AtomicFileWriter::Result written = AtomicFileWriter::write(
        file, *bytes, AtomicFileWriter::ExistingPermissions::Keep, std::filesystem::perms(0644));
    if (!written) {
        logFailedWrite(devicePath_, written.reason);
        return false;
    }
    return true;
}

}  // namespace dayvane
