#include <foundation/AtomicFileWriter.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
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
std::string temporaryNameFor(const fs::path& fileName)
{
    static std::atomic<unsigned> counter{0};
    static thread_local std::mt19937 random{std::random_device{}()};
    return "." + fileName.string().substr(0, 128) + ".tmp-" + std::to_string(::getpid()) + "-" +
           std::to_string(counter++) + "-" + std::to_string(random() % 1000000);
}

}  // namespace

AtomicFileWriter::Result AtomicFileWriter::write(const fs::path& path, std::string_view bytes,
                                                 ExistingPermissions existing, fs::perms permissions)
{
    if (path.filename().empty() || path.filename() == "." || path.filename() == "..")
        return failure("no file name in the path");
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const mode_t newMode = static_cast<mode_t>(permissions) & 07777;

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
        problem = foundation_detail::writeFlushAndClose(fd, bytes);
    if (!problem && ::rename(temporary.c_str(), path.c_str()) != 0)
        problem = withErrno("renaming failed");
    if (problem) {
        ::unlink(temporary.c_str());
        return failure(std::move(*problem));
    }

    // The rename lasts once the folder is flushed. A folder that cannot be
    // flushed still holds the whole new file, so that is no failure.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return {true, {}};
}
