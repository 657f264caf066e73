/*
 * Spells out the preference keys as compile-time strings, each equal to its constant's own name.
 * PreferenceRanges matches stored keys by these texts, so a changed text no longer finds values
 * already in a file. The specifier resources write keys too, so a key's text has to change there
 * as well.
 */
#pragma once

#include <string_view>

// The keys of the preferences file. The lock-screen bundle reads them all;
// the settings bundle's own code and its specifier resources write them.
namespace dayvane::PreferenceKeys {

// Checked as a whole number: 0 and 12 pass, 12.5 and 101 do not.
inline constexpr std::string_view maxEntriesDisplayed = "maxEntriesDisplayed";
// From here down to welcomeShown the keys have no row in kRanges, so PreferenceRanges passes their
// values on unchecked.
inline constexpr std::string_view maxTimeInterval = "maxTimeInterval";
inline constexpr std::string_view intervalStarts = "intervalStarts";
inline constexpr std::string_view showCurrentEvent = "showCurrentEvent";
inline constexpr std::string_view showSeparators = "showSeparators";
inline constexpr std::string_view showLocations = "showLocations";
inline constexpr std::string_view showDots = "showDots";
inline constexpr std::string_view lockScreenDetails = "lockScreenDetails";
inline constexpr std::string_view visibleCalendars = "visibleCalendars";
inline constexpr std::string_view welcomeShown = "welcomeShown";

// Colours are stored as text, the three numbers parted by single blanks, as in "255 255 0".
inline constexpr std::string_view headerBackgroundColor = "headerBackgroundColor";
// The stored number is checked as an opacity, from 0 to 1, whatever the key's name suggests.
inline constexpr std::string_view headerBackgroundTransparency = "headerBackgroundTransparency";
inline constexpr std::string_view headerTextColor = "headerTextColor";
inline constexpr std::string_view headerCurrentColor = "headerCurrentColor";
inline constexpr std::string_view headerFont = "headerFont";
inline constexpr std::string_view headerFontSize = "headerFontSize";

inline constexpr std::string_view entryBackgroundColor = "entryBackgroundColor";
inline constexpr std::string_view entryBackgroundTransparency = "entryBackgroundTransparency";

inline constexpr std::string_view titleTextColor = "titleTextColor";
inline constexpr std::string_view titleCurrentColor = "titleCurrentColor";
inline constexpr std::string_view titleFont = "titleFont";
inline constexpr std::string_view titleFontSize = "titleFontSize";

inline constexpr std::string_view locationTextColor = "locationTextColor";
inline constexpr std::string_view locationCurrentColor = "locationCurrentColor";
inline constexpr std::string_view locationFont = "locationFont";
inline constexpr std::string_view locationFontSize = "locationFontSize";

inline constexpr std::string_view timeTextColor = "timeTextColor";
inline constexpr std::string_view timeCurrentColor = "timeCurrentColor";
inline constexpr std::string_view timeFont = "timeFont";
inline constexpr std::string_view timeFontSize = "timeFontSize";

inline constexpr std::string_view separatorColor = "separatorColor";

}  // namespace dayvane::PreferenceKeys
