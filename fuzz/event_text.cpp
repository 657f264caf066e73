// One VEVENT read two ways: by the store's plain reading and by libical.
// Whenever the plain reading takes the text, it must give what libical
// gives (the event, or why it is passed over) and ask for the same zones
// in the same order.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <eventkit/private/ComponentText.h>
#include <eventkit/private/EventDefinition.h>
#include <eventkit/private/PlainEventReader.h>

namespace {

using eventkit_detail::CivilDateTime;
using eventkit_detail::EventDefinition;
using eventkit_detail::EventTimeZone;
using eventkit_detail::PlainEventReader;

// Feeds one reduced event text to PlainEventReader::read and then to
// EventDefinition::parseWithLibical, and aborts at the first difference. Both readings share one
// lookup, which logs every tzid asked for and hands out NamedZone objects that carry a name but
// convert no time. The first log is set aside before the second reading, so the two can be
// compared at the end.
class NamedZone final : public EventTimeZone {
public:
    explicit NamedZone(std::string name) : name_(std::move(name)) {}
    std::optional<std::int64_t> secondsFromWallClock(const CivilDateTime&) const override { return std::nullopt; }
    const std::string& name() const override { return name_; }

private:
    std::string name_;
};

[[noreturn]] void fail(const char* what, const std::string& text)
{
    std::fprintf(stderr, "event_text: %s\n%s\n", what, text.substr(0, 2000).c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string component(reinterpret_cast<const char*>(data), size);
    std::string problem;
    const std::optional<std::string> reduced = eventkit_detail::reducedEventText(component, problem);
    if (!reduced)
        return 0;
    std::map<std::string, std::shared_ptr<const EventTimeZone>> zones;
    std::vector<std::string> asked;
    const EventDefinition::ZoneLookup lookup = [&](const std::string& tzid) -> std::shared_ptr<const EventTimeZone> {
        asked.push_back(tzid);
        // Depends on the length alone, so both readings get the same answer: "UTC" (3) is unknown,
        // "Asia/Tokyo" (10) is known.
        if (tzid.size() % 3 == 0)
            return nullptr;  // some zones are unknown
        // The map outlives both readings, so a tzid gives the same object in each and the zones
        // cannot make equal events differ.
        auto& zone = zones[tzid];
        if (!zone)
            zone = std::make_shared<NamedZone>(tzid);
        return zone;
    };
    const PlainEventReader::Result plain = PlainEventReader::read(*reduced, lookup);
    // Empties the log too; otherwise the libical reading would append to it and the last check
    // would fail.
    const std::vector<std::string> plainAsked = std::exchange(asked, {});
    if (plain.outcome == PlainEventReader::Outcome::NotPlain) {
        // A reading that gives up must do so before its first lookup.
        if (!plainAsked.empty())
            fail("zones asked for by a reading that gave up", *reduced);
        return 0;
    }
    std::string libicalProblem;
    const std::optional<EventDefinition> libical = EventDefinition::parseWithLibical(*reduced, lookup, libicalProblem);
    if (libical.has_value() != (plain.outcome == PlainEventReader::Outcome::Read))
        fail(libical ? "passed over where libical reads it" : "read where libical passes it over", *reduced);
    // The check above ensures the outcome is Read here, so a definition is expected.
    if (libical && !(*libical == *plain.definition))
        fail("another event than libical's", *reduced);
    if (!libical && libicalProblem != plain.problem)
        fail("another problem than libical's", *reduced + "\n" + plain.problem + "\n" + libicalProblem);
    // Compares order and repeats, not just the set of names.
    if (asked != plainAsked)
        fail("other zones asked for than libical asks for", *reduced);
    return 0;
}
