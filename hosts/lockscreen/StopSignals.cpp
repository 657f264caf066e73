#include "StopSignals.h"

#include <csignal>
#include <sys/signalfd.h>
#include <unistd.h>

#include <foundation/NSLog.h>
#include <foundation/NSRunLoop.h>

namespace {

sigset_t stopSignalSet()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

}  // namespace

StopSignals::StopSignals(std::function<void(int signal)> stop) : stop_(std::move(stop))
{
    const sigset_t signals = stopSignalSet();
    // Blocked, a signal waits in the descriptor instead of ending the process.
    if (sigprocmask(SIG_BLOCK, &signals, nullptr) != 0)
        return;
    descriptor_ = signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
    if (descriptor_ < 0) {
        NSLog("dayvane-lockscreen: cannot take over SIGINT and SIGTERM; they end the process at once");
        sigprocmask(SIG_UNBLOCK, &signals, nullptr);
        return;
    }
    source_ = NSRunLoop::mainRunLoop().addReadSource(descriptor_, [this] {
        signalfd_siginfo info{};
        while (::read(descriptor_, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
            stop_(static_cast<int>(info.ssi_signo));
    });
}

StopSignals::~StopSignals()
{
    if (descriptor_ < 0)
        return;
    NSRunLoop::mainRunLoop().removeReadSource(source_);
    ::close(descriptor_);
    // The signals stay blocked: one that comes while the host finishes must
    // not turn its clean end into a killed one.
}
