#pragma once

#include <string_view>

#include <foundation/PlistValue.h>

namespace dayvane {

// The values the settings panes can store, for a preferences file edited by
// hand: font sizes 10 to 28 points, entry caps 0 (no cap) to 100, colours as
// three whole numbers 0 to 255, background opacities 0 to 1. A value outside
// them is said once a process in one log line naming the key and the value,
// and the key's default serves for the run; the file is left as it is. Keys
// without a range here (intervals, which a pane corrects itself, switches,
// fonts, calendars) pass as they are. Main thread only.
class PreferenceRanges {
public:
    // Whether the panes could have stored `value` under `key`; false says so
    // in one log line (once per key and value).
    static bool isSettable(std::string_view key, const PlistValue& value);
    // `preferences` without the values the panes could not have stored.
    static NSDictionary settableOnly(NSDictionary preferences);
};

}  // namespace dayvane
