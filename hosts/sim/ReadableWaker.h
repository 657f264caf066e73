#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

// Wakes the window's event wait when a descriptor of the run loop's read
// sources (the event store's and the preferences' file watches) has
// something to read: SDL waits only on its own display connection, so a
// thread waits on the descriptors and puts an event of the type eventType()
// into SDL's queue. It then waits until the main thread has served the
// sources (served()), so that one change gives one event, not a stream of
// them. The descriptors stay their owners'. A setting of the clock or a
// resume from suspend wakes the window the same way, so that timers that
// fell due in the jump fire at once instead of at the old deadline.
class ReadableWaker {
public:
    // `eventType` comes from SDL_RegisterEvents; waits on nothing until told what.
    explicit ReadableWaker(std::uint32_t eventType);
    ~ReadableWaker();
    ReadableWaker(const ReadableWaker&) = delete;
    ReadableWaker& operator=(const ReadableWaker&) = delete;

    std::uint32_t eventType() const { return eventType_; }
    // What to wait on from now on (the main thread, before it waits).
    void waitOn(std::vector<int> descriptors);
    // Tells the thread that what waited has been read; it waits again.
    void served();

private:
    void wait();
    void kick();
    void armClockWatch();

    std::uint32_t eventType_;
    int controlDescriptor_ = -1;
    int clockDescriptor_ = -1;  // an absolute timer the kernel cancels when the clock jumps
    std::mutex mutex_;
    std::vector<int> descriptors_;  // guarded by mutex_
    bool stopping_ = false;  // guarded by mutex_
    std::atomic<bool> eventPending_ = false;
    std::binary_semaphore servedSignal_{0};
    std::thread thread_;
};
