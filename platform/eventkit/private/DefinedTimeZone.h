#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <eventkit/private/EventTimeZone.h>

namespace eventkit_detail {

// A zone that a calendar file defines itself (VTIMEZONE), through libical.
// A definition often holds only the observances from the year its writer
// needed on: times before its first onset take the rules of the database
// zone that its TZID or its X-LIC-LOCATION names, where there is one;
// otherwise the first observance's TZOFFSETFROM holds for them.
class DefinedTimeZone final : public EventTimeZone {
public:
    // The database zone of a name, or none.
    using DatabaseLookup = std::function<std::shared_ptr<const EventTimeZone>(const std::string& name)>;

    // From the reduced text of one VTIMEZONE (see ComponentText); none, with
    // `problem` set, when libical cannot make a zone of it.
    static std::shared_ptr<const DefinedTimeZone> fromDefinition(const std::string& text, std::string& problem,
                                                                 const DatabaseLookup& database = {});
    ~DefinedTimeZone() override;
    DefinedTimeZone(const DefinedTimeZone&) = delete;
    DefinedTimeZone& operator=(const DefinedTimeZone&) = delete;

    // None also when the zone puts the time more than a day away from UTC.
    std::optional<std::int64_t> secondsFromWallClock(const CivilDateTime& wallClock) const override;
    const std::string& name() const override { return name_; }

    struct Handle;

private:
    DefinedTimeZone(std::string name, std::unique_ptr<Handle> handle);

    std::string name_;
    std::unique_ptr<Handle> handle_;
    CivilDateTime firstOnset_;  // wall clock
    std::shared_ptr<const EventTimeZone> before_;  // the database's zone, for times before the first onset
};

}  // namespace eventkit_detail
