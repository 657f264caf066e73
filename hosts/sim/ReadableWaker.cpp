#include "ReadableWaker.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <SDL.h>

#include <foundation/NSLog.h>

ReadableWaker::ReadableWaker(int descriptor, std::uint32_t eventType) : descriptor_(descriptor), eventType_(eventType)
{
    stopDescriptor_ = ::eventfd(0, EFD_CLOEXEC);
    if (stopDescriptor_ < 0 || descriptor_ < 0) {
        NSLog("dayvane-sim: cannot wait for file changes beside the window (%s); they show at the next event",
              std::string(std::strerror(errno)));
        return;
    }
    thread_ = std::thread([this] { wait(); });
}

ReadableWaker::~ReadableWaker()
{
    if (thread_.joinable()) {
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t written = ::write(stopDescriptor_, &one, sizeof one);
        servedSignal_.release();
        thread_.join();
    }
    if (stopDescriptor_ >= 0)
        ::close(stopDescriptor_);
}

void ReadableWaker::served()
{
    if (eventPending_.exchange(false))
        servedSignal_.release();
}

void ReadableWaker::wait()
{
    for (;;) {
        pollfd waits[2] = {{descriptor_, POLLIN, 0}, {stopDescriptor_, POLLIN, 0}};
        int ready = ::poll(waits, 2, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || (waits[1].revents & POLLIN))
            return;
        if (waits[0].revents & POLLNVAL)
            return;  // the descriptor was closed under us: nothing more to wait for
        eventPending_ = true;
        SDL_Event event{};
        event.type = eventType_;
        pollfd stop = {stopDescriptor_, POLLIN, 0};
        if (SDL_PushEvent(&event) <= 0) {
            // A full queue: the window is busy and reads it soon; try again.
            eventPending_ = false;
            if (::poll(&stop, 1, 100) > 0)
                return;
            continue;
        }
        // Until the main thread has read, the descriptor stays readable.
        servedSignal_.acquire();
        if (::poll(&stop, 1, 0) > 0)
            return;
    }
}
