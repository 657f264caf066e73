/*
 * Reaches the panes by selecting rows, so the tests get controllers that the host framework built
 * and put on the stack itself.
 */
#include "AppearancePanes.h"

#include <preferences/PSListController.h>
#include <preferences/PSRootController.h>

#include "SettingsPaneDevice.h"
#include "settings-bundle/AppearanceController.h"
#include "settings-bundle/DayvaneSettings.h"
#include "settings-bundle/FontListController.h"

std::shared_ptr<dayvane::AppearanceController> openAppearancePane(PSRootController& stack, SettingsPaneDevice& device)
{
    std::shared_ptr<PSListController> root = SettingsPaneDevice::makePane(dayvane::DayvaneSettings::className);
    if (!root)
        return nullptr;
    stack.pushController(root);
    device.takeAlerts();
    root->didSelectSpecifier(root->specifierForID("Appearance"));
    // If the tap opened nothing, the root pane is still on top and the cast gives null.
    return std::dynamic_pointer_cast<dayvane::AppearanceController>(stack.topController());
}

std::shared_ptr<dayvane::FontListController> openFontList(PSRootController& stack, std::string_view fontRowID)
{
    std::shared_ptr<PSListController> appearance = stack.topController();
    if (!appearance)
        return nullptr;
    // The appearance pane has to be on top already, since the row is looked up there.
    appearance->didSelectSpecifier(appearance->specifierForID(fontRowID));
    return std::dynamic_pointer_cast<dayvane::FontListController>(stack.topController());
}
