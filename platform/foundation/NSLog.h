#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <foundation/NSString.h>

// Writes one line to standard error:
// "YYYY-MM-DD HH:MM:SS.mmm program[pid] message" (local wall-clock time of
// the run loop's clock). Thread-safe.
void NSLogMessage(std::string_view message);

template <typename... Args> void NSLog(std::string_view pattern, const Args&... args)
{
    NSLogMessage(NSString::stringWithFormat(pattern, args...));
}

// Hears every message (without the prefix) after it is written, for a host
// that shows what its plug-ins say; none stops. Runs on the thread that
// logged, outside the log's lock (it may log). One listener at a time.
void NSLogSetListener(std::function<void(std::string_view message)> listener);

// Collects the messages (without the prefix) for a scope instead of writing
// them (tests). Guards nest; the innermost one collects.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const;
    bool contains(std::string_view fragment) const;

private:
    LogCapture* previous_;
    std::vector<std::string> lines_;
    friend void NSLogMessage(std::string_view);
};
