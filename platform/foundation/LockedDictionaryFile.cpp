#include <foundation/LockedDictionaryFile.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <foundation/AtomicFileWriter.h>
#include <foundation/DeviceRoot.h>
#include <foundation/PropertyListFile.h>

#include "private/FileReading.h"

namespace {

using Result = LockedDictionaryFile::Result;

// Closing the lock file lets the lock go.
class LockFile {
public:
    explicit LockFile(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {}
    ~LockFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    bool lockExclusively() const
    {
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR)
                return false;
        }
        return true;
    }

private:
    int fd_;
};

Result failed(std::string reason)
{
    return {Result::Outcome::Failed, std::move(reason)};
}

Result failedWithErrno(std::string_view what)
{
    return failed(std::string(what) + ": " + std::strerror(errno));
}

bool holdsExactly(const std::filesystem::path& file, std::string_view bytes)
{
    std::string present;
    return foundation_detail::readBoundedFile(file, bytes.size(), present).outcome ==
               foundation_detail::FileRead::Outcome::Read &&
           present == bytes;
}

}  // namespace

LockedDictionaryFile::Result LockedDictionaryFile::updateKeys(std::string_view devicePath, const NSDictionary& changes,
                                                              WhenMissing whenMissing)
{
    std::optional<std::filesystem::path> resolved = DeviceRoot::resolve(devicePath);
    if (!resolved)
        return failed("the path leaves the device root");
    std::filesystem::path file = *resolved;
    std::error_code error;
    if (std::filesystem::is_symlink(file, error)) {
        std::filesystem::path target = std::filesystem::canonical(file, error);
        if (!error)
            file = target;
    }

    // Removing the lock file would let a later writer lock a new file while
    // an earlier one still holds the old.
    LockFile lock(file.string() + ".lock");
    if (!lock.isOpen())
        return failedWithErrno("cannot open the lock file");
    if (!lock.lockExclusively())
        return failedWithErrno("cannot take the lock");
    AtomicFileWriter::removeAbandonedTemporaryFiles(file);

    // Read afresh under the lock, so that what others wrote since the
    // caller read the file is kept.
    struct stat old {};
    bool exists = ::stat(file.c_str(), &old) == 0;
    if (!exists && errno != ENOENT)
        return failedWithErrno("cannot look at the file");
    NSDictionary contents;
    if (exists) {
        std::optional<NSDictionary> current = PropertyListFile::dictionaryWithContentsOfFile(devicePath);
        if (!current)
            return failed("its present content does not read as a dictionary");  // replacing it would lose it
        contents = std::move(*current);
    } else if (whenMissing == WhenMissing::WriteNothing) {
        return {Result::Outcome::Missing, {}};
    }

    for (const auto& [key, value] : changes) {
        if (value.isNone())
            contents.erase(key);
        else
            contents[key] = value;
    }
    std::optional<std::string> bytes = PropertyListFile::xmlData(PlistValue(std::move(contents)));
    if (!bytes)
        return failed("the new content cannot be written as a property list");
    // The same bytes again would change nothing but cost a flush to disk.
    if (exists && holdsExactly(file, *bytes))
        return {Result::Outcome::Written, {}};
    AtomicFileWriter::Result written = AtomicFileWriter::write(
        file, *bytes, AtomicFileWriter::ExistingPermissions::Keep, std::filesystem::perms(0644));
    if (!written)
        return failed(written.reason);
    return {Result::Outcome::Written, {}};
}
