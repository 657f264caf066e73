/*
 * Greets the user once per version and keeps dependent rows in step with the settings they hang
 * on. Creating the pane compares the stored version marker with the built-in one and, if they
 * differ, shows an alert. Each showing looks up the rows by identifier, keeps them in members and
 * applies the rules for separators and interval starts. The setters work on those kept rows, so a
 * showing has to come before them. Row values go through the preference calls of the base class,
 * while the marker and the calendar count use PreferencesFile directly.
 */
#include "settings-bundle/DayvaneSettings.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <foundation/DeviceRoot.h>
#include <foundation/NSString.h>
#include <foundation/PlistValue.h>
#include <runtime/ObjcClassRegistrar.h>
#include <uikit/UIAlertView.h>
#include <uikit/UIApplication.h>

#include "settings-bundle/DonationAddress.h"
#include "shared/DayvaneVersion.h"
#include "shared/PreferenceKeys.h"
#include "shared/PreferencesFile.h"

namespace dayvane {

namespace {

const ObjcClassRegistrar registrar(DayvaneSettings::className, LocalizedListController::className, [](ObjcClass& cls) {
    PSListController::addFactory<DayvaneSettings>(cls);
    PSListController::addSetter<DayvaneSettings>(cls, "showSeparators:specifier:", &DayvaneSettings::showSeparators);
    PSListController::addSetter<DayvaneSettings>(cls, "setMaxInterval:specifier:", &DayvaneSettings::setMaxInterval);
    PSListController::addGetter<DayvaneSettings>(cls, "calendarsValue:", &DayvaneSettings::calendarsValue);
    PSListController::addAction<DayvaneSettings>(cls, "donateClicked:", &DayvaneSettings::donateClicked);
});

// One choice for the start of the period: unit is the value stored, title the text before
// translation, and fromInterval the smallest interval at which the choice is offered.
struct IntervalStart {
    int unit;
    const char* title;
    int fromInterval;
};

// The first is offered whatever the interval, also a negative one.
constexpr IntervalStart kIntervalStarts[] = {
    {DayvaneSettings::kStartOfDay, "Today", std::numeric_limits<int>::min()},
    {DayvaneSettings::kStartOfWeek, "This Week", DayvaneSettings::kWeekInterval},
    {DayvaneSettings::kStartOfMonth, "This Month", DayvaneSettings::kMonthInterval},
};

// True only if the path resolves and nothing is there. symlink_status does not follow links, so a
// dangling link counts as present, and a failure such as denied access gives a type other than
// not_found. The error_code form keeps such failures from throwing.
bool isMissing(const std::string& devicePath)
{
    std::optional<std::filesystem::path> file = DeviceRoot::resolve(devicePath);
    std::error_code error;
    return file && std::filesystem::symlink_status(*file, error).type() == std::filesystem::file_type::not_found;
}

}  // namespace

std::shared_ptr<PSListController> DayvaneSettings::init()
{
    std::shared_ptr<PSListController> made = LocalizedListController::init();
    internalInit(CGRectNull);
    return made;
}

std::shared_ptr<PSListController> DayvaneSettings::initForContentSize(CGSize size)
{
    std::shared_ptr<PSListController> made = LocalizedListController::initForContentSize(size);
    internalInit(CGRectMake(0, 0, size.width, size.height));
    return made;
}

void DayvaneSettings::internalInit(CGRect)
{
    const std::string version(kDayvaneVersion);
    PreferencesFile preferences;
    std::optional<NSDictionary> stored = preferences.read();
    if (stored) {
        const PlistValue& shown = objectForKey(*stored, std::string(PreferenceKeys::welcomeShown));
        // The marker must be text equal to the built-in version; any other text, older or newer,
        // or another kind of value leads to the alert.
        if (shown.text() && *shown.text() == version)
            return;
        // Only this key changes: what the other side wrote since is kept,
        // and a file that went away meanwhile is not made again.
        preferences.updateKeys({{std::string(PreferenceKeys::welcomeShown), version}},
                               PreferencesFile::WhenMissing::WriteNothing);
    } else if (isMissing(preferences.devicePath())) {
        // A device without the file yet has nothing to lose: the marker
        // starts it, or the alert would greet every opening until another
        // write made the file. A file there that cannot be read stays as it is.
        preferences.updateKeys({{std::string(PreferenceKeys::welcomeShown), version}},
                               PreferencesFile::WhenMissing::Create);
    }
    // Reached when the marker is absent or different, and also when a file is there but cannot be
    // read. In that last case no marker was written, so the alert comes again the next time the
    // pane is made.
    auto alert = std::make_shared<UIAlertView>(
        std::string(kWelcomeTitle), NSString::stringWithFormat(kWelcomeMessageFormat, version),
        std::weak_ptr<UIAlertViewDelegate>(), std::string(kWelcomeButton), std::vector<std::string>());
    alert->show();
}

const PSSpecifierArray& DayvaneSettings::specifiers()
{
    if (_specifiers)
        return *_specifiers;
    return keepLocalized(loadSpecifiersFromPlistName(kSpecifierResource, *this));
}

void DayvaneSettings::viewWillBecomeVisible(const std::shared_ptr<PSSpecifier>& source)
{
    LocalizedListController::viewWillBecomeVisible(source);
    viewWillAppear(false);
}

void DayvaneSettings::viewWillAppear(bool animated)
{
    LocalizedListController::viewWillAppear(animated);
    // The rows must be looked up before the calls further down, since setMaxInterval returns early
    // without _intervalStartsSpecifier and would leave the choices unset.
    _spearatorSpecifier = specifierForID(kDateSeparatorsID);
    _spearatorColorSpecifier = specifierForID(kSeparatorColorID);
    _intervalStartsSpecifier = specifierForID(kIntervalStartsID);

    if (_spearatorSpecifier && _spearatorColorSpecifier && !readPreferenceValue(_spearatorSpecifier).boolValue())
        removeSpecifier(_spearatorColorSpecifier, true);

    // The setter is run with the value the row already has, for its side effect: it builds the
    // list of interval starts and corrects a stored start that no longer fits.
    if (std::shared_ptr<PSSpecifier> maxInterval = specifierForID(kMaxIntervalID))
        setMaxInterval(readPreferenceValue(maxInterval), maxInterval);

    // Makes the row ask calendarsValue again, as the count may have changed in the calendar pane
    // since the last showing.
    reloadSpecifierID(kCalendarsID);
}

void DayvaneSettings::showSeparators(const PlistValue& value, const std::shared_ptr<PSSpecifier>& specifier)
{
    setPreferenceValue(value, specifier);
    if (!_spearatorColorSpecifier)
        return;
    // The colour row goes in after the separators switch; the row passed in stands in for the
    // switch if the lookup did not find it.
    if (value.boolValue())
        insertSpecifier(_spearatorColorSpecifier, _spearatorSpecifier ? _spearatorSpecifier : specifier, true);
    else
        removeSpecifier(_spearatorColorSpecifier, true);
}

void DayvaneSettings::setMaxInterval(const PlistValue& value, const std::shared_ptr<PSSpecifier>& specifier)
{
    setPreferenceValue(value, specifier);
    if (!_intervalStartsSpecifier)
        return;

    const int interval = value.intValue();
    NSArray values;
    std::vector<std::string> titles;
    // An interval equal to kWeekInterval passes the test for "This Week", while one less skips it.
    // Values and titles grow together, so equal positions belong to the same choice.
    for (const IntervalStart& start : kIntervalStarts) {
        if (interval < start.fromInterval)
            continue;
        values.emplace_back(start.unit);
        titles.push_back(localizedString(start.title));
    }
    _intervalStartsSpecifier->setValues(values, titles);

    // The longest period still offered takes the place of one that is not.
    const PlistValue stored = readPreferenceValue(_intervalStartsSpecifier);
    // The first table entry starts at the smallest int, so no interval skips it and values.back()
    // has an element to return. If the start of the month is stored and the interval drops to
    // kWeekInterval, the month is no longer found and the start of the week is stored instead. A
    // missing stored value is filled in the same way.
    if (std::find(values.begin(), values.end(), stored) == values.end())
        setPreferenceValue(values.back(), _intervalStartsSpecifier);
}

// The count is returned as text: three listed calendars give "3" and a stored empty list gives
// "0", while a missing file or list gives an empty string.
PlistValue DayvaneSettings::calendarsValue(const std::shared_ptr<PSSpecifier>&)
{
    std::optional<NSDictionary> stored = PreferencesFile().read();
    if (!stored)
        return std::string();
    const NSArray* calendars = objectForKey(*stored, std::string(PreferenceKeys::visibleCalendars)).array();
    if (!calendars)
        return std::string();  // none stored, or not a list the pane could count
    return NSString::stringWithFormat("%d", static_cast<int>(calendars->size()));
}

void DayvaneSettings::donateClicked(const std::shared_ptr<PSSpecifier>&)
{
    UIApplication::sharedApplication().openURL(DonationAddress::url());
}

}  // namespace dayvane
