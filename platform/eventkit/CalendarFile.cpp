#include <eventkit/private/CalendarFile.h>

#include <fmt/format.h>

#include <eventkit/private/ComponentText.h>
#include <eventkit/private/ContentLineReader.h>
#include <eventkit/private/StoreLog.h>

namespace eventkit_detail {

namespace {

std::string describeComponent(const EventComponent& component)
{
    if (component.uid.empty())
        return fmt::format("the VEVENT on line {}", component.lineNumber);
    return fmt::format("the VEVENT on line {} (UID {})", component.lineNumber, component.uid.substr(0, 200));
}

}  // namespace

CalendarFile::CalendarFile(std::string name, std::string devicePath, std::filesystem::path realPath,
                           FileSignature signature)
    : name_(std::move(name)), devicePath_(std::move(devicePath)), realPath_(std::move(realPath)), signature_(signature)
{
}

std::string CalendarFile::describe(std::size_t event) const
{
    return describeComponent(index_.events[event]);
}

void CalendarFile::log(std::string_view problem) const
{
    logCalendarProblem(devicePath_, problem);
}

void CalendarFile::load()
{
    if (loaded_)
        return;
    loaded_ = true;
    FileRead read = readFile(realPath_, kMaximumBytes);
    if (!read.ok()) {
        log(read.problem);
        return;
    }
    bytes_ = std::move(read.bytes);
    index_ = CalendarFileIndex::scan(bytes_, CalendarFileIndex::Extent::Everything);
    for (const std::string& problem : index_.problems)
        log(problem);
    states_.resize(index_.events.size());
}

std::shared_ptr<const EventTimeZone> CalendarFile::zoneFor(const std::string& tzid, TimeZoneRegistry& zones)
{
    if (const auto found = zones_.find(tzid); found != zones_.end())
        return found->second;
    std::shared_ptr<const EventTimeZone> zone;
    const TimeZoneComponent* definition = nullptr;
    for (const TimeZoneComponent& candidate : index_.timeZones)
        if (candidate.tzid == tzid || (!definition && equalsIgnoringCase(candidate.tzid, tzid)))
            definition = &candidate;
    if (definition) {
        std::string problem;
        const std::string_view text(bytes_.data() + definition->begin, definition->end - definition->begin);
        if (const std::optional<std::string> reduced = reducedTimeZoneText(text, problem))
            zone = zones.definedZone(*reduced, problem);
        if (!zone)
            log(fmt::format("the VTIMEZONE \"{}\" is passed over: {}", tzid.substr(0, 200), problem));
    }
    if (!zone)
        zone = zones.databaseZone(tzid);
    if (!zone)
        log(fmt::format("the time zone \"{}\" is unknown; its times are read in the device's zone",
                        tzid.substr(0, 200)));
    zones_.emplace(tzid, zone);
    return zone;
}

std::shared_ptr<const EventDefinition> CalendarFile::definition(std::size_t event, TimeZoneRegistry& zones)
{
    State& state = states_[event];
    if (state.status == Status::Ready)
        return state.definition;
    if (state.status == Status::PassedOver)
        return nullptr;
    const EventComponent& component = index_.events[event];
    std::string problem;
    std::optional<EventDefinition> definition;
    const std::string_view text(bytes_.data() + component.begin, component.end - component.begin);
    if (const std::optional<std::string> reduced = reducedEventText(text, problem)) {
        const auto lookup = [&](const std::string& tzid) { return zoneFor(tzid, zones); };
        definition = EventDefinition::parse(*reduced, lookup, problem);
    }
    if (!definition) {
        log(fmt::format("{} is passed over: {}", describeComponent(component), problem));
        state.status = Status::PassedOver;
        return nullptr;
    }
    state.definition = std::make_shared<const EventDefinition>(std::move(*definition));
    state.status = Status::Ready;
    return state.definition;
}

EventSeries* CalendarFile::series(std::size_t event, TimeZoneRegistry& zones, const TimeReader& times)
{
    State& state = states_[event];
    if (!state.series) {
        std::shared_ptr<const EventDefinition> parsed = definition(event, zones);
        if (!parsed)
            return nullptr;
        state.series = std::make_unique<EventSeries>(std::move(parsed), times);
    }
    return state.series.get();
}

std::int64_t CalendarFile::earliestStart(std::size_t event) const
{
    const State& state = states_[event];
    if (state.series)
        return state.series->earliestStart();
    return state.occurrence ? state.occurrence->first : index_.events[event].earliestStart;
}

std::int64_t CalendarFile::latestEnd(std::size_t event) const
{
    const State& state = states_[event];
    if (state.series)
        return state.series->latestEnd();
    return state.occurrence ? state.occurrence->second : index_.events[event].latestEnd;
}

void CalendarFile::rememberOccurrence(std::size_t event, std::int64_t start, std::int64_t end)
{
    states_[event].occurrence = std::make_pair(start, end);
}

void CalendarFile::forgetOccurrences()
{
    for (State& state : states_)
        state.occurrence.reset();
}

void CalendarFile::dropSeries()
{
    for (State& state : states_)
        state.series.reset();
    forgetOccurrences();
}

}  // namespace eventkit_detail
