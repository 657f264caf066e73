#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <eventkit/private/EventTimeZone.h>

namespace eventkit_detail {

// A zone that a calendar file defines itself (VTIMEZONE), through libical.
class DefinedTimeZone final : public EventTimeZone {
public:
    // From the reduced text of one VTIMEZONE (see ComponentText); none, with
    // `problem` set, when libical cannot make a zone of it.
    static std::shared_ptr<const DefinedTimeZone> fromDefinition(const std::string& text, std::string& problem);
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
};

}  // namespace eventkit_detail
