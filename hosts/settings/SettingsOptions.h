#pragma once

#include <optional>
#include <string>
#include <vector>

#include "SettingsStep.h"
#include "common/DeviceOptions.h"

// The options of dayvane-settings. Parsing checks every value's form, each
// step's too; what needs the device is checked by the session.
class SettingsOptions {
public:
    struct ParseResult;

    static ParseResult parse(const std::vector<std::string>& arguments);
    static std::string usage();

    // --root, --timezone, --locale, --screen, --calendars.
    const DeviceOptions& device() const { return device_; }
    // The label of the Settings entry opened at start; none (--list): the
    // Settings list stays on top.
    const std::optional<std::string>& entry() const { return entry_; }
    const std::vector<SettingsStep>& steps() const { return steps_; }
    bool traces() const { return trace_; }
    const std::optional<std::string>& pngPath() const { return pngPath_; }
    // "-" is standard output; the text is then not printed.
    const std::optional<std::string>& dumpPath() const { return dumpPath_; }

private:
    DeviceOptions device_;
    std::optional<std::string> entry_ = std::string("Dayvane");
    std::vector<SettingsStep> steps_;
    bool trace_ = false;
    std::optional<std::string> pngPath_;
    std::optional<std::string> dumpPath_;
};

struct SettingsOptions::ParseResult {
    std::optional<SettingsOptions> options;  // none on an error or --help
    std::string error;  // one line, when options is none and help is false
    bool help = false;
};
