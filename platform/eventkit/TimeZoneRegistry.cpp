/*
 * Holds the device's zone and caches the zones that calendar texts define or name, so that each
 * distinct text or name is resolved once per registry. Reading a definition may in turn look up
 * database zones by name, which fills the second cache.
 */
#include <eventkit/private/TimeZoneRegistry.h>

#include <foundation/NSTimeZone.h>

#include <eventkit/private/DatabaseTimeZone.h>
#include <eventkit/private/DefinedTimeZone.h>

namespace eventkit_detail {

TimeZoneRegistry::TimeZoneRegistry()
{
    updateDeviceZone();
}

bool TimeZoneRegistry::updateDeviceZone()
{
    std::shared_ptr<const NSTimeZone> local = NSTimeZone::localTimeZone();
    if (!local)
        local = NSTimeZone::UTC();
    if (device_ && local->name() == deviceName_)
        return false;
    // The name is taken before `local` is moved into the new zone.
    deviceName_ = local->name();
    device_ = std::make_shared<DatabaseTimeZone>(std::move(local));
    return true;
}

std::shared_ptr<const EventTimeZone> TimeZoneRegistry::definedZone(const std::string& text, std::string& problem)
{
    auto found = defined_.find(text);
    if (found == defined_.end()) {
        Defined defined;
        defined.zone = DefinedTimeZone::fromDefinition(text, defined.problem,
                                                       [this](const std::string& name) { return databaseZone(name); });
        found = defined_.emplace(text, std::move(defined)).first;
    }
    // The problem is cached with the zone, so a repeated lookup reports the same one again.
    problem = found->second.problem;
    return found->second.zone;
}

std::shared_ptr<const EventTimeZone> TimeZoneRegistry::databaseZone(const std::string& tzid)
{
    auto found = database_.find(tzid);
    if (found == database_.end())
        found = database_.emplace(tzid, DatabaseTimeZone::zoneNamed(tzid)).first;
    return found->second;
}

}  // namespace eventkit_detail
