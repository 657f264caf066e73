#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lockscreen/LockScreenOptions.h"

// The options of dayvane-saver. The device, its calendars and what the
// picture shows are given as to dayvane-lockscreen and read by its parser;
// the window to draw in is the saver's own: --window-id (-window-id as a
// screen saver daemon passes it), else $XSCREENSAVER_WINDOW, else -root
// (or --root without a folder, as xscreensaver passes it), else a window
// of its own.
class SaverOptions {
public:
    struct ParseResult;

    // `environmentWindow` is $XSCREENSAVER_WINDOW (none when not set).
    static ParseResult parse(const std::vector<std::string>& arguments, const char* environmentWindow);
    static std::string usage();

    enum class Target { OwnWindow, GivenWindow, RootWindow };
    Target target() const { return target_; }
    // The window to draw in, for GivenWindow.
    std::uint32_t windowId() const { return windowId_; }

    // --root, --calendars, --timezone, --locale, --list-frame, --no-clock,
    // --transparent, --scale (pixels a point; 1 unless given). The screen's
    // size is the window's, set once the window is known.
    const LockScreenOptions& lockScreen() const { return lockScreen_; }

    // "0x4a00003" or "77594627"; none for anything else, 0 included.
    static std::optional<std::uint32_t> parseWindowId(const std::string& text);

private:
    Target target_ = Target::OwnWindow;
    std::uint32_t windowId_ = 0;
    LockScreenOptions lockScreen_;
};

struct SaverOptions::ParseResult {
    std::optional<SaverOptions> options;  // none on an error or --help
    std::string error;  // one line, when options is none and help is false
    bool help = false;
};
