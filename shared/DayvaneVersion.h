#pragma once

#include <string_view>

namespace dayvane {

// The version both bundles carry: logged at start, named in the settings'
// welcome and footer, stored as the welcome marker.
inline constexpr std::string_view kDayvaneVersion = "3.0.2";

}  // namespace dayvane
