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
