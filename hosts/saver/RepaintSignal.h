#pragma once

#include <cstdint>
#include <functional>

// SIGUSR1 as a read source of the main run loop (signalfd): a locker's ask
// to start afresh, which the saver answers by drawing again. Main thread
// only; the signal stays blocked after it, so that a late one cannot end
// the process.
class RepaintSignal {
public:
    explicit RepaintSignal(std::function<void()> repaint);
    ~RepaintSignal();
    RepaintSignal(const RepaintSignal&) = delete;
    RepaintSignal& operator=(const RepaintSignal&) = delete;

private:
    int descriptor_ = -1;
    std::uint64_t source_ = 0;
    std::function<void()> repaint_;
};
