/*
 * Turns signals into run-loop work: the constructor blocks them, opens a descriptor for the same
 * set and has the main run loop read it, handing each signal's number to the handler.
 */
#include "SignalSource.h"

#include <csignal>
#include <sys/signalfd.h>
#include <unistd.h>

#include <foundation/NSLog.h>
#include <foundation/NSRunLoop.h>

SignalSource::SignalSource(const std::vector<int>& signals, const std::string& names,
                           std::function<void(int signal)> handler)
    : handler_(std::move(handler))
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : signals)
        sigaddset(&set, signal);
    // Blocked, a signal waits in the descriptor instead of acting.
    if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0)
        return;
    descriptor_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (descriptor_ < 0) {
        NSLog("cannot take over %s; they act as they would without it", names);
        sigprocmask(SIG_UNBLOCK, &set, nullptr);
        return;
    }
    source_ = NSRunLoop::mainRunLoop().addReadSource(descriptor_, [this] {
        signalfd_siginfo info{};
        // One wake-up may stand for several signals. The descriptor does not block, so once it is
        // empty the read gives -1 and the loop ends.
        while (::read(descriptor_, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
            handler_(static_cast<int>(info.ssi_signo));
    });
}

SignalSource::~SignalSource()
{
    if (descriptor_ < 0)
        return;
    // Removed before the close, so that the loop does not watch a closed descriptor or a reused
    // number.
    NSRunLoop::mainRunLoop().removeReadSource(source_);
    ::close(descriptor_);
}
