// The settings model over any preferences: every accessor answers, with its
// default for what it cannot use. The input is the preferences file, then,
// after a line "--mobilecal--", the Calendar app's preferences. Fonts are
// left out: their lookup is the font layer's, and slow per input.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <foundation/NSLog.h>
#include <foundation/PropertyListFile.h>

#include "plugin/settings/CalendarSettings.h"

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "calendar_settings: %s\n", what);
    std::abort();
}

NSDictionary dictionaryFrom(std::string_view bytes, std::string_view name)
{
    std::optional<PlistValue> value = PropertyListFile::propertyListFromBytes(bytes, name);
    if (value && value->dictionary())
        return *value->dictionary();
    return {};
}

void checkColor(const std::shared_ptr<UIColor>& color)
{
    if (!color)
        fail("a colour accessor gave none");
    // Components are stored key values over 255: finite, however large.
    if (!std::isfinite(color->red()) || !std::isfinite(color->green()) || !std::isfinite(color->blue()))
        fail("a colour component is not finite");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    LogCapture quiet;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    constexpr std::string_view kSeparator = "\n--mobilecal--\n";
    std::size_t split = input.find(kSeparator);
    std::string_view preferences = input.substr(0, split);
    std::string_view mobilecal =
        split == std::string_view::npos ? std::string_view() : input.substr(split + kSeparator.size());

    dayvane::CalendarSettings settings(dictionaryFrom(preferences, "preferences"),
                                       dictionaryFrom(mobilecal, "mobilecal"));
    (void)settings.maxEntriesDisplayed();
    (void)settings.maxTimeInterval();
    (void)settings.intervalStarts();
    (void)settings.showCurrentEvent();
    (void)settings.showSeparators();
    (void)settings.showLocations();
    (void)settings.showDots();
    (void)settings.lockScreenDetails();
    (void)settings.visibleCalendars();
    if (!settings.viewedTimeZone())
        fail("no viewed time zone");
    for (const auto& color :
         {settings.headerBackgroundColor(), settings.headerTextColor(), settings.headerCurrentColor(),
          settings.entryBackgroundColor(), settings.titleTextColor(), settings.titleCurrentColor(),
          settings.locationTextColor(), settings.locationCurrentColor(), settings.timeTextColor(),
          settings.timeCurrentColor(), settings.separatorColor()})
        checkColor(color);
    return 0;
}
