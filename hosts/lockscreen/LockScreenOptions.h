#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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

    static ParseResult parse(const std::vector<std::string>& arguments);
    static std::string usage();

    // --root, --timezone, --locale, --screen.
    const DeviceOptions& device() const { return device_; }
    double screenWidth() const { return device_.screenWidth(); }
    double screenHeight() const { return device_.screenHeight(); }
    const std::optional<std::filesystem::path>& calendars() const { return calendars_; }
    // None: the real clock.
    const std::optional<IsoMoment>& at() const { return at_; }
    const std::optional<std::string>& pngPath() const { return pngPath_; }
    // "-" is standard output.
    const std::optional<std::string>& dumpPath() const { return dumpPath_; }
    bool printsText() const { return text_; }
    bool printsStats() const { return stats_; }
    const std::vector<LockScreenAction>& actions() const { return actions_; }

private:
    DeviceOptions device_;
    std::optional<std::filesystem::path> calendars_;
    std::optional<IsoMoment> at_;
    std::optional<std::string> pngPath_;
    std::optional<std::string> dumpPath_;
    bool text_ = false;
    bool stats_ = false;
    std::vector<LockScreenAction> actions_;
};

struct LockScreenOptions::ParseResult {
    std::optional<LockScreenOptions> options;  // none on an error or --help
    std::string error;  // one line, when options is none and help is false
    bool help = false;
};
