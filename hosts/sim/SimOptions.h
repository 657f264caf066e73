#pragma once

#include <optional>
#include <string>
#include <vector>

#include "SettingsOptions.h"
#include "lockscreen/LockScreenOptions.h"

// The options of dayvane-sim. The device, its calendars and its clock are
// given as to dayvane-lockscreen and read by its parser, and the device
// also by dayvane-settings's, so the hosts can never disagree on them; the
// rest is the window's own.
class SimOptions {
public:
    struct ParseResult;

    static ParseResult parse(const std::vector<std::string>& arguments);
    static std::string usage();

    // --root, --calendars, --at, --timezone, --locale, --screen.
    const LockScreenOptions& lockScreen() const { return lockScreen_; }
    // --root, --timezone, --locale, --screen, --calendars; the Dayvane entry opened at start.
    const SettingsOptions& settings() const { return settings_; }
    // Simulated seconds a real second; 1 on the real clock.
    double speed() const { return speed_; }
    // Pixels a point.
    int scale() const { return scale_; }
    // Whether --scale was given; else the window may take a smaller scale to fit the display.
    bool scaleGiven() const { return scaleGiven_; }
    bool sideBySide() const { return sideBySide_; }
    // The --do steps, in order, as given.
    const std::vector<std::string>& steps() const { return steps_; }
    const std::optional<std::string>& screenshotPath() const { return screenshotPath_; }
    // "-" is standard output.
    const std::optional<std::string>& dumpPath() const { return dumpPath_; }
    // With a picture or a dump to take the window closes once it is taken.
    bool closesAfterSteps() const { return screenshotPath_ || dumpPath_; }

private:
    LockScreenOptions lockScreen_;
    SettingsOptions settings_;
    double speed_ = 1;
    int scale_ = 2;
    bool scaleGiven_ = false;
    bool sideBySide_ = false;
    std::vector<std::string> steps_;
    std::optional<std::string> screenshotPath_;
    std::optional<std::string> dumpPath_;
};

struct SimOptions::ParseResult {
    std::optional<SimOptions> options;  // none on an error or --help
    std::string error;  // one line, when options is none and help is false
    bool help = false;
};
