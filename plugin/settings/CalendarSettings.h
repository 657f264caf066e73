#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include <foundation/NSTimeZone.h>
#include <foundation/PlistValue.h>
#include <uikit/UIColor.h>
#include <uikit/UIFont.h>

namespace dayvane {

// How much of an event the locked screen may show to whoever stands near it.
// Private events are those their calendar marks private or confidential.
enum class LockScreenDetails {
    All,  // every title and location
    PrivateBusy,  // a private event shows its time and dot, and "Busy" for its title
    PrivateHidden,  // private events are not listed
    AllBusy,  // every event as a private one under PrivateBusy
};

// The lock-screen bundle's view of the preferences file, with a default for
// every key. Both the preferences file and the Calendar app's preferences are
// read whole at construction and never again; a missing or unreadable file
// counts as empty, and a value that no pane could have stored there
// (PreferenceRanges) as absent, with one log line. A value of another kind than a key expects (a colour that
// is a number, a list that is a dictionary) counts as absent. Main thread only.
class CalendarSettings {
public:
    static constexpr std::string_view kMobilecalPath = "/User/Library/Preferences/com.apple.mobilecal.plist";

    CalendarSettings();
    // The same over dictionaries already read (hosts' tests, fuzzing).
    CalendarSettings(NSDictionary settings, NSDictionary mobilecalSettings)
        : _settings(std::move(settings)), _mobilecalSettings(std::move(mobilecalSettings))
    {
    }

    bool calendarEnabled() const { return true; }
    int maxEntriesDisplayed() const;
    double maxTimeInterval() const;  // seconds
    unsigned intervalStarts() const;  // a calendar unit: day, week or month
    bool showCurrentEvent() const;
    bool showSeparators() const;
    bool showLocations() const;
    bool showDots() const;
    // All when the key is absent or holds no value it knows.
    LockScreenDetails lockScreenDetails() const;

    // The stored calendar identifiers as they are, or none when the key is
    // absent (or holds no list).
    std::optional<NSArray> visibleCalendars() const;
    // Keeps the list and writes it to the preferences file, changing no
    // other key there. The list is kept even when the write fails.
    void setVisibleCalendars(NSArray calendars);

    // The zone the Calendar app shows, when it is set to one; else the
    // device's own.
    std::shared_ptr<const NSTimeZone> viewedTimeZone() const;

    std::shared_ptr<UIColor> headerBackgroundColor() const;
    std::shared_ptr<UIColor> headerTextColor() const;
    std::shared_ptr<UIColor> headerCurrentColor() const;
    std::shared_ptr<UIColor> entryBackgroundColor() const;
    std::shared_ptr<UIColor> titleTextColor() const;
    std::shared_ptr<UIColor> titleCurrentColor() const;
    std::shared_ptr<UIColor> locationTextColor() const;
    std::shared_ptr<UIColor> locationCurrentColor() const;
    std::shared_ptr<UIColor> timeTextColor() const;
    std::shared_ptr<UIColor> timeCurrentColor() const;
    std::shared_ptr<UIColor> separatorColor() const;

    // None when the device has no font of the stored (or default) name.
    std::shared_ptr<UIFont> headerFont() const;
    std::shared_ptr<UIFont> titleFont() const;
    std::shared_ptr<UIFont> locationFont() const;
    std::shared_ptr<UIFont> timeFont() const;
    // The point sizes those four use, also when the font itself is missing.
    float headerFontSize() const;
    float titleFontSize() const;
    float locationFontSize() const;
    float timeFontSize() const;

private:
    // `string` and `alpha` are none when not stored.
    std::shared_ptr<UIColor> colorFromString(const PlistValue* string, const PlistValue* alpha,
                                             std::string_view defaultColor, double defaultAlpha) const;
    std::shared_ptr<UIFont> fontWithName(const PlistValue* name, const PlistValue* size, std::string_view defaultName,
                                         float defaultSize) const;

    std::shared_ptr<UIColor> color(std::string_view colorKey, std::string_view defaultColor) const;
    std::shared_ptr<UIColor> color(std::string_view colorKey, std::string_view transparencyKey,
                                   std::string_view defaultColor, double defaultAlpha) const;
    std::shared_ptr<UIFont> font(std::string_view nameKey, std::string_view sizeKey, std::string_view defaultName,
                                 float defaultSize) const;
    float fontSize(std::string_view sizeKey, float defaultSize) const;

    NSDictionary _settings;
    NSDictionary _mobilecalSettings;
};

}  // namespace dayvane
