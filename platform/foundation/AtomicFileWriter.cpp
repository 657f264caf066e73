#include <foundation/AtomicFileWriter.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "private/FileWriting.h"

namespace fs = std::filesystem;

namespace {

AtomicFileWriter::Result failure(std::string reason)
{
    return {false, std::move(reason)};
}

std::string withErrno(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

// Hidden, and unique across threads and processes; the target's name is cut
// so that the temporary one stays within the longest name a folder takes.
// The writer's process number follows the prefix, so that a file left by a
// writer that was killed can be told from one being written.
std::string temporaryPrefixFor(const fs::path& fileName)
{
    return "." + fileName.string().substr(0, 128) + ".tmp-";
}

std::string temporaryNameFor(const fs::path& fileName)
{
    static std::atomic<unsigned> counter{0};
    static thread_local std::mt19937 random{std::random_device{}()};
    return temporaryPrefixFor(fileName) + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
           std::to_string(random() % 1000000);
}

// The writer's process number in a temporary name after its prefix; none
// when the rest is not of the form "PID-...".
std::optional<pid_t> writerOf(std::string_view rest)
{
    std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 10)
        return std::nullopt;
    long long pid = 0;
    for (char c : rest.substr(0, dash)) {
        if (c < '0' || c > '9')
            return std::nullopt;
        pid = pid * 10 + (c - '0');
    }
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return std::nullopt;
    return static_cast<pid_t>(pid);
}

// A device or a pipe takes the bytes where it stands: there is nothing to
// replace, and replacing it would put a file in its place.
AtomicFileWriter::Result writeInPlace(const fs::path& path, std::string_view bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return failure(withErrno("cannot open it"));
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !(S_ISCHR(opened.st_mode) || S_ISFIFO(opened.st_mode))) {
        ::close(fd);
        return failure("it changed while it was opened");
    }
    if (std::optional<std::string> problem = foundation_detail::writeFlushAndClose(fd, bytes, false))
        return failure(std::move(*problem));
    return {true, {}};
}

bool isWrittenInPlace(mode_t mode)
{
    return S_ISCHR(mode) || S_ISFIFO(mode);
}

// What stands at the path when it is neither replaced nor written in place.
std::string kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "no regular file";
}

bool isRunning(pid_t pid)
{
    // EPERM: it runs, as another user.
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

}  // namespace

AtomicFileWriter::Result AtomicFileWriter::write(const fs::path& path, std::string_view bytes,
                                                 ExistingPermissions existing, fs::perms permissions,
                                                 Durability durability)
{
    if (path.filename().empty() || path.filename() == "." || path.filename() == "..")
        return failure("no file name in the path");
    struct stat standing {};
    if (::lstat(path.c_str(), &standing) == 0 && !S_ISREG(standing.st_mode)) {
        if (isWrittenInPlace(standing.st_mode))
            return writeInPlace(path, bytes);
        if (!S_ISLNK(standing.st_mode))
            return failure("it is " + kindOf(standing.st_mode));
        struct stat target {};
        if (::stat(path.c_str(), &target) != 0)
            return failure(withErrno("it is a link that leads nowhere"));
        // /dev/stdout to a terminal or a pipe; a file is not written through a link.
        if (isWrittenInPlace(target.st_mode))
            return writeInPlace(path, bytes);
        return failure(S_ISREG(target.st_mode) ? std::string("it is a link, and no file is written through a link")
                                               : "it is a link to " + kindOf(target.st_mode));
    }
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const mode_t newMode = static_cast<mode_t>(permissions) & 07777;
    removeAbandonedTemporaryFiles(path);

    fs::path temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = folder / temporaryNameFor(path.filename());
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, newMode);
        if (fd < 0 && errno != EEXIST)
            return failure(withErrno("cannot make a temporary file"));
    }
    if (fd < 0)
        return failure("cannot make a temporary file: every name tried was taken");

    std::optional<std::string> problem;
    struct stat old {};
    if (existing == ExistingPermissions::Keep && ::stat(path.c_str(), &old) == 0 &&
        ::fchmod(fd, old.st_mode & 07777) != 0)
        problem = withErrno("cannot keep the old file's permissions");
    if (problem)
        ::close(fd);
    else
        problem = foundation_detail::writeFlushAndClose(fd, bytes, durability == Durability::Lasting);
    if (!problem && ::rename(temporary.c_str(), path.c_str()) != 0)
        problem = withErrno("renaming failed");
    if (problem) {
        ::unlink(temporary.c_str());
        return failure(std::move(*problem));
    }

    if (durability == Durability::Cache)
        return {true, {}};
    // The rename lasts once the folder is flushed. A folder that cannot be
    // flushed still holds the whole new file, so that is no failure.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return {true, {}};
}

int AtomicFileWriter::removeAbandonedTemporaryFiles(const fs::path& path)
{
    if (path.filename().empty())
        return 0;
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const std::string prefix = temporaryPrefixFor(path.filename());
    int removed = 0;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (!name.starts_with(prefix))
            continue;
        std::optional<pid_t> writer = writerOf(std::string_view(name).substr(prefix.size()));
        if (!writer || isRunning(*writer))
            continue;
        struct stat status {};
        // Only files: a folder of that name was not made by a writer.
        if (::lstat(entry->path().c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
            ::unlink(entry->path().c_str()) == 0)
            ++removed;
    }
    return removed;
}
