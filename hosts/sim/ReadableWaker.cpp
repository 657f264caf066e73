#include "ReadableWaker.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <string>

#include <SDL.h>

#include <foundation/NSLog.h>

ReadableWaker::ReadableWaker(std::uint32_t eventType) : eventType_(eventType)
{
    controlDescriptor_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (controlDescriptor_ < 0) {
        NSLog("dayvane-sim: cannot wait for file changes beside the window (%s); they show at the next input",
              std::string(std::strerror(errno)));
        return;
    }
    clockDescriptor_ = ::timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC | TFD_NONBLOCK);
    armClockWatch();
    thread_ = std::thread([this] { wait(); });
}

void ReadableWaker::armClockWatch()
{
    if (clockDescriptor_ < 0)
        return;
    // Never due: it only ends when the kernel cancels it.
    itimerspec never{};
    never.it_value.tv_sec = std::numeric_limits<std::int32_t>::max();
    if (::timerfd_settime(clockDescriptor_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &never, nullptr) != 0) {
        NSLog("dayvane-sim: cannot watch for changes of the clock (%s); timers then fire at their old deadline",
              std::string(std::strerror(errno)));
        ::close(clockDescriptor_);
        clockDescriptor_ = -1;
    }
}

ReadableWaker::~ReadableWaker()
{
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        kick();
        servedSignal_.release();
        thread_.join();
    }
    if (controlDescriptor_ >= 0)
        ::close(controlDescriptor_);
    if (clockDescriptor_ >= 0)
        ::close(clockDescriptor_);
}

void ReadableWaker::kick()
{
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(controlDescriptor_, &one, sizeof one);
}

void ReadableWaker::waitOn(std::vector<int> descriptors)
{
    if (!thread_.joinable())
        return;
    {
        std::lock_guard lock(mutex_);
        if (descriptors == descriptors_)
            return;
        descriptors_ = std::move(descriptors);
    }
    kick();
}

void ReadableWaker::served()
{
    if (eventPending_.exchange(false))
        servedSignal_.release();
}

void ReadableWaker::wait()
{
    // Signals are the main thread's: they end its wait, and SDL turns
    // SIGINT and SIGTERM into a quit there.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    for (;;) {
        std::vector<pollfd> waits;
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
                return;
            waits.push_back({controlDescriptor_, POLLIN, 0});
            if (clockDescriptor_ >= 0)
                waits.push_back({clockDescriptor_, POLLIN, 0});
            for (int descriptor : descriptors_)
                waits.push_back({descriptor, POLLIN, 0});
        }
        int ready = ::poll(waits.data(), waits.size(), -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return;
        if (waits[0].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] ssize_t read = ::read(controlDescriptor_, &count, sizeof count);
            continue;  // told to stop, or what to wait on changed
        }
        if (clockDescriptor_ >= 0 && (waits[1].revents & POLLIN)) {
            std::uint64_t expirations = 0;
            // ECANCELED: the clock jumped. The timer is then disarmed until armed again.
            [[maybe_unused]] ssize_t read = ::read(clockDescriptor_, &expirations, sizeof expirations);
            armClockWatch();
        }
        // Readable, at its end, or closed under us (the run loop then drops
        // its source): the main thread serves it either way.
        eventPending_ = true;
        SDL_Event event{};
        event.type = eventType_;
        if (SDL_PushEvent(&event) <= 0) {
            // A full queue: the window is busy and reads it soon; try again.
            eventPending_ = false;
            pollfd control = {controlDescriptor_, POLLIN, 0};
            ::poll(&control, 1, 100);
            continue;
        }
        // Until the main thread has read, the descriptors stay readable.
        servedSignal_.acquire();
    }
}
