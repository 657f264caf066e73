#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <eventkit/private/EventDefinition.h>

namespace eventkit_detail {

// Reads the reduced text of a VEVENT (see ComponentText) without libical
// when every line of it is in the plain form that calendar programs write
// and libical reads one way only: upper-case names, the parameters TZID and
// VALUE, basic dates and times, plain durations and texts. That is most
// events, and reading them this way is some twenty times faster. Anything
// else is left to libical, so that what the store makes of an event never
// depends on which of the two read it.
class PlainEventReader {
public:
    enum class Outcome {
        NotPlain,  // libical must read it
        Read,  // `definition` is the event
        PassedOver,  // `problem` says why, as EventDefinition::parse would
    };

    struct Result {
        Outcome outcome = Outcome::NotPlain;
        std::optional<EventDefinition> definition;
        std::string problem;
    };

    // Looks up no zone unless the whole text is plain.
    static Result read(std::string_view reducedText, const EventDefinition::ZoneLookup& zones);
};

}  // namespace eventkit_detail
