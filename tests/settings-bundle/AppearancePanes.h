#pragma once

#include <memory>
#include <string_view>

class PSRootController;
class SettingsPaneDevice;

namespace dayvane {
class AppearanceController;
class FontListController;
}  // namespace dayvane

// The appearance pane as the user reaches it: the root pane shown at the
// bottom of `stack` (its welcome taken away), then its "Appearance" row
// tapped. None when either pane does not open.
std::shared_ptr<dayvane::AppearanceController> openAppearancePane(PSRootController& stack, SettingsPaneDevice& device);

// The font list that the font row `fontRowID` of the appearance pane on top
// of `stack` opens; none when it does not open.
std::shared_ptr<dayvane::FontListController> openFontList(PSRootController& stack, std::string_view fontRowID);
