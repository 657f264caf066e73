#pragma once

#include <cstdint>
#include <functional>

// SIGINT and SIGTERM as a read source of the main run loop (signalfd): while
// this lives they do not kill the process but run `stop` there, between two
// pieces of work, so that a file being written is finished first. Main
// thread only; at most one at a time. After it, the two signals stay
// blocked: it is made for the last stretch of the process.
class StopSignals {
public:
    explicit StopSignals(std::function<void(int signal)> stop);
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // False when the signals could not be taken over (they then kill as usual).
    bool isActive() const { return descriptor_ >= 0; }

private:
    int descriptor_ = -1;
    std::uint64_t source_ = 0;
    std::function<void(int signal)> stop_;
};
