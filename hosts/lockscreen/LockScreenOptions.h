#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <coregraphics/CGGeometry.h>

#include "common/DeviceOptions.h"
#include "common/IsoMoment.h"

// What the lock screen does before its picture is taken, in the order given.
struct LockScreenAction {
    enum class Kind { ShowKeypad, HideKeypad, Relock, Run };
    Kind kind = Kind::Run;
    long count = 0;  // Relock: how many lock cycles
    double seconds = 0;  // Run: how long
};

// The options of dayvane-lockscreen. Parsing checks every value's form; what
// needs the device (a zone name, a folder) is checked by the session.
class LockScreenOptions {
public:
    struct ParseResult;

    // `runtimeFolder` is $XDG_RUNTIME_DIR, where a --png without a file goes.
    static ParseResult parse(const std::vector<std::string>& arguments, const char* runtimeFolder = nullptr);
    static std::string usage();

    // --root, --timezone, --locale, --screen, --calendars.
    const DeviceOptions& device() const { return device_; }
    double screenWidth() const { return device_.screenWidth(); }
    double screenHeight() const { return device_.screenHeight(); }
    void setScreenSize(double width, double height) { device_.setScreenSize(width, height); }
    // Pixels a point in the picture.
    double scale() const { return scale_; }
    // Each a calendar file or a folder of calendars, in the order given;
    // empty: the device's own folder.
    const std::vector<std::filesystem::path>& calendars() const { return device_.calendars(); }
    // None: the real clock.
    const std::optional<IsoMoment>& at() const { return at_; }
    const std::optional<std::string>& pngPath() const { return pngPath_; }
    // Whether the picture's path is the default one (its folder is ours to make).
    bool pngPathIsDefault() const { return pngPathIsDefault_; }
    // "-" is standard output.
    const std::optional<std::string>& dumpPath() const { return dumpPath_; }
    bool printsText() const { return text_; }
    bool printsStats() const { return stats_; }
    const std::vector<LockScreenAction>& actions() const { return actions_; }

    // Keep the picture current until stopped (or for followSeconds()).
    bool follows() const { return follow_; }
    std::optional<double> followSeconds() const;
    bool showsClock() const { return clock_; }
    bool isTransparent() const { return transparent_; }
    // Where the list stands on the screen, in points: the one given, else
    // on a wide screen with room between the bars a column at the right
    // there, else none
    // (the lock screen's own middle area).
    std::optional<CGRect> listFrame() const;

    // The list column's width on a wide screen, and its distance from the edge.
    static constexpr double kColumnWidth = 400;
    static constexpr double kColumnMargin = 40;

private:
    DeviceOptions device_;
    double scale_ = 2;
    std::optional<IsoMoment> at_;
    std::optional<std::string> pngPath_;
    bool pngPathIsDefault_ = false;
    std::optional<std::string> dumpPath_;
    bool text_ = false;
    bool stats_ = false;
    bool follow_ = false;
    bool clock_ = true;
    bool transparent_ = false;
    std::optional<CGRect> listFrame_;
    std::vector<LockScreenAction> actions_;
};

struct LockScreenOptions::ParseResult {
    std::optional<LockScreenOptions> options;  // none on an error or --help
    std::string error;  // one line, when options is none and help is false
    bool help = false;
    std::string warning;  // one line to say before going on (a list with no room); empty for none
};
