#include <eventkit/private/FileAccess.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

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
    signature.modified = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
    return signature;
}

}  // namespace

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
    FileRead result;
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0) {
        result.problem = fmt::format("cannot be read ({})", std::strerror(errno));
        return result;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        result.problem = "is not a regular file";
        return result;
    }
    if (prefix == 0 && static_cast<std::uint64_t>(status.st_size) > limit) {
        ::close(descriptor);
        result.problem = limit >= 1024 * 1024 ? fmt::format("is larger than {} MiB; passed over", limit / (1024 * 1024))
                                              : fmt::format("is larger than {} KiB; passed over", limit / 1024);
        return result;
    }
    const std::size_t wanted = prefix ? std::min<std::size_t>(prefix, static_cast<std::size_t>(status.st_size))
                                      : static_cast<std::size_t>(status.st_size);
    result.bytes.resize(wanted);
    std::size_t done = 0;
    while (done < wanted) {
        const ssize_t count = ::read(descriptor, result.bytes.data() + done, wanted - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            result.problem = fmt::format("cannot be read ({})", std::strerror(errno));
            break;
        }
        if (count == 0)
            break;  // it shrank meanwhile
        done += static_cast<std::size_t>(count);
    }
    ::close(descriptor);
    result.bytes.resize(done);
    return result;
}

FolderListing listFolder(const std::filesystem::path& path)
{
    FolderListing listing;
    DIR* folder = ::opendir(path.c_str());
    if (!folder) {
        if (errno != ENOENT && errno != ENOTDIR)
            listing.problem = fmt::format("cannot be read ({})", std::strerror(errno));
        return listing;
    }
    const int descriptor = ::dirfd(folder);
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] == '.')
            continue;
        FolderListing::Entry item;
        item.name = entry->d_name;
        struct stat status {};
        if (::fstatat(descriptor, entry->d_name, &status, 0) == 0)
            item.signature = signatureFromStat(status);
        item.isLink =
            entry->d_type == DT_LNK ||
            (entry->d_type == DT_UNKNOWN && ::fstatat(descriptor, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
             S_ISLNK(status.st_mode));
        listing.entries.push_back(std::move(item));
    }
    ::closedir(folder);
    std::sort(listing.entries.begin(), listing.entries.end(),
              [](const FolderListing::Entry& a, const FolderListing::Entry& b) { return a.name < b.name; });
    return listing;
}

}  // namespace eventkit_detail
