#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ScreenPicture.h"
#include "lockscreen/LockScreenDevice.h"

// A device for the saver on the real clock: a calendar of events in the
// days ahead (so that no event starts or ends while a test runs), and the
// lock screen's own picture of it, to compare a window with.
class SaverDevice {
public:
    SaverDevice();

    const std::filesystem::path& root() const { return device_.root(); }
    // The device options, as both hosts take them.
    std::vector<std::string> arguments() const;
    // Adds an event the day after tomorrow to the calendar.
    void addEvent(const std::string& summary);
    // dayvane-lockscreen's picture of a screen of that many pixels at scale 1; none when it failed.
    std::optional<ScreenPicture> lockScreenPicture(int width, int height) const;

    // "YYYYMMDD" of the day `days` from today (UTC).
    static std::string day(int days);
    // Rows of the top bar, whose clock the two hosts may draw a minute apart.
    static constexpr int kClockRows = 96;

private:
    void write() const;

    LockScreenDevice device_;
    std::vector<LockScreenDevice::Event> events_;
};

class XTestClient;

// Whether the window shows `expected` below the clock.
bool showsBelowClock(const XTestClient& client, std::uint32_t window, const ScreenPicture& expected);
