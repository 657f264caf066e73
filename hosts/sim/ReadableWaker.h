#pragma once

#include <atomic>
#include <cstdint>
#include <semaphore>
#include <thread>

// Wakes the window's event wait when a descriptor of the run loop's read
// sources (the file watcher's) has something to read: SDL waits only on its
// own display connection, so a thread waits on the descriptor and puts an
// event of the type eventType() into SDL's queue. It then waits until the
// main thread has served the source (served()), so that one change gives
// one event, not a stream of them. The descriptor stays the caller's.
class ReadableWaker {
public:
    // `eventType` comes from SDL_RegisterEvents; starts waiting at once.
    ReadableWaker(int descriptor, std::uint32_t eventType);
    ~ReadableWaker();
    ReadableWaker(const ReadableWaker&) = delete;
    ReadableWaker& operator=(const ReadableWaker&) = delete;

    std::uint32_t eventType() const { return eventType_; }
    // Tells the thread that what waited has been read; it waits again.
    void served();

private:
    void wait();

    int descriptor_;
    std::uint32_t eventType_;
    int stopDescriptor_ = -1;
    std::atomic<bool> eventPending_ = false;
    std::binary_semaphore servedSignal_{0};
    std::thread thread_;
};
