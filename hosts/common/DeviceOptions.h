#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The options every host program takes for the device it plays:
//   --root DIR        the device folder (default: the user's default device)
//   --timezone NAME   the device's time zone (default: the machine's)
//   --locale NAME     the device's locale (default: the machine's)
//   --screen WxH      the screen in points (default 320x480)
//   --calendars PATH  calendars to read instead of the device's own, for this
//                     run; given again, more (CalendarSources)
// Parsing checks each value's form; setting the device up checks what needs
// the device (the folder, the zone's name, the locale's data).
class DeviceOptions {
public:
    // Whether `name` ("--root") is one of these options.
    static bool takesOption(std::string_view name);
    // Takes the value of one of them; the error line when its form is wrong.
    std::optional<std::string> parse(std::string_view name, const std::string& value);
    // The options' lines for a --help text.
    static std::string usage();

    // None: the default device folder.
    const std::optional<std::filesystem::path>& root() const { return root_; }
    const std::optional<std::string>& timeZone() const { return timeZone_; }
    const std::optional<std::string>& locale() const { return locale_; }
    double screenWidth() const { return screenWidth_; }
    double screenHeight() const { return screenHeight_; }
    // Each a calendar file or a folder of calendars, in the order given;
    // empty: the device's own folder.
    const std::vector<std::filesystem::path>& calendars() const { return calendars_; }
    // A host whose screen is a window it is given sets the size it has.
    void setScreenSize(double width, double height)
    {
        screenWidth_ = width;
        screenHeight_ = height;
    }

    using Say = std::function<void(const std::string& line)>;
    // Makes the device folder ready (HostFiles::prepareDeviceRoot; the
    // default one from the sample device on first use, said through `say`)
    // and sets it as the device root. The error line, or none.
    std::optional<std::string> prepareRoot(const Say& say) const;
    // Mounts the calendars where every host's event store reads them
    // (CalendarSources). The error line, or none.
    std::optional<std::string> mountCalendars() const;
    // Sets the device's zone and locale. An unknown zone is an error line; an
    // unknown locale is said through `say` and the machine's is kept.
    std::optional<std::string> applyZoneAndLocale(const Say& say) const;

private:
    std::optional<std::filesystem::path> root_;
    std::optional<std::string> timeZone_;
    std::optional<std::string> locale_;
    double screenWidth_ = 320;
    double screenHeight_ = 480;
    std::vector<std::filesystem::path> calendars_;
};
