/*
 * Turns SIGUSR1 into a call of `repaint_` on the main run loop, by blocking its normal delivery
 * and reading it from a descriptor instead.
 */
#include "RepaintSignal.h"

#include <csignal>
#include <sys/signalfd.h>
#include <unistd.h>

#include <foundation/NSLog.h>
#include <foundation/NSRunLoop.h>

RepaintSignal::RepaintSignal(std::function<void()> repaint) : repaint_(std::move(repaint))
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGUSR1);
    if (sigprocmask(SIG_BLOCK, &signals, nullptr) != 0)
        return;
    descriptor_ = signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
    // The block is undone, so the signal acts as before; descriptor_ stays negative, which tells
    // the destructor there is nothing to remove.
    if (descriptor_ < 0) {
        NSLog("dayvane-saver: cannot take over SIGUSR1; it ends the process");
        sigprocmask(SIG_UNBLOCK, &signals, nullptr);
        return;
    }
    source_ = NSRunLoop::mainRunLoop().addReadSource(descriptor_, [this] {
        signalfd_siginfo info{};
        bool any = false;
        // Empties the descriptor, as what is left would wake the loop again; several reads still
        // give one repaint.
        while (::read(descriptor_, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
            any = true;
        if (any)
            repaint_();
    });
}

RepaintSignal::~RepaintSignal()
{
    if (descriptor_ < 0)
        return;
    NSRunLoop::mainRunLoop().removeReadSource(source_);
    ::close(descriptor_);
}
