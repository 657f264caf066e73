#pragma once

#include <csignal>
#include <functional>

#include "SignalSource.h"

// SIGINT and SIGTERM as a read source of the main run loop: they run `stop`
// there instead of killing the process, so that a file being written is
// finished first. See SignalSource.
class StopSignals : public SignalSource {
public:
    explicit StopSignals(std::function<void(int signal)> stop)
        : SignalSource({SIGINT, SIGTERM}, "SIGINT and SIGTERM", std::move(stop))
    {
    }
};
