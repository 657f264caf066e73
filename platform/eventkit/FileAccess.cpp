/*
 * Reads files and lists folders through POSIX calls, handing back bytes or names together with
 * signatures by which a later change can be told. The signatures in a listing from listFolder let
 * readListedFileIn read a file without another look, and relistedEntries brings such a listing up
 * to date for the names given. Reads and listings also carry a clock time taken before the first
 * look, so a file stamped at or after it may have changed since. A signature kept from earlier is
 * what readRanges checks before and after it reads parts of a file.
 */
#include <eventkit/private/FileAccess.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <eventkit/private/ParallelWork.h>

namespace eventkit_detail {

namespace {

FileSignature signatureFromStat(const struct stat& status)
{
    FileSignature signature;
    signature.kind = S_ISREG(status.st_mode)   ? FileSignature::Kind::File
                     : S_ISDIR(status.st_mode) ? FileSignature::Kind::Folder
                                               : FileSignature::Kind::Other;
    signature.device = static_cast<std::uint64_t>(status.st_dev);
    signature.inode = static_cast<std::uint64_t>(status.st_ino);
    signature.size = static_cast<std::int64_t>(status.st_size);
    // Seconds and nanoseconds become one number of nanoseconds, so 2 s and 5 ns give 2'000'000'005
    // and two stamps compare as plain integers.
    signature.modified = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
    signature.changed = static_cast<std::int64_t>(status.st_ctim.tv_sec) * 1'000'000'000 + status.st_ctim.tv_nsec;
    return signature;
}

// The clock the kernel stamps files with: a file changed from now on gets a
// time no earlier than this.
std::int64_t coarseNow()
{
    // The fine clock can run ahead of the kernel's stamps, and then a change made just after this
    // moment could carry an earlier time than the one returned.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Entries one thread looks at in a millisecond or so.
constexpr std::size_t kEntriesPerListingThread = 1024;

// Reads `length` bytes at `offset`, fewer only at the end of the file.
bool readAt(int descriptor, char* into, std::size_t length, std::size_t offset, std::size_t& done)
{
    // Reset first and kept up to date, so that the caller knows how much of the buffer is filled
    // even after a failure.
    done = 0;
    while (done < length) {
        const ssize_t count = ::pread(descriptor, into + done, length - done, static_cast<off_t>(offset + done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return false;
        // The end of the file is no failure: the result is true with done below length, so a
        // caller that needs every byte must compare the two.
        if (count == 0)
            break;
        done += static_cast<std::size_t>(count);
    }
    return true;
}

}  // namespace

// Follows links, so the signature is that of the target; a link that leads nowhere gives nullopt,
// just as a missing file does.
std::optional<FileSignature> signatureOf(const std::filesystem::path& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return signatureFromStat(status);
}

bool isLink(const std::filesystem::path& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

FileRead readFile(const std::filesystem::path& path, std::size_t limit, std::size_t prefix)
{
    return readFileIn(AT_FDCWD, path.c_str(), limit, prefix);
}

FileRead readFileIn(int folder, const char* name, std::size_t limit, std::size_t prefix)
{
    FileRead result;
    // Taken before the file is opened: a change made from here on gets a time no earlier than this
    // one.
    result.readSince = coarseNow();
    // O_NONBLOCK keeps the open from waiting for a writer when the name is a FIFO, and O_NOCTTY
    // keeps a terminal from becoming the controlling one. Both are then turned away by the check
    // for a regular file.
    const int descriptor = ::openat(folder, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0) {
        result.problem = fmt::format("cannot be read ({})", std::strerror(errno));
        return result;
    }
    struct stat status {};
    // Asks the open descriptor, not the name, so the answer holds for the very file that is read
    // even if the name is replaced meanwhile.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        result.problem = "is not a regular file";
        return result;
    }
    // The limit holds for whole reads, where prefix is 0, and a file of exactly that size still
    // passes. A read of a prefix is bounded by the prefix instead.
    if (prefix == 0 && static_cast<std::uint64_t>(status.st_size) > limit) {
        ::close(descriptor);
        result.problem = limit >= 1024 * 1024 ? fmt::format("is larger than {} MiB; passed over", limit / (1024 * 1024))
                                              : fmt::format("is larger than {} KiB; passed over", limit / 1024);
        return result;
    }
    // A prefix of 4096 on a file of 100 bytes wants 100, so that a complete read counts as filled
    // below.
    const std::size_t wanted = prefix ? std::min<std::size_t>(prefix, static_cast<std::size_t>(status.st_size))
                                      : static_cast<std::size_t>(status.st_size);
    result.bytes.resize(wanted);
    std::size_t done = 0;
    if (!readAt(descriptor, result.bytes.data(), wanted, 0, done))
        result.problem = fmt::format("cannot be read ({})", std::strerror(errno));
    // A file read as long as it was said to be keeps the look taken before
    // reading: a change while it was read gives it later times than that
    // look, so it shows as a change. A shorter read looks again.
    const bool filled = done == wanted && result.ok();
    if (filled || ::fstat(descriptor, &status) == 0)
        result.signature = signatureFromStat(status);
    ::close(descriptor);
    result.bytes.resize(done);  // it may have shrunk meanwhile
    return result;
}

// Spares the look at the file when the listing already holds a usable one; otherwise, or when the
// size read differs, it falls back on readFileIn and its checks.
FileRead readListedFileIn(int folder, const char* name, std::size_t limit, const ListedFile& listed)
{
    const std::int64_t size = listed.signature.size;
    if (listed.lookedSince == 0 || listed.signature.kind != FileSignature::Kind::File || size < 0 ||
        static_cast<std::uint64_t>(size) > limit)
        return readFileIn(folder, name, limit);
    FileRead result;
    // The signature handed back dates from the listing, so the time must be the listing's as well:
    // a later one would hide changes made between the two.
    result.readSince = listed.lookedSince;
    const int descriptor = ::openat(folder, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0) {
        result.problem = fmt::format("cannot be read ({})", std::strerror(errno));
        return result;
    }
    // One byte more than listed tells a file that grew since; a regular
    // file reads short only at its end, so one call tells.
    result.bytes.resize(static_cast<std::size_t>(size) + 1);
    ssize_t count = 0;
    do
        count = ::pread(descriptor, result.bytes.data(), result.bytes.size(), 0);
    while (count < 0 && errno == EINTR);
    ::close(descriptor);
    // For a listed size of 100 the buffer holds 101 bytes: 101 read means the file grew, 99 that
    // it shrank, and -1 that the read failed. None equals 100, so one comparison catches them all.
    if (count != size)
        return readFileIn(folder, name, limit);  // no longer what was listed (or no file): looked at anew
    result.bytes.resize(static_cast<std::size_t>(size));
    result.signature = listed.signature;
    return result;
}

// Gives one text for each range, in the order of the ranges, or nothing at all: a file of another
// version, a range past its end or a failed read drops the texts already read.
std::optional<std::vector<std::string>> readRanges(const std::filesystem::path& path, const FileSignature& expected,
                                                   const std::vector<ByteRange>& ranges)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0)
        return std::nullopt;
    struct stat status {};
    std::optional<std::vector<std::string>> texts;
    if (::fstat(descriptor, &status) == 0 && signatureFromStat(status).sameVersion(expected)) {
        texts.emplace();
        texts->reserve(ranges.size());
        for (const ByteRange& range : ranges) {
            // A range that is empty or runs backwards gives an empty text and does not fail, as
            // zero bytes wanted are zero bytes read.
            std::string& text = texts->emplace_back(range.end > range.begin ? range.end - range.begin : 0, '\0');
            std::size_t done = 0;
            if (!readAt(descriptor, text.data(), text.size(), range.begin, done) || done != text.size()) {
                texts.reset();
                break;
            }
        }
        // Changed while it was read: what was read may be of both versions.
        if (texts && (::fstat(descriptor, &status) != 0 || !signatureFromStat(status).sameVersion(expected)))
            texts.reset();
    }
    ::close(descriptor);
    return texts;
}

FolderListing listFolder(const std::filesystem::path& path, EntryLooks looks)
{
    FolderListing listing;
    listing.linksOnly = looks == EntryLooks::LinksOnly;
    DIR* folder = ::opendir(path.c_str());
    if (!folder) {
        // A missing folder, or a path that is no folder, gives an empty listing without a problem.
        if (errno != ENOENT && errno != ENOTDIR)
            listing.problem = fmt::format("cannot be read ({})", std::strerror(errno));
        return listing;
    }
    // The descriptor belongs to the open folder, so closedir must wait until the looks below are
    // done.
    const int descriptor = ::dirfd(folder);
    listing.lookedSince = coarseNow();
    // Matched to listing.entries by index, which is why the entries are sorted only after the
    // looks.
    std::vector<unsigned char> types;
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] == '.')
            continue;
        listing.entries.emplace_back().name = entry->d_name;
        types.push_back(entry->d_type);
    }
    // A folder of many files is looked at side by side: one look is a system call.
    forEachInParallel(listing.entries.size(), listing.entries.size() / kEntriesPerListingThread + 1,
                      [&](std::size_t i) {
                          FolderListing::Entry& item = listing.entries[i];
                          if (looks == EntryLooks::LinksOnly && types[i] != DT_LNK && types[i] != DT_UNKNOWN)
                              return;
                          struct stat status {};
                          // Follows links, so a link that leads nowhere stays in the listing
                          // without a signature.
                          if (::fstatat(descriptor, item.name.c_str(), &status, 0) == 0)
                              item.signature = signatureFromStat(status);
                          // Some file systems do not tell the type while listing; only then is a
                          // second look needed, at the link itself.
                          item.isLink = types[i] == DT_LNK ||
                                        (types[i] == DT_UNKNOWN &&
                                         ::fstatat(descriptor, item.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                                         S_ISLNK(status.st_mode));
                      });
    ::closedir(folder);
    // relistedEntries finds names by binary search and depends on this order.
    std::sort(listing.entries.begin(), listing.entries.end(),
              [](const FolderListing::Entry& a, const FolderListing::Entry& b) { return a.name < b.name; });
    return listing;
}

FolderListing relistedEntries(const std::filesystem::path& path, const FolderListing& earlier,
                              const std::set<std::string>& names)
{
    // Starts from a copy, so entries not named keep their older looks, and lookedSince stays that
    // of the earlier listing.
    FolderListing listing = earlier;
    const auto byName = [](const FolderListing::Entry& entry, const std::string& name) { return entry.name < name; };
    for (const std::string& name : names) {
        if (name.empty() || name[0] == '.' || name.find('/') != std::string::npos)
            continue;
        const std::filesystem::path entryPath = path / name;
        auto at = std::lower_bound(listing.entries.begin(), listing.entries.end(), name, byName);
        const bool listed = at != listing.entries.end() && at->name == name;
        struct stat status {};
        // Looks at the link itself, so a link whose target is gone still counts as an entry.
        if (::lstat(entryPath.c_str(), &status) != 0) {
            if (listed)
                listing.entries.erase(at);
            continue;
        }
        if (!listed)
            at = listing.entries.insert(at, FolderListing::Entry{name, std::nullopt, false});
        // Must come before the stat below, which overwrites status with the link's target.
        at->isLink = S_ISLNK(status.st_mode);
        at->signature.reset();
        if (::stat(entryPath.c_str(), &status) == 0)
            at->signature = signatureFromStat(status);
    }
    return listing;
}

}  // namespace eventkit_detail
