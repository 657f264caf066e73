/*
 * Merges a set of key changes into a property-list file as one locked read, change and replace.
 * updateKeys is the way in; it runs update, which does the work and returns early at the first
 * problem, and then passes any failure to the one process-wide observer. Within update the order
 * matters: the lock is taken before the file is examined and is held in a local object until the
 * new content is in place.
 */
#include <foundation/LockedDictionaryFile.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <foundation/AtomicFileWriter.h>
#include <foundation/DeviceRoot.h>
#include <foundation/PropertyListFile.h>

#include "private/FileReading.h"
#include "private/OwnerLockFile.h"

namespace {

using Result = LockedDictionaryFile::Result;

Result failed(std::string reason)
{
    return {Result::Outcome::Failed, std::move(reason)};
}

Result failedWithErrno(std::string_view what)
{
    // Reads errno here, so call it straight after the call that failed.
    return failed(std::string(what) + ": " + std::strerror(errno));
}

// Any outcome but a complete read counts as different, which at worst costs one more write.
bool holdsExactly(const std::filesystem::path& file, std::string_view bytes)
{
    std::string present;
    return foundation_detail::readBoundedFile(file, bytes.size(), present).outcome ==
               foundation_detail::FileRead::Outcome::Read &&
           present == bytes;
}

std::mutex observerMutex;
LockedDictionaryFile::FailureObserver failureObserver;  // guarded by observerMutex

Result update(std::string_view devicePath, const NSDictionary& changes, LockedDictionaryFile::WhenMissing whenMissing,
              std::chrono::milliseconds lockWait);

}  // namespace

LockedDictionaryFile::FailureObserver LockedDictionaryFile::setFailureObserver(FailureObserver observer)
{
    std::lock_guard lock(observerMutex);
    return std::exchange(failureObserver, std::move(observer));
}

LockedDictionaryFile::Result LockedDictionaryFile::updateKeys(std::string_view devicePath, const NSDictionary& changes,
                                                              WhenMissing whenMissing,
                                                              std::chrono::milliseconds lockWait)
{
    Result result = update(devicePath, changes, whenMissing, lockWait);
    if (result.outcome == Result::Outcome::Failed) {
        FailureObserver observer;
        {
            std::lock_guard lock(observerMutex);
            // Copied so that it runs without the mutex: an observer may itself call
            // setFailureObserver or updateKeys, which would otherwise deadlock. One that has just
            // been replaced can therefore still be called once.
            observer = failureObserver;
        }
        if (observer) {
            observer(devicePath, result.reason);
            result.observed = true;
        }
    }
    return result;
}

namespace {

Result update(std::string_view devicePath, const NSDictionary& changes, LockedDictionaryFile::WhenMissing whenMissing,
              std::chrono::milliseconds lockWait)
{
    std::optional<std::filesystem::path> resolved = DeviceRoot::resolve(devicePath);
    if (!resolved)
        return failed("the path leaves the device root");
    std::filesystem::path file = *resolved;
    std::error_code error;
    // Following the link first puts the lock file beside the target, so writers that come by the
    // link and by the real path meet at the same lock.
    if (std::filesystem::is_symlink(file, error)) {
        std::filesystem::path target = std::filesystem::canonical(file, error);
        if (!error)
            file = target;
    }

    // Removing the lock file would let a later writer lock a new file while
    // an earlier one still holds the old.
    foundation_detail::OwnerLockFile lock;
    if (std::optional<std::string> problem = lock.open(file.string() + ".lock"))
        return failed(std::move(*problem));
    if (std::optional<std::string> problem = lock.lock(lockWait))
        return failed(std::move(*problem));
    // Only under the lock, where no other writer that keeps to it can be in the middle of using
    // its temporary file.
    AtomicFileWriter::removeAbandonedTemporaryFiles(file);

    // Read afresh under the lock, so that what others wrote since the
    // caller read the file is kept.
    struct stat old {};
    bool exists = ::stat(file.c_str(), &old) == 0;
    // Only ENOENT means missing. With any other error, such as a denied search permission, a file
    // may well be there, and going on would treat it as empty.
    if (!exists && errno != ENOENT)
        return failedWithErrno("cannot look at the file");
    NSDictionary contents;
    if (exists) {
        std::optional<NSDictionary> current = PropertyListFile::dictionaryWithContentsOfFile(devicePath);
        if (!current)
            return failed("its present content does not read as a dictionary");  // replacing it would lose it
        contents = std::move(*current);
    } else if (whenMissing == LockedDictionaryFile::WhenMissing::WriteNothing) {
        return {Result::Outcome::Missing, {}};
    }

    // With {a: 1, b: 2} in the file, the changes {b: none, c: 3} leave {a: 1, c: 3}. Removing a
    // key that is not there does nothing, and a new file starts from an empty dictionary.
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
    // The 0644 is for a file that did not exist; an existing one keeps its own permissions.
    AtomicFileWriter::Result written = AtomicFileWriter::write(
        file, *bytes, AtomicFileWriter::ExistingPermissions::Keep, std::filesystem::perms(0644));
    if (!written)
        return failed(written.reason);
    return {Result::Outcome::Written, {}};
}

}  // namespace
