#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Signals as a read source of the main run loop (signalfd): while this
// lives they do not take their usual action but run `handler` there,
// between two pieces of work, once for each signal that came. Main thread
// only; one instance for a signal at a time. After it, its signals stay
// blocked: it is made for the last stretch of the process, where a late
// signal must not turn a clean end into a killed one.
class SignalSource {
public:
    // `names` says the signals in its one log line when they cannot be
    // taken over ("SIGINT and SIGTERM").
    SignalSource(const std::vector<int>& signals, const std::string& names, std::function<void(int signal)> handler);
    ~SignalSource();
    SignalSource(const SignalSource&) = delete;
    SignalSource& operator=(const SignalSource&) = delete;

    // False when the signals could not be taken over (they then act as usual).
    bool isActive() const { return descriptor_ >= 0; }

private:
    int descriptor_ = -1;
    std::uint64_t source_ = 0;
    std::function<void(int signal)> handler_;
};
