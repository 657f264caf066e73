/*
 * Filters preference values against a table that ties a key to a kind of value. settableOnly asks
 * isSettable about each entry; isSettable finds the key's row, lets fits judge the value and, on a
 * refusal, logs it with the wording from offered. fits and offered state the same limits
 * separately, so a change to one has to be made in the other. The set of refusals already logged
 * lasts for the process and has no lock.
 */
#include "shared/PreferenceRanges.h"

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <foundation/NSLog.h>
#include <foundation/NSString.h>

#include "shared/PreferenceKeys.h"

namespace dayvane {
namespace {

enum class Kind { FontSize, EntryCap, Color, Opacity };

struct Range {
    std::string_view key;
    Kind kind;
};

// A key without a row here is not refused, whatever its value, so a new size, cap, colour or
// opacity key is checked only once it is listed.
constexpr Range kRanges[] = {
    {PreferenceKeys::headerFontSize, Kind::FontSize},
    {PreferenceKeys::titleFontSize, Kind::FontSize},
    {PreferenceKeys::locationFontSize, Kind::FontSize},
    {PreferenceKeys::timeFontSize, Kind::FontSize},
    {PreferenceKeys::maxEntriesDisplayed, Kind::EntryCap},
    {PreferenceKeys::headerBackgroundColor, Kind::Color},
    {PreferenceKeys::headerTextColor, Kind::Color},
    {PreferenceKeys::headerCurrentColor, Kind::Color},
    {PreferenceKeys::entryBackgroundColor, Kind::Color},
    {PreferenceKeys::titleTextColor, Kind::Color},
    {PreferenceKeys::titleCurrentColor, Kind::Color},
    {PreferenceKeys::locationTextColor, Kind::Color},
    {PreferenceKeys::locationCurrentColor, Kind::Color},
    {PreferenceKeys::timeTextColor, Kind::Color},
    {PreferenceKeys::timeCurrentColor, Kind::Color},
    {PreferenceKeys::separatorColor, Kind::Color},
    {PreferenceKeys::headerBackgroundTransparency, Kind::Opacity},
    {PreferenceKeys::entryBackgroundTransparency, Kind::Opacity},
};

bool isWholeNumberIn(std::string_view text, int low, int high)
{
    // Three characters at most keep the number below 1000, so it cannot overflow. A sign or a
    // blank is refused as a non-digit, while leading zeros pass: "007" gives 7.
    if (text.empty() || text.size() > 3)
        return false;
    int number = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + (c - '0');
    }
    return number >= low && number <= high;
}

bool isNumberIn(const PlistValue& value, double low, double high)
{
    if (!value.isNumber())
        return false;
    const double number = value.doubleValue();
    return std::isfinite(number) && number >= low && number <= high;
}

// What a person would write in the file, and what the panes offer.
const char* offered(Kind kind)
{
    switch (kind) {
    case Kind::FontSize: return "a size from 10 to 28";
    case Kind::EntryCap: return "a count from 0 (no cap) to 100";
    case Kind::Color: return "three whole numbers from 0 to 255, such as \"255 255 0\"";
    case Kind::Opacity: return "a number from 0 to 1";
    }
    return "";
}

bool fits(Kind kind, const PlistValue& value)
{
    switch (kind) {
    case Kind::FontSize: return isNumberIn(value, 10, 28);
    // A cap stored as 5.0 passes, since it equals its floor; 5.5 does not.
    case Kind::EntryCap: return isNumberIn(value, 0, 100) && value.doubleValue() == std::floor(value.doubleValue());
    case Kind::Color: {
        const std::string* text = value.text();
        if (!text)
            return false;
        // A doubled blank yields an empty extra part, so "255  255 0" has four parts and is
        // refused.
        std::vector<std::string> parts = NSString::componentsSeparatedByString(*text, " ");
        return parts.size() == 3 && isWholeNumberIn(parts[0], 0, 255) && isWholeNumberIn(parts[1], 0, 255) &&
               isWholeNumberIn(parts[2], 0, 255);
    }
    case Kind::Opacity: return isNumberIn(value, 0, 1);
    }
    return true;
}

}  // namespace

bool PreferenceRanges::isSettable(std::string_view key, const PlistValue& value)
{
    for (const Range& range : kRanges) {
        // Rows of other keys, none values and fitting values move on to the next row; a key that
        // meets no refusal leaves the loop and is accepted.
        if (range.key != key || value.isNone() || fits(range.kind, value))
            continue;
        static std::set<std::pair<std::string, std::string>> said;
        std::string shown = value.text() ? "\"" + *value.text() + "\"" : value.description();
        // Cut before the lookup below, so long values that share their first 80 bytes count as one
        // and are logged once.
        if (shown.size() > 80)
            shown = shown.substr(0, 80) + "...";
        if (said.emplace(std::string(key), shown).second)
            NSLog("Dayvane: the preferences hold %s = %s, which the settings cannot set (%s); the default serves "
                  "instead and the file is left as it is",
                  key, shown, offered(range.kind));
        return false;
    }
    return true;
}

NSDictionary PreferenceRanges::settableOnly(NSDictionary preferences)
{
    // erase returns the entry after the removed one, so the loop steps forward itself only when it
    // keeps an entry.
    for (auto entry = preferences.begin(); entry != preferences.end();) {
        if (isSettable(entry->first, entry->second))
            ++entry;
        else
            entry = preferences.erase(entry);
    }
    return preferences;
}

}  // namespace dayvane
