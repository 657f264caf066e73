#pragma once

#include <memory>
#include <string_view>

#include <foundation/PlistValue.h>
#include <preferences/PSSpecifier.h>

#include "settings-bundle/LocalizedListController.h"

namespace dayvane {

// The appearance pane: colours, fonts and the location line of the
// lock-screen list, from the resource "Appearance". Beyond what the host
// does for bound rows it hides the rows that have no effect: the "Current
// Color" rows while events in progress are not listed, and the location
// rows while the location line is off, which come back right below the
// "Locations" switch when it is turned on. Font rows show the stored font
// by its display name. Main thread only.
class AppearanceController : public LocalizedListController {
public:
    static constexpr std::string_view className = "AppearanceController";
    static constexpr std::string_view kLocationsID = "Locations";
    static constexpr std::string_view kLocationAppearanceID = "Location Appearance";
    // The shown (translated) name of a row for an event in progress begins with it.
    static constexpr std::string_view kCurrentColorPrefix = "Current Color";

    void viewWillBecomeVisible(const std::shared_ptr<PSSpecifier>& source) override;
    // Applies both rules afresh from the stored values, on every showing.
    void viewWillAppear(bool animated) override;

    // The "Locations" switch's setter: stores the value, then shows or
    // hides the location rows.
    void showLocations(const PlistValue& value, const std::shared_ptr<PSSpecifier>& specifier);
    // A font row's getter: the display name of the stored font name; none
    // when it is not in the font-name table.
    PlistValue fontName(const std::shared_ptr<PSSpecifier>& specifier);

    // The rows shown and hidden with the switch, as collected at the last showing.
    const PSSpecifierArray& locationSpecifiers() const { return _locationSpecifiers; }

private:
    std::weak_ptr<PSSpecifier> _showLocationsSpecifier;  // a row of the pane's list
    PSSpecifierArray _locationSpecifiers;
};

}  // namespace dayvane
