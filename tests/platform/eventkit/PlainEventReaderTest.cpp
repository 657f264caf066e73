/*
 * Holds PlainEventReader against libical: for a text it accepts, it must give the same definition
 * or the same problem, and ask for the same time zones in the same order. Other texts it must hand
 * back as NotPlain without asking for a zone. expectSameAsLibical() makes that comparison for
 * hand-written properties and for the events of the sample files, and a separate list checks what
 * must be left to libical.
 */
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <eventkit/private/CalendarFileIndex.h>
#include <eventkit/private/ComponentText.h>
#include <eventkit/private/EventDefinition.h>
#include <eventkit/private/PlainEventReader.h>

#include "support/TemporaryDirectory.h"

namespace {

using eventkit_detail::CivilDateTime;
using eventkit_detail::EventDefinition;
using eventkit_detail::EventTimeZone;
using eventkit_detail::PlainEventReader;

// A zone that is nothing but its name. It never converts a time, so a comparison cannot depend on
// time zone data.
class NamedZone final : public EventTimeZone {
public:
    explicit NamedZone(std::string name) : name_(std::move(name)) {}
    std::optional<std::int64_t> secondsFromWallClock(const CivilDateTime&) const override { return std::nullopt; }
    const std::string& name() const override { return name_; }

private:
    std::string name_;
};

// Hands out one zone per name (none for names starting with "Unknown") and
// keeps the order in which they were asked for.
class RecordingZones {
public:
    // The function keeps a pointer to this object, which must therefore outlive it. The request is
    // recorded first, so a zone that is then not found counts as asked for too.
    EventDefinition::ZoneLookup lookup()
    {
        return [this](const std::string& tzid) -> std::shared_ptr<const EventTimeZone> {
            asked.push_back(tzid);
            if (tzid.starts_with("Unknown"))
                return nullptr;
            // Creates an empty entry on the first request. Later ones get the same object, so both
            // readers of one event are given identical zones.
            auto& zone = zones_[tzid];
            if (!zone)
                zone = std::make_shared<NamedZone>(tzid);
            return zone;
        };
    }
    std::vector<std::string> asked;

private:
    std::map<std::string, std::shared_ptr<const EventTimeZone>> zones_;
};

struct Readings {
    PlainEventReader::Result plain;
    std::optional<EventDefinition> libical;
    std::string libicalProblem;
    std::vector<std::string> plainZones, libicalZones;
};

Readings readBothWays(const std::string& reduced)
{
    Readings readings;
    RecordingZones zones;
    readings.plain = PlainEventReader::read(reduced, zones.lookup());
    // Takes the plain reader's requests and leaves the list empty, so that libical's are recorded
    // apart. The zones already made stay.
    readings.plainZones = std::exchange(zones.asked, {});
    readings.libical = EventDefinition::parseWithLibical(reduced, zones.lookup(), readings.libicalProblem);
    readings.libicalZones = zones.asked;
    return readings;
}

// What a plain reading gives must be what libical gives, zones asked for included.
void expectSameAsLibical(const std::string& reduced)
{
    SCOPED_TRACE(reduced);
    const Readings readings = readBothWays(reduced);
    // Giving up must leave no trace: libical reads the text from the start and asks for the zones
    // itself.
    if (readings.plain.outcome == PlainEventReader::Outcome::NotPlain) {
        EXPECT_TRUE(readings.plainZones.empty());
        return;
    }
    // Either both accept the event or both refuse it. This has to be an ASSERT, since the lines
    // below look at the plain definition on the strength of it.
    ASSERT_EQ(readings.plain.outcome == PlainEventReader::Outcome::Read, readings.libical.has_value())
        << readings.plain.problem << " / " << readings.libicalProblem;
    if (readings.libical)
        EXPECT_TRUE(*readings.plain.definition == *readings.libical);
    else
        EXPECT_EQ(readings.plain.problem, readings.libicalProblem);
    // Compared as lists, so order and repeated requests count as well as the names.
    EXPECT_EQ(readings.plainZones, readings.libicalZones);
}

// Puts the properties through the same reduction as the sample events, since the readers are given
// reduced text. If the reduction fails, the problem is dropped and the text is empty.
std::string reducedOf(std::string_view properties)
{
    std::string problem;
    const std::string component = "BEGIN:VEVENT\r\n" + std::string(properties) + "END:VEVENT\r\n";
    return eventkit_detail::reducedEventText(component, problem).value_or("");
}

TEST(PlainEventReaderTest, ReadsWhatWritersWriteAsLibicalDoes)
{
    // Each entry is the body of one VEVENT. Plain means that the reader decides by itself, not
    // that the event is good: there is one with no start at all and a rule with month 13. Other
    // entries hold what both readers must settle alike, such as repeated DTSTART and SUMMARY
    // lines, a SEQUENCE with leading zeros, a negative DURATION, bytes that are not UTF-8 and a
    // CLASS in mixed case.
    const char* const plain[] = {
        "UID:a\r\nDTSTART;TZID=Europe/Berlin:20260302T090000\r\nDTEND;TZID=Europe/Berlin:20260302T100000\r\n"
        "SUMMARY:Team Review\r\nLOCATION:Dr. Miller\\, 2nd floor\r\nSEQUENCE:2\r\n",
        "DTSTART:20260302T090000Z\r\nDURATION:PT1H30M\r\nSUMMARY:Line\\none\\Ntwo \\\\ \\; done\r\n",
        "DTSTART:20260302T090000\r\nDTEND:20260302T091500\r\nSUMMARY:Floating\r\nSTATUS:CONFIRMED\r\n",
        "DTSTART;VALUE=DATE:20260302\r\nDTEND;VALUE=DATE:20260305\r\nSUMMARY:Trip\r\n",
        "DTSTART;VALUE=DATE:20260302\r\nDURATION:P1W\r\nSUMMARY:Week\r\n",
        "DTSTART;VALUE=DATE-TIME;TZID=America/New_York:20260302T090000\r\nDURATION:-P1DT2H3M4S\r\n",
        "DTSTART;TZID=Unknown/Zone:20260302T090000\r\nDURATION:P2D\r\nSUMMARY:Nowhere\r\n",
        "DTSTART;TZID=Europe/Berlin:20260302T090000\r\nRRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH;COUNT=12\r\n"
        "EXDATE;TZID=Europe/Berlin:20260305T090000,20260316T090000\r\nEXDATE;TZID=Europe/Berlin:20260319T090000\r\n",
        "DTSTART;VALUE=DATE:20260302\r\nRRULE:FREQ=MONTHLY;BYDAY=1MO;UNTIL=20270101\r\nEXDATE;VALUE=DATE:20260406\r\n",
        "DTSTART:20260302T090000Z\r\nRRULE:FREQ=DAILY;UNTIL=20260401T000000Z\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=-1\r\n"
        "RDATE:20260310T120000Z,20260311T120000Z\r\nRDATE;VALUE=DATE:20260312\r\n",
        "RECURRENCE-ID;TZID=Europe/Berlin:20260309T090000\r\nDTSTART;TZID=Europe/Berlin:20260309T110000\r\n"
        "DTEND;TZID=Europe/Berlin:20260309T120000\r\nSTATUS:CANCELLED\r\n",
        "RECURRENCE-ID:20260309T090000Z\r\nSUMMARY:Without a start of its own\r\n",
        "DTSTART:20260302T090000Z\r\nDTSTART:20260303T090000Z\r\nDTEND:20260302T100000Z\r\nDTEND:20260302T110000Z\r\n"
        "SUMMARY:First\r\nSUMMARY:Second\r\nSEQUENCE:007\r\nLOCATION:Here\r\nLOCATION:There\r\n",
        "DTSTART:20240229T235959Z\r\nSUMMARY:Caf\xC3\xA9 \xE2\x80\x94 and bytes \xFF\xFE\r\n",
        "DTSTART:20260302T090000Z\r\nRRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29;WKST=SU\r\n",
        "DTSTART:20260302T090000Z\r\nRRULE:FREQ=MONTHLY;BYMONTH=13\r\n",
        "SUMMARY:No start at all\r\n",
        "DTSTART:20260302T090000Z\r\nDTSTAMP:20260301T120000Z\r\nLAST-MODIFIED:20260301T110000\r\n"
        "DTSTAMP:20260301T130000Z\r\n",
        "DTSTART:20260302T090000Z\r\nCLASS:PRIVATE\r\n",
        "DTSTART:20260302T090000Z\r\nCLASS:Confidential\r\nCLASS:public\r\n",
        "DTSTART:20260302T090000Z\r\nCLASS:X-OWNER-ONLY\r\n",
    };
    for (const char* properties : plain) {
        const std::string reduced = reducedOf(properties);
        // Needed besides the comparison, which returns early for NotPlain and would pass. The
        // temporary RecordingZones lives until the end of the full expression, so the lookup may
        // point into it.
        EXPECT_NE(PlainEventReader::read(reduced, RecordingZones().lookup()).outcome,
                  PlainEventReader::Outcome::NotPlain)
            << properties;
        expectSameAsLibical(reduced);
    }
}

TEST(PlainEventReaderTest, LeavesEverythingElseToLibical)
{
    // Many entries are one small step from a form in the list above: a lower-case property name, a
    // quoted TZID, a TZID on a time that ends in Z, a date without VALUE=DATE. Others have values
    // out of range, such as 30 February, second 60 or year 0, or durations that mix weeks with
    // days or put minutes before hours. Long numbers are left to libical too, such as a DURATION
    // of 1234567 days.
    const char* const others[] = {
        "dtstart:20260302T090000Z\r\n",
        "DTSTART;TZID=\"Europe/Berlin\":20260302T090000\r\n",
        "DTSTART;tzid=Europe/Berlin:20260302T090000\r\n",
        "DTSTART;TZID=Europe/Berlin;X-OTHER=1:20260302T090000\r\n",
        "DTSTART;TZID=Europe/Berlin;TZID=Europe/Paris:20260302T090000\r\n",
        "DTSTART;TZID=Europe/Berlin:20260302T090000Z\r\n",
        "DTSTART;TZID= Europe/Berlin:20260302T090000\r\n",
        "DTSTART;TZID=Europe^'Berlin:20260302T090000\r\n",
        "DTSTART;TZID=Europe\\\\Berlin:20260302T090000\r\n",
        "DTSTART;TZID=Europe\\Berlin:20260302T090000\r\n",
        "DTSTART:20260302\r\n",
        "DTSTART;VALUE=DATE:20260302T090000\r\n",
        "DTSTART;VALUE=DATE;TZID=Europe/Berlin:20260302\r\n",
        "DTSTART:20260302t090000z\r\n",
        "DTSTART:20260230T090000Z\r\n",
        "DTSTART:20260302T090060Z\r\n",
        "DTSTART:00000302T090000Z\r\n",
        "DTSTART:2026-03-02T09:00:00Z\r\n",
        "DTSTART:20260302T090000Z,20260303T090000Z\r\n",
        "DTSTART:20260302T090000Z\r\nDURATION:+PT1H\r\n",
        "DTSTART:20260302T090000Z\r\nDURATION:P1W2D\r\n",
        "DTSTART:20260302T090000Z\r\nDURATION:PT\r\n",
        "DTSTART:20260302T090000Z\r\nDURATION:PT1M1H\r\n",
        "DTSTART:20260302T090000Z\r\nDURATION:P1234567D\r\n",
        "DTSTART:20260302T090000Z\r\nDURATION:-P15555555555555555555555D\r\n",
        "DTSTART:20260302T090000Z\r\nSUMMARY;LANGUAGE=de:Besprechung\r\n",
        "DTSTART:20260302T090000Z\r\nSUMMARY:Tab\there\r\n",
        "DTSTART:20260302T090000Z\r\nSUMMARY:Escaped \\t tab\r\n",
        "DTSTART:20260302T090000Z\r\nSUMMARY:Ends in a backslash\\\r\n",
        "DTSTART:20260302T090000Z\r\nSUMMARY:\r\n",
        "DTSTART:20260302T090000Z\r\nSUMMARY: Leading blank\r\n",
        "DTSTART:20260302T090000Z\r\nLOCATION:Trailing blank \r\n",
        "DTSTART:20260302T090000Z\r\nLOCATION:\r\n",
        "DTSTART:20260302T090000Z\r\nSTATUS:cancelled\r\n",
        "DTSTART:20260302T090000Z\r\nSTATUS:NEEDS-ACTION\r\n",
        "DTSTART:20260302T090000Z\r\nSEQUENCE:-1\r\n",
        "DTSTART:20260302T090000Z\r\nSEQUENCE:1234567890\r\n",
        "DTSTART:20260302T090000Z\r\nRRULE:RSCALE=HEBREW;FREQ=YEARLY\r\n",
        "DTSTART:20260302T090000Z\r\nRRULE:FREQ=SOMETIMES\r\n",
        "DTSTART:20260302T090000Z\r\nRRULE;X-PARAM=1:FREQ=DAILY\r\n",
        "DTSTART:20260302T090000Z\r\nRDATE;VALUE=PERIOD:20260303T090000Z/PT1H\r\n",
        "DTSTART:20260302T090000Z\r\nEXDATE:20260303T090000Z,20260304T090000\r\n",
        "DTSTART:20260302T090000Z\r\nEXDATE:20260303T090000Z,,20260304T090000Z\r\n",
        "DTSTART:20260302T090000Z\r\nUID;X-A=b:x\r\n",
        "DTSTART:20260302T090000Z\r\nDURATION;VALUE=DURATION:PT1H\r\n",
        "DTSTART:20260302T090000Z\r\nDTSTAMP:20260301\r\n",
        "DTSTART:20260302T090000Z\r\nLAST-MODIFIED;VALUE=DATE-TIME:20260301T120000Z\r\n",
        "DTSTART:20260302T090000Z\r\nCLASS: PRIVATE\r\n",
        "DTSTART:20260302T090000Z\r\nCLASS:PRIVATE,PUBLIC\r\n",
        "DTSTART:20260302T090000Z\r\nclass:PRIVATE\r\n",
    };
    for (const char* properties : others) {
        const std::string reduced = reducedOf(properties);
        // Only the refusal is checked here, not what libical then makes of the text.
        EXPECT_EQ(PlainEventReader::read(reduced, RecordingZones().lookup()).outcome,
                  PlainEventReader::Outcome::NotPlain)
            << properties;
    }
}

TEST(PlainEventReaderTest, ReadsEveryEventOfTheSamplesAsLibicalDoes)
{
    const std::filesystem::path samples = std::filesystem::path(DAYVANE_TESTDATA_DIR) / "ics";
    if (!std::filesystem::is_directory(samples))
        GTEST_SKIP() << "no sample calendars at " << samples;
    std::size_t plain = 0;
    for (const auto& entry : std::filesystem::directory_iterator(samples)) {
        if (entry.path().extension() != ".ics")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        const std::string bytes = readWholeFile(entry.path());
        // Gives where each event begins and ends as offsets into bytes; the loop cuts that range
        // out, end excluded.
        const auto index =
            eventkit_detail::CalendarFileIndex::scan(bytes, eventkit_detail::CalendarFileIndex::Extent::Everything);
        for (const auto& event : index.events) {
            std::string problem;
            const auto reduced = eventkit_detail::reducedEventText(
                std::string_view(bytes).substr(event.begin, event.end - event.begin), problem);
            // An event that cannot be reduced gives neither reader a text, so there is nothing to
            // compare.
            if (!reduced)
                continue;
            expectSameAsLibical(*reduced);
            // Adds 1 for each event the plain reader decided by itself. The text is read once more
            // because expectSameAsLibical() returns nothing.
            plain += PlainEventReader::read(*reduced, RecordingZones().lookup()).outcome !=
                     PlainEventReader::Outcome::NotPlain;
        }
    }
    // If the events had all been NotPlain, the comparisons would have returned early and shown
    // nothing.
    EXPECT_GT(plain, 0u);
}

}  // namespace
