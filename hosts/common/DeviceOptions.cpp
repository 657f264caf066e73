/*
 * Collects the device options first and applies them in separate steps afterwards. parse() checks
 * only a value's form and stores it; prepareRoot() then makes the folder and points DeviceRoot at
 * it, mountCalendars() hands over the stored paths, and applyZoneAndLocale() sets the zone and
 * locale through the foundation classes. What stops the run comes back as an error line, while
 * what it can go on with is told through `say`.
 */
#include "common/DeviceOptions.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

#include <foundation/DeviceRoot.h>
#include <foundation/NSLocale.h>
#include <foundation/NSTimeZone.h>

#include "common/CalendarSources.h"
#include "common/HostFiles.h"
#include "common/LocaleName.h"

namespace {

constexpr double kLargestScreen = 8192;
constexpr const char* kFallbackLocale = "en_US";

// from_chars takes no notice of the process's locale, so the decimal sign is '.' for everyone. The
// number must fill the whole text ("320pt" fails), and "inf" and "nan", which from_chars reads,
// are turned away here.
std::optional<double> decimal(std::string_view text)
{
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

}  // namespace

bool DeviceOptions::takesOption(std::string_view name)
{
    return name == "--root" || name == "--timezone" || name == "--locale" || name == "--screen" ||
           name == "--calendars";
}

std::optional<std::string> DeviceOptions::parse(std::string_view name, const std::string& value)
{
    if (name == "--root") {
        root_ = std::filesystem::path(value);
    } else if (name == "--calendars") {
        // Adds to the list, where the other options replace what an earlier use of them stored.
        calendars_.emplace_back(value);
    } else if (name == "--timezone") {
        timeZone_ = value;
    } else if (name == "--locale") {
        std::optional<std::string> identifier = LocaleName::deviceIdentifier(value);
        if (!identifier)
            return "--locale wants a locale name such as en_US, de_DE or fr_FR.UTF-8, not \"" + value + "\"";
        locale_ = *identifier;
    } else if (name == "--screen") {
        // Split at the first 'x': "320x480" gives 320 and 480. A second 'x' stays in the height's
        // text, so "320x480x2" fails in decimal().
        std::size_t x = value.find('x');
        std::optional<double> width = x == std::string::npos ? std::nullopt : decimal(value.substr(0, x));
        std::optional<double> height = x == std::string::npos ? std::nullopt : decimal(value.substr(x + 1));
        if (!width || !height || *width < 1 || *height < 1 || *width > kLargestScreen || *height > kLargestScreen)
            return "--screen wants WIDTHxHEIGHT in points, each 1 to 8192, such as 320x480, not \"" + value + "\"";
        screenWidth_ = *width;
        screenHeight_ = *height;
    } else {
        return "unknown option " + std::string(name);
    }
    return std::nullopt;
}

std::string DeviceOptions::usage()
{
    return R"(  --root DIR          the device folder (default: $XDG_DATA_HOME/dayvane/device,
                      else ~/.local/share/dayvane/device, made from the sample
                      device on first use)
  --timezone NAME     the device's time zone (Europe/Berlin; default: the machine's)
  --locale NAME       the device's locale (en_US, de_DE, fr_FR.UTF-8; default: the
                      machine's, from LC_ALL, else LC_TIME, else LANG)
  --screen WxH        the screen in points (default 320x480)
  --calendars PATH    read the calendars from PATH instead of the device's own, for
                      this run: a folder (.ics files, vdir collections, folders of
                      them) or one .ics file; give it again for more sources
)";
}

std::optional<std::string> DeviceOptions::prepareRoot(const Say& say) const
{
    std::filesystem::path root;
    if (root_) {
        root = *root_;
        // A folder named with --root never gets the sample: a missing one starts with just the
        // standard folders.
        if (std::optional<std::string> error = HostFiles::prepareDeviceRoot(root, std::nullopt))
            return error;
    } else {
        std::optional<std::filesystem::path> defaultRoot = HostFiles::defaultDeviceRoot();
        if (!defaultRoot)
            return "no device folder: set HOME or XDG_DATA_HOME, or give --root";
        root = *defaultRoot;
        // Asked before prepareDeviceRoot() makes the folder; afterwards a new device could not be
        // told from an old one.
        bool isNew = !std::filesystem::exists(root);
        std::optional<std::filesystem::path> sample = HostFiles::sampleDevice();
        // A missing sample stops only a first run; a root that is already there does not need it.
        if (isNew && !sample)
            return "cannot make the device root " + root.string() + ": the sample device is missing";
        if (std::optional<std::string> error = HostFiles::prepareDeviceRoot(root, sample))
            return error;
        if (isNew)
            say("made the device " + root.string() + " from the sample device");
    }
    std::error_code error;
    std::filesystem::path absoluteRoot = std::filesystem::absolute(root, error);
    // Set as an absolute path, so that a later change of working folder does not move the device.
    // If it cannot be worked out, the path is used as it was given.
    DeviceRoot::setRoot(error ? root : absoluteRoot);
    // A person reads the log lines, and looks for their files, not the device's.
    DeviceRoot::setMessagesNameRealPaths(true);
    return std::nullopt;
}

std::optional<std::string> DeviceOptions::mountCalendars() const
{
    return CalendarSources::mount(calendars_);
}

std::optional<std::string> DeviceOptions::applyZoneAndLocale(const Say& say) const
{
    // Comes before the locale, so an unknown zone returns with the locale untouched.
    if (timeZone_ && !NSTimeZone::setLocalTimeZoneName(*timeZone_))
        return "unknown time zone \"" + *timeZone_ + "\" (a name such as Europe/Berlin)";
    if (locale_) {
        // A locale given by option settles the matter even when it is unavailable: the current one
        // stays and the environment is not read.
        if (NSLocale::isAvailableLocaleIdentifier(*locale_))
            NSLocale::setCurrentLocaleIdentifier(*locale_);
        else
            say("unknown locale \"" + *locale_ + "\"; going on with " + NSLocale::currentLocaleIdentifier());
        return std::nullopt;
    }
    // The device shows dates, so the machine's locale for dates is the one.
    const std::string machine = LocaleName::fromEnvironment();
    std::optional<std::string> identifier = LocaleName::deviceIdentifier(machine);
    // deviceIdentifier() judges only the spelling, so a well-formed name can still be one the
    // device has no locale for.
    if (identifier && NSLocale::isAvailableLocaleIdentifier(*identifier)) {
        NSLocale::setCurrentLocaleIdentifier(*identifier);
    } else {
        NSLocale::setCurrentLocaleIdentifier(kFallbackLocale);
        say("the environment's locale \"" + machine + "\" is unknown; going on with " + kFallbackLocale);
    }
    return std::nullopt;
}
