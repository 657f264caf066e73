#include <foundation/private/OwnerLockFile.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace foundation_detail {

namespace {

std::string withErrno(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

// Per lock file, the holder that outlasted a whole wait: while it holds on,
// the next writers of the process fail at once instead of each waiting.
std::mutex outlastingMutex;
std::map<std::string, long>& outlastingHolders()
{
    static std::map<std::string, long> holders;
    return holders;
}

std::optional<long> outlastingHolder(const std::string& path)
{
    const std::lock_guard<std::mutex> guard(outlastingMutex);
    auto found = outlastingHolders().find(path);
    return found == outlastingHolders().end() ? std::nullopt : std::optional<long>(found->second);
}

void setOutlastingHolder(const std::string& path, long pid)
{
    const std::lock_guard<std::mutex> guard(outlastingMutex);
    outlastingHolders()[path] = pid;
}

bool stopIsPending()
{
    sigset_t pending;
    sigemptyset(&pending);
    return ::sigpending(&pending) == 0 && (sigismember(&pending, SIGINT) == 1 || sigismember(&pending, SIGTERM) == 1);
}

}  // namespace

OwnerLockFile::~OwnerLockFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::optional<std::string> OwnerLockFile::open(const std::filesystem::path& path)
{
    // Non-blocking, so that a named pipe put there cannot stall the open.
    path_ = path.string();
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd_ < 0 && errno == ELOOP)
        return std::string("the lock file is a link");
    if (fd_ < 0)
        return withErrno("cannot open the lock file");
    struct stat status {};
    if (::fstat(fd_, &status) != 0)
        return withErrno("cannot look at the lock file");
    if (!S_ISREG(status.st_mode))
        return std::string("the lock file is not a regular file");
    if (status.st_uid != ::geteuid())
        return "the lock file belongs to user " + std::to_string(status.st_uid);
    // Made by an older writer for everyone to read.
    if ((status.st_mode & 077) != 0 && ::fchmod(fd_, 0600) != 0)
        return withErrno("cannot make the lock file private");
    return std::nullopt;
}

std::optional<std::string> OwnerLockFile::lock(std::chrono::milliseconds wait) const
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    // Polled rather than blocking, so that the wait has an end; often, so
    // that a writer that takes the lock again at once cannot starve this one.
    bool first = true;
    for (;;) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0)
            return std::nullopt;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return withErrno("cannot take the lock");
        if (stopIsPending())
            return std::string("the process is asked to stop");
        if (const std::optional<long> outlasting = first ? outlastingHolder(path_) : std::nullopt;
            outlasting && holder() == outlasting)
            return "the lock file is still held by process " + std::to_string(*outlasting);
        first = false;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            const std::optional<long> pid = holder();
            if (pid)
                setOutlastingHolder(path_, *pid);
            return fmt::format("the lock file is held by {} (waited {:g} s)",
                               pid ? "process " + std::to_string(*pid) : std::string("another process"),
                               static_cast<double>(wait.count()) / 1000);
        }
        std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(1)));
    }
}

// /proc/locks: "1: FLOCK  ADVISORY  WRITE 4711 08:01:1234 0 EOF", the
// device in hexadecimal; waiters' lines have "->" after the number.
std::optional<long> OwnerLockFile::holder() const
{
    struct stat status {};
    if (::fstat(fd_, &status) != 0)
        return std::nullopt;
    char file[64];
    std::snprintf(file, sizeof file, "%02x:%02x:%llu", major(status.st_dev), minor(status.st_dev),
                  static_cast<unsigned long long>(status.st_ino));
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream words(line);
        std::string number, kind, mode, access, pid, where;
        if (!(words >> number >> kind) || kind == "->" || kind != "FLOCK")
            continue;
        if (!(words >> mode >> access >> pid >> where) || where != file)
            continue;
        char* end = nullptr;
        const long value = std::strtol(pid.c_str(), &end, 10);
        if (*end == '\0' && value > 0)
            return value;
    }
    return std::nullopt;
}

}  // namespace foundation_detail
