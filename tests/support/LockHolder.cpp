/*
 * Forks a child that takes the lock and sleeps on it, while the constructor blocks on a pipe for
 * its answer, so holds() is settled before the caller goes on.
 */
#include "support/LockHolder.h"

#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

LockHolder::LockHolder(const std::filesystem::path& lockFile)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return;
    pid_ = ::fork();
    if (pid_ == 0) {
        const int held = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        const char done = held >= 0 && ::flock(held, LOCK_EX) == 0 ? 'y' : 'n';
        (void)!::write(ready[1], &done, 1);
        ::pause();
        ::_exit(0);
    }
    char done = 0;
    holds_ = pid_ > 0 && ::read(ready[0], &done, 1) == 1 && done == 'y';
    ::close(ready[0]);
    ::close(ready[1]);
}

LockHolder::~LockHolder()
{
    // Without a child, `pid_` is -1, and kill(-1) would signal every process it may reach.
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}
