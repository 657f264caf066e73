#include <foundation/NSTimeZone.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

#include <unicode/simpletz.h>
#include <unicode/unistr.h>

#include <foundation/private/NSTimeZoneImpl.h>

namespace {

// Loading an ICU zone costs milliseconds and callers ask for the same few
// zones over and over (every event's TZID), so zones are kept by name. The
// cap keeps names from hostile input from growing it without end.
constexpr std::size_t kMaxCachedNames = 4096;

std::mutex zoneMutex;
std::map<std::string, std::shared_ptr<const NSTimeZone>, std::less<>> zonesByName;
std::string hostZoneName;  // empty: the machine's
std::string machineZoneTZ;  // the TZ value the machine's zone was detected with
bool machineZoneDetected = false;
std::shared_ptr<const NSTimeZone> machineZone;

std::string toUtf8(const icu::UnicodeString& text)
{
    std::string result;
    text.toUTF8String(result);
    return result;
}

std::shared_ptr<const NSTimeZone> makeZone(icu::TimeZone* adopted)
{
    auto impl = std::make_shared<NSTimeZone::Impl>();
    impl->zone.reset(adopted);
    icu::UnicodeString id;
    adopted->getID(id);
    return std::make_shared<const NSTimeZone>(toUtf8(id), std::move(impl));
}

// ICU answers an unknown name with a copy of "Etc/Unknown" (offset 0), not
// with an error; that is treated as no zone at all.
bool isUnknown(const icu::TimeZone& zone)
{
    icu::UnicodeString id;
    zone.getID(id);
    return id == icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID);
}

std::shared_ptr<const NSTimeZone> lookUpLocked(std::string_view name)
{
    if (auto found = zonesByName.find(name); found != zonesByName.end())
        return found->second;
    std::shared_ptr<const NSTimeZone> zone;
    if (!name.empty()) {
        icu::TimeZone* created =
            icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), name.size())));
        if (created && !isUnknown(*created))
            zone = makeZone(created);
        else
            delete created;
    }
    if (zonesByName.size() < kMaxCachedNames)
        zonesByName.emplace(std::string(name), zone);
    return zone;
}

std::shared_ptr<const NSTimeZone> utcLocked()
{
    auto zone = lookUpLocked("UTC");
    if (!zone)  // ICU without its zone data still knows GMT
        zone = lookUpLocked("GMT");
    return zone;
}

// TZ as the C library reads it: ":Europe/Berlin" and
// "/usr/share/zoneinfo/Europe/Berlin" name the same zone as "Europe/Berlin".
// ICU takes the first form but not the second.
std::string zoneNameFromTZ(std::string_view tz)
{
    if (!tz.empty() && tz.front() == ':')
        tz.remove_prefix(1);
    if (const auto folder = tz.rfind("zoneinfo/"); folder != std::string_view::npos)
        tz.remove_prefix(folder + 9);
    for (std::string_view variant : {"posix/", "right/"}) {
        if (tz.substr(0, variant.size()) == variant)
            tz.remove_prefix(variant.size());
    }
    return std::string(tz);
}

// The machine's zone (TZ, then the zone /etc/localtime links to, then what
// ICU finds), detected again when TZ changes or after resetSystemTimeZone.
std::shared_ptr<const NSTimeZone> machineZoneLocked()
{
    const char* tz = std::getenv("TZ");
    const std::string currentTZ = tz ? tz : "\x01unset";
    if (!machineZoneDetected || currentTZ != machineZoneTZ) {
        machineZoneDetected = true;
        machineZoneTZ = currentTZ;
        machineZone = nullptr;
        if (tz && *tz)
            machineZone = lookUpLocked(zoneNameFromTZ(tz));
        if (machineZone)
            return machineZone;
        // Read here rather than by ICU, which keeps the first answer for the
        // process's life, so that a zone changed meanwhile is found.
        std::error_code error;
        const std::filesystem::path link = std::filesystem::read_symlink("/etc/localtime", error);
        if (!error)
            machineZone = lookUpLocked(zoneNameFromTZ(link.string()));
        if (machineZone)
            return machineZone;
        std::unique_ptr<icu::TimeZone> detected(icu::TimeZone::detectHostTimeZone());
        if (detected && !isUnknown(*detected)) {
            icu::UnicodeString id;
            detected->getID(id);
            machineZone = lookUpLocked(toUtf8(id));
        }
        if (!machineZone)
            machineZone = utcLocked();
    }
    return machineZone;
}

std::string hostZoneNameLocked()
{
    std::lock_guard lock(zoneMutex);
    return hostZoneName;
}

}  // namespace

NSTimeZone::NSTimeZone(std::string name, std::shared_ptr<const Impl> impl)
    : name_(std::move(name)), impl_(std::move(impl))
{
}

std::shared_ptr<const NSTimeZone> NSTimeZone::localTimeZone()
{
    std::lock_guard lock(zoneMutex);
    if (!hostZoneName.empty()) {
        if (auto zone = lookUpLocked(hostZoneName))
            return zone;
    }
    return machineZoneLocked();
}

std::shared_ptr<const NSTimeZone> NSTimeZone::timeZoneWithName(std::string_view name)
{
    std::lock_guard lock(zoneMutex);
    return lookUpLocked(name);
}

std::shared_ptr<const NSTimeZone> NSTimeZone::timeZoneWithWindowsName(std::string_view name)
{
    if (name.empty())
        return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString id;
    icu::TimeZone::getIDForWindowsID(icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), name.size())), nullptr,
                                     id, status);
    if (U_FAILURE(status) || id.isEmpty())
        return nullptr;
    return timeZoneWithName(toUtf8(id));
}

std::shared_ptr<const NSTimeZone> NSTimeZone::timeZoneForSecondsFromGMT(int seconds)
{
    // A zone can be at most 18 hours away from GMT.
    if (seconds < -18 * 3600 || seconds > 18 * 3600)
        return nullptr;
    // The platform names such zones "GMT+0530"; ICU knows them as custom zones.
    std::string name = "GMT";
    if (seconds != 0) {
        const int magnitude = seconds < 0 ? -seconds : seconds;
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%c%02d%02d", seconds < 0 ? '-' : '+', magnitude / 3600,
                      magnitude / 60 % 60);
        name += buffer;
    }
    std::lock_guard lock(zoneMutex);
    if (auto found = zonesByName.find(name); found != zonesByName.end() && found->second)
        return found->second;
    auto impl = std::make_shared<NSTimeZone::Impl>();
    impl->zone = std::make_unique<icu::SimpleTimeZone>(seconds * 1000, icu::UnicodeString::fromUTF8(name));
    auto zone = std::make_shared<const NSTimeZone>(name, std::move(impl));
    if (zonesByName.size() < kMaxCachedNames)
        zonesByName[name] = zone;
    return zone;
}

std::shared_ptr<const NSTimeZone> NSTimeZone::UTC()
{
    std::lock_guard lock(zoneMutex);
    return utcLocked();
}

void NSTimeZone::resetSystemTimeZone()
{
    std::lock_guard lock(zoneMutex);
    machineZoneDetected = false;
}

bool NSTimeZone::setLocalTimeZoneName(std::string_view name)
{
    std::lock_guard lock(zoneMutex);
    if (!name.empty() && !lookUpLocked(name))
        return false;
    hostZoneName = name;
    return true;
}

int NSTimeZone::secondsFromGMTForDate(NSDate date) const
{
    const UDate millis = date.timeIntervalSince1970() * 1000.0;
    int32_t rawOffset = 0;
    int32_t dstOffset = 0;
    UErrorCode status = U_ZERO_ERROR;
    impl_->zone->getOffset(millis, false, rawOffset, dstOffset, status);
    if (U_FAILURE(status))
        return 0;
    return (rawOffset + dstOffset) / 1000;
}

LocalTimeZoneGuard::LocalTimeZoneGuard(std::string_view name) : previous_(hostZoneNameLocked())
{
    NSTimeZone::setLocalTimeZoneName(name);
}

LocalTimeZoneGuard::~LocalTimeZoneGuard()
{
    NSTimeZone::setLocalTimeZoneName(previous_);
}
