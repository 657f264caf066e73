/*
 * Turns two preference dictionaries into typed answers, with a fallback for each value that is
 * missing or of an unusable kind. Getters look their key up on every call through the small
 * helpers below, which return null for such values, so the default is chosen at the point of use.
 * Colour and font getters pass their keys and defaults down to colorFromString and fontWithName.
 * setVisibleCalendars is the one method that changes the settings held in memory, and
 * visibleCalendars answers with the new list from then on. Only viewedTimeZone reads the second
 * dictionary.
 */
#include "plugin/settings/CalendarSettings.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <foundation/NSString.h>
#include <foundation/PropertyListFile.h>
#include <foundation/ValueConversion.h>

#include "shared/PreferenceKeys.h"
#include "shared/PreferenceRanges.h"
#include "shared/PreferencesFile.h"

namespace dayvane {
namespace {

constexpr std::string_view kViewedTimeZoneAutomaticKey = "ViewedTimeZoneAutomatic";
constexpr std::string_view kViewedTimeZoneKey = "ViewedTimeZone";

// Default colours are written in the same text form as stored ones, so both go through one parser.
constexpr std::string_view kBlack = "0 0 0";
constexpr std::string_view kWhite = "255 255 255";
constexpr std::string_view kBlue = "0 0 255";
constexpr double kBackgroundAlpha = 0.5;
constexpr std::string_view kHelvetica = "Helvetica";
constexpr std::string_view kHelveticaBold = "Helvetica-Bold";

// The pointer reaches into the dictionary, so it is good only until that entry is replaced or
// removed. The getters finish with it before they return.
const PlistValue* stored(const NSDictionary& dictionary, std::string_view key)
{
    auto found = dictionary.find(std::string(key));
    return found == dictionary.end() ? nullptr : &found->second;
}

// What the value conversions read: a number or a text. Anything else counts
// as absent rather than as zero, so it falls back to the key's default.
const PlistValue* convertible(const NSDictionary& dictionary, std::string_view key)
{
    const PlistValue* value = stored(dictionary, key);
    return value && (value->isNumber() || value->isText()) ? value : nullptr;
}

// Stricter than convertible: a number stored where a name or a colour belongs counts as absent.
// Callers may therefore dereference text() on a non-null result.
const PlistValue* text(const NSDictionary& dictionary, std::string_view key)
{
    const PlistValue* value = stored(dictionary, key);
    return value && value->isText() ? value : nullptr;
}

// The default stands in for absence only: a stored 0 is converted like any other number, even
// where the default is true.
bool boolFor(const NSDictionary& dictionary, std::string_view key, bool defaultValue)
{
    const PlistValue* value = convertible(dictionary, key);
    return value ? value->boolValue() : defaultValue;
}

}  // namespace

// Only the first dictionary is filtered by settableOnly. The second is kept as read, so
// viewedTimeZone has to check the kinds of its values itself.
CalendarSettings::CalendarSettings()
    : _settings(PreferenceRanges::settableOnly(PreferencesFile().read().value_or(NSDictionary{}))),
      _mobilecalSettings(PropertyListFile::dictionaryWithContentsOfFile(kMobilecalPath).value_or(NSDictionary{}))
{
}

int CalendarSettings::maxEntriesDisplayed() const
{
    const PlistValue* value = convertible(_settings, PreferenceKeys::maxEntriesDisplayed);
    if (!value)
        return 10;
    // The device's integers are 32 bits wide: a larger count saturates.
    std::int64_t count = value->integerValue();
    // A stored 3000000000 becomes 2147483647, where a bare cast would give a negative number. Zero
    // and negative counts within the range pass through unchanged, so callers must expect them.
    return static_cast<int>(
        std::clamp<std::int64_t>(count, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

double CalendarSettings::maxTimeInterval() const
{
    const PlistValue* value = convertible(_settings, PreferenceKeys::maxTimeInterval);
    // The default is one week: 7 days of 86400 seconds make 604800.
    return value ? value->doubleValue() : 604800.0;
}

unsigned CalendarSettings::intervalStarts() const
{
    const PlistValue* value = convertible(_settings, PreferenceKeys::intervalStarts);
    // The cast does no range check: a converted -1 would come back as 4294967295, not as the
    // default.
    return value ? static_cast<unsigned>(value->intValue()) : 16u;
}

bool CalendarSettings::showCurrentEvent() const
{
    return boolFor(_settings, PreferenceKeys::showCurrentEvent, true);
}

bool CalendarSettings::showSeparators() const
{
    return boolFor(_settings, PreferenceKeys::showSeparators, true);
}

bool CalendarSettings::showLocations() const
{
    return boolFor(_settings, PreferenceKeys::showLocations, true);
}

bool CalendarSettings::showDots() const
{
    // Unlike the other switches here, this one is off until a value is stored.
    return boolFor(_settings, PreferenceKeys::showDots, false);
}

LockScreenDetails CalendarSettings::lockScreenDetails() const
{
    // A new enumerator needs a row here, or its stored text is read as All.
    static constexpr std::pair<std::string_view, LockScreenDetails> kStored[] = {
        {"privateBusy", LockScreenDetails::PrivateBusy},
        {"privateHidden", LockScreenDetails::PrivateHidden},
        {"allBusy", LockScreenDetails::AllBusy},
    };
    if (const PlistValue* value = text(_settings, PreferenceKeys::lockScreenDetails)) {
        for (const auto& [stored, details] : kStored) {
            // The comparison is exact, including case: "allbusy" matches no row and ends at All.
            // Inside this loop, stored is the row's text and hides the helper function of the same
            // name.
            if (*value->text() == stored)
                return details;
        }
    }
    return LockScreenDetails::All;
}

std::optional<NSArray> CalendarSettings::visibleCalendars() const
{
    const PlistValue* value = stored(_settings, PreferenceKeys::visibleCalendars);
    // An empty stored list is still a list and is returned as one, so callers can tell an empty
    // choice from no choice at all.
    if (!value || !value->array())
        return std::nullopt;
    return *value->array();
}

void CalendarSettings::setVisibleCalendars(NSArray calendars)
{
    PlistValue list(std::move(calendars));
    // The list is copied here and moved only in the file update below. The other way round, the
    // settings would keep a moved-from value.
    _settings[std::string(PreferenceKeys::visibleCalendars)] = list;
    // Only this key is ours to change: whatever else the file holds now,
    // also what the settings bundle wrote after we read it, stays.
    PreferencesFile().updateKeys({{std::string(PreferenceKeys::visibleCalendars), std::move(list)}},
                                 PreferencesFile::WhenMissing::Create);
}

// The named zone is used only when three checks pass: the automatic flag is stored and false, the
// name is stored as text, and the name resolves to a zone. With the flag at 0 and "Europe/Paris"
// the result is Paris; with the flag at 1, or missing, the same name is ignored and the local zone
// is returned.
std::shared_ptr<const NSTimeZone> CalendarSettings::viewedTimeZone() const
{
    std::shared_ptr<const NSTimeZone> local = NSTimeZone::localTimeZone();
    const PlistValue* automatic = convertible(_mobilecalSettings, kViewedTimeZoneAutomaticKey);
    if (!automatic || automatic->boolValue())
        return local;
    const PlistValue* name = text(_mobilecalSettings, kViewedTimeZoneKey);
    if (!name)
        return local;
    std::shared_ptr<const NSTimeZone> viewed = NSTimeZone::timeZoneWithName(*name->text());
    // A name that resolves to no zone falls back as well, so a bad name never reaches the caller
    // as null.
    return viewed ? viewed : local;
}

std::shared_ptr<UIColor> CalendarSettings::colorFromString(const PlistValue* string, const PlistValue* alpha,
                                                           std::string_view defaultColor, double defaultAlpha) const
{
    // The view borrows either the stored text or the caller's default, both of which outlive this
    // call.
    std::string_view colorText = string && string->text() ? std::string_view(*string->text()) : defaultColor;
    float red = 0, green = 0, blue = 0;
    // Only exactly three parts make a colour: any other text is black, not
    // the default, and nothing is clamped.
    std::vector<std::string> parts = NSString::componentsSeparatedByString(colorText, " ");
    // "255 128 0" gives about 1.0, 0.5 and 0.0. "255,128,0" is a single part, and a doubled space
    // adds an empty part, so both of these end up black.
    if (parts.size() == 3) {
        // The divisor is a double on purpose: in integer division, 128 / 255 would be 0.
        red = static_cast<float>(ValueConversion::intValue(parts[0]) / 255.0);
        green = static_cast<float>(ValueConversion::intValue(parts[1]) / 255.0);
        blue = static_cast<float>(ValueConversion::intValue(parts[2]) / 255.0);
    }
    // Opacity is settled apart from the colour, so text that falls back to black still gets its
    // stored alpha.
    double opacity = alpha ? alpha->doubleValue() : defaultAlpha;
    return UIColor::colorWithRed(red, green, blue, static_cast<float>(opacity));
}

// Name and size fall back independently: a stored size applies to the default font when no name is
// stored, and the reverse.
std::shared_ptr<UIFont> CalendarSettings::fontWithName(const PlistValue* name, const PlistValue* size,
                                                       std::string_view defaultName, float defaultSize) const
{
    std::string_view fontName = name && name->text() ? std::string_view(*name->text()) : defaultName;
    float pointSize = size ? size->floatValue() : defaultSize;
    return UIFont::fontWithName(fontName, pointSize);
}

std::shared_ptr<UIColor> CalendarSettings::color(std::string_view colorKey, std::string_view defaultColor) const
{
    // With no alpha value passed, the default of 1.0 applies and the colour is fully opaque.
    return colorFromString(text(_settings, colorKey), nullptr, defaultColor, 1.0);
}

// Despite the parameter's name, the number under transparencyKey is used as opacity: 1 is solid
// and 0 is invisible.
std::shared_ptr<UIColor> CalendarSettings::color(std::string_view colorKey, std::string_view transparencyKey,
                                                 std::string_view defaultColor, double defaultAlpha) const
{
    return colorFromString(text(_settings, colorKey), convertible(_settings, transparencyKey), defaultColor,
                           defaultAlpha);
}

std::shared_ptr<UIFont> CalendarSettings::font(std::string_view nameKey, std::string_view sizeKey,
                                               std::string_view defaultName, float defaultSize) const
{
    return fontWithName(text(_settings, nameKey), convertible(_settings, sizeKey), defaultName, defaultSize);
}

float CalendarSettings::fontSize(std::string_view sizeKey, float defaultSize) const
{
    const PlistValue* size = convertible(_settings, sizeKey);
    return size ? size->floatValue() : defaultSize;
}

std::shared_ptr<UIColor> CalendarSettings::headerBackgroundColor() const
{
    // The two defaults are separate: storing only a colour keeps the 0.5 opacity, and storing only
    // an opacity keeps black.
    return color(PreferenceKeys::headerBackgroundColor, PreferenceKeys::headerBackgroundTransparency, kBlack,
                 kBackgroundAlpha);
}

std::shared_ptr<UIColor> CalendarSettings::headerTextColor() const
{
    // Text colours have no transparency key and are therefore opaque. The plain ones default to
    // white, their "current" counterparts to blue.
    return color(PreferenceKeys::headerTextColor, kWhite);
}

std::shared_ptr<UIColor> CalendarSettings::headerCurrentColor() const
{
    return color(PreferenceKeys::headerCurrentColor, kBlue);
}

std::shared_ptr<UIColor> CalendarSettings::entryBackgroundColor() const
{
    return color(PreferenceKeys::entryBackgroundColor, PreferenceKeys::entryBackgroundTransparency, kBlack,
                 kBackgroundAlpha);
}

std::shared_ptr<UIColor> CalendarSettings::titleTextColor() const
{
    return color(PreferenceKeys::titleTextColor, kWhite);
}

std::shared_ptr<UIColor> CalendarSettings::titleCurrentColor() const
{
    return color(PreferenceKeys::titleCurrentColor, kBlue);
}

std::shared_ptr<UIColor> CalendarSettings::locationTextColor() const
{
    return color(PreferenceKeys::locationTextColor, kWhite);
}

std::shared_ptr<UIColor> CalendarSettings::locationCurrentColor() const
{
    return color(PreferenceKeys::locationCurrentColor, kBlue);
}

std::shared_ptr<UIColor> CalendarSettings::timeTextColor() const
{
    return color(PreferenceKeys::timeTextColor, kWhite);
}

std::shared_ptr<UIColor> CalendarSettings::timeCurrentColor() const
{
    return color(PreferenceKeys::timeCurrentColor, kBlue);
}

std::shared_ptr<UIColor> CalendarSettings::separatorColor() const
{
    return color(PreferenceKeys::separatorColor, kWhite);
}

std::shared_ptr<UIFont> CalendarSettings::headerFont() const
{
    return font(PreferenceKeys::headerFont, PreferenceKeys::headerFontSize, kHelveticaBold, 17.0f);
}

std::shared_ptr<UIFont> CalendarSettings::titleFont() const
{
    return font(PreferenceKeys::titleFont, PreferenceKeys::titleFontSize, kHelveticaBold, 17.0f);
}

std::shared_ptr<UIFont> CalendarSettings::locationFont() const
{
    // The one font of the four that defaults to the regular weight.
    return font(PreferenceKeys::locationFont, PreferenceKeys::locationFontSize, kHelvetica, 14.0f);
}

std::shared_ptr<UIFont> CalendarSettings::timeFont() const
{
    return font(PreferenceKeys::timeFont, PreferenceKeys::timeFontSize, kHelveticaBold, 14.0f);
}

float CalendarSettings::headerFontSize() const
{
    // The default must equal the one in headerFont; otherwise, with no size stored, the reported
    // size and the font would disagree. The same holds for the three getters below and their
    // fonts.
    return fontSize(PreferenceKeys::headerFontSize, 17.0f);
}

float CalendarSettings::titleFontSize() const
{
    return fontSize(PreferenceKeys::titleFontSize, 17.0f);
}

float CalendarSettings::locationFontSize() const
{
    return fontSize(PreferenceKeys::locationFontSize, 14.0f);
}

float CalendarSettings::timeFontSize() const
{
    return fontSize(PreferenceKeys::timeFontSize, 14.0f);
}

}  // namespace dayvane
