/*
 * Fits a settings pane's rows to two stored flags. A showing runs through viewWillAppear, which
 * hides the rows for events in progress if they are not wanted, then gathers the location rows
 * into _locationSpecifiers and takes them out if their switch is off. showLocations later inserts
 * or removes that gathered list, so it relies on a showing having come first. The registrar ties
 * the setter and the getter to the selector names under which they are called.
 */
#include "settings-bundle/AppearanceController.h"

#include <algorithm>
#include <optional>
#include <string>

#include <runtime/ObjcClassRegistrar.h>

#include "settings-bundle/FontNameConverter.h"
#include "settings-bundle/HostListController.h"
#include "shared/PreferenceKeys.h"
#include "shared/PreferencesFile.h"

namespace dayvane {

namespace {

const ObjcClassRegistrar
    registrar(AppearanceController::className, LocalizedListController::className, [](ObjcClass& cls) {
        PSListController::addFactory<AppearanceController>(cls);
        PSListController::addSetter<AppearanceController>(
            cls, "showLocations:specifier:", &AppearanceController::showLocations);
        PSListController::addGetter<AppearanceController>(cls, "fontName:", &AppearanceController::fontName);
    });

// The match is on the beginning of the displayed name, so longer names that start with the prefix
// count too. A null row or one without a name does not match.
bool isCurrentColorRow(const std::shared_ptr<PSSpecifier>& specifier)
{
    return specifier && specifier->name() && specifier->name()->starts_with(AppearanceController::kCurrentColorPrefix);
}

// Unlike the lock screen's default, a missing key or file counts as false.
bool storedShowCurrentEvent()
{
    std::optional<NSDictionary> stored = PreferencesFile().read();
    return stored && objectForKey(*stored, std::string(PreferenceKeys::showCurrentEvent)).boolValue();
}

}  // namespace

void AppearanceController::viewWillBecomeVisible(const std::shared_ptr<PSSpecifier>& source)
{
    LocalizedListController::viewWillBecomeVisible(source);
    viewWillAppear(false);
}

void AppearanceController::viewWillAppear(bool animated)
{
    // The base version is called only if the host's list controller has this method; the rules
    // below run either way.
    if (hostListControllerImplements("viewWillAppear:"))
        LocalizedListController::viewWillAppear(animated);

    std::shared_ptr<PSSpecifier> locationsSwitch = specifierForID(kLocationsID);
    _showLocationsSpecifier = locationsSwitch;
    if (locationsSwitch)
        locationsSwitch->setTarget(self());

    bool showCurrentEvent = storedShowCurrentEvent();
    if (!showCurrentEvent) {
        // A copy: hiding changes the list.
        PSSpecifierArray shown = specifiers();
        for (const std::shared_ptr<PSSpecifier>& specifier : shown) {
            if (isCurrentColorRow(specifier))
                removeSpecifier(specifier, true);
        }
    }

    int group = 0;
    int row = 0;
    // Without the group the method ends here, and _locationSpecifiers keeps what it held before.
    if (!getGroup(group, row, kLocationAppearanceID))
        return;
    // A group of five entries gives three location rows. A group of one gives none, because the
    // min() below keeps the start from passing the end.
    PSSpecifierArray inGroup = specifiersInGroup(group);
    // After the group row and the switch.
    PSSpecifierArray locationRows(inGroup.begin() + std::min<std::ptrdiff_t>(2, std::ssize(inGroup)), inGroup.end());
    // A "Current Color" row hidden above must not come back with the switch.
    if (!showCurrentEvent)
        std::erase_if(locationRows, isCurrentColorRow);
    // The rows are kept before they are removed, since showLocations needs this list to put them
    // back.
    _locationSpecifiers = std::move(locationRows);
    if (!readPreferenceValue(locationsSwitch).boolValue())
        removeContiguousSpecifiers(_locationSpecifiers, true);
}

void AppearanceController::showLocations(const PlistValue& value, const std::shared_ptr<PSSpecifier>& specifier)
{
    setPreferenceValue(value, specifier);
    if (value.boolValue()) {
        // The switch row is held weakly and may be gone or never found; the row passed in then
        // marks the place to insert after.
        std::shared_ptr<PSSpecifier> locationsSwitch = _showLocationsSpecifier.lock();
        insertContiguousSpecifiers(_locationSpecifiers, locationsSwitch ? locationsSwitch : specifier, true);
    } else {
        removeContiguousSpecifiers(_locationSpecifiers, true);
    }
}

PlistValue AppearanceController::fontName(const std::shared_ptr<PSSpecifier>& specifier)
{
    PlistValue stored = readPreferenceValue(specifier);
    const std::string* storedName = stored.text();
    // A missing value or one that is not text gives an empty result, so the table is not asked.
    if (!storedName)
        return {};
    std::optional<std::string> formatted = FontNameConverter::instance().formattedFontName(*storedName);
    return formatted ? PlistValue(std::move(*formatted)) : PlistValue();
}

}  // namespace dayvane
