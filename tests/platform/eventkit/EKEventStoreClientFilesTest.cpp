// What calendar clients really write, read as the person who made the file
// would expect: nothing lost without a log line.

#include <gtest/gtest.h>

#include <foundation/NSLog.h>

#include "StoreFixture.h"

namespace {

// The properties go in unchanged, so each has to end in its own CRLF, or END:VEVENT would be glued
// to the last one. An event with n properties takes n + 2 lines, which is how the line numbers in
// the expected log lines are counted.
std::string event(std::string_view properties)
{
    return fmt::format("BEGIN:VEVENT\r\n{}END:VEVENT\r\n", properties);
}

// One calendar file, the events it should yield, and the log lines it should cause. The number and
// the order of both lists count, so a case fails on an extra event or an extra log line as well as
// on a missing one.
struct ClientFileCase {
    // Names the case in the output of a failure, through SCOPED_TRACE.
    const char* what;
    std::string file;
    // Times are in UTC: noon at +05:00 is written as 07:00. An event with neither DTEND nor
    // DURATION ends when it starts, as in "10:00:00..10:00:00", unless its DTSTART is a date,
    // which makes it last the whole day.
    std::vector<std::string> expected;  // listed in June 2024
    // Kept to the telling part of a line; the test checks the common prefix with the file's path
    // by itself.
    std::vector<const char*> logged;  // fragments, each of one log line; none: no line at all
};

// Put behind a damaged component, it shows that reading went on properly: if the damage swallowed
// what follows, this event would be missing from the list.
const std::string kAfter = event("UID:after\r\nSUMMARY:After\r\nDTSTART:20240610T100000Z\r\n");
const std::string kAfterLine = "After 2024-06-10 10:00:00..2024-06-10 10:00:00";

// A definition of a zone from 15 June 2024 on, at +05:00 (+03:00 before).
std::string zoneFromMidJune(std::string_view names)
{
    // names holds the TZID line and, where wanted, an X-LIC-LOCATION line, each with its CRLF. The
    // single onset has no rule, so +05:00 holds from there on without end, and times before it are
    // the ones in question.
    return fmt::format("BEGIN:VTIMEZONE\r\n{}BEGIN:STANDARD\r\nDTSTART:20240615T000000\r\nTZOFFSETFROM:+0300\r\n"
                       "TZOFFSETTO:+0500\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n",
                       names);
}

// Both events are at noon local time, one on each side of the onset of 15 June. Within, on 20
// June, is 07:00 UTC by the file's +05:00 in all cases. Before, on 10 June, shows which rules were
// used: 10:00 UTC by Berlin summer time (+02:00), 09:00 UTC by the file's TZOFFSETFROM of +03:00.
std::string eventsAround(std::string_view tzid)
{
    return event(fmt::format("UID:b\r\nSUMMARY:Before\r\nDTSTART;TZID={}:20240610T120000\r\n", tzid)) +
           event(fmt::format("UID:a\r\nSUMMARY:Within\r\nDTSTART;TZID={}:20240620T120000\r\n", tzid));
}

std::vector<ClientFileCase> clientFileCases()
{
    // Among masters with one UID the higher SEQUENCE wins, then LAST-MODIFIED, then DTSTAMP, where
    // a missing stamp loses to a present one, then the place in the file. Overrides follow the
    // winner: the one for 4 June at 10:00 fits the new master, not the old one at 09:00. An EXDATE
    // of the master removes an override with a lower SEQUENCE (1 against 2), but not one with a
    // higher (1 against none). An UNTIL before DTSTART leaves DTSTART alone: 00:30 in Berlin on 3
    // June is 22:30 UTC on 2 June, half an hour after that UNTIL.
    return {
        // Component nesting.
        {"a misspelt END closes the component it was meant for",
         calendar("BEGIN:VTODO\r\nUID:t\r\nSUMMARY:Task\r\nEND:VTOOD\r\n" + kAfter),
         {kAfterLine},
         {"Test.ics: line 7: END:VTOOD closes the open VTODO"}},
        {"a misspelt END of an event keeps the event",
         calendar("BEGIN:VEVENT\r\nUID:e\r\nSUMMARY:Kept\r\nDTSTART:20240603T100000Z\r\nEND:VEVNT\r\n" + kAfter),
         {"Kept 2024-06-03 10:00:00..2024-06-03 10:00:00", kAfterLine},
         {"line 8: END:VEVNT closes the open VEVENT"}},
        {"a misspelt END of an alarm leaves its event whole",
         calendar("BEGIN:VEVENT\r\nUID:e\r\nSUMMARY:Alarmed\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nEND:VALRM\r\n"
                  "DTSTART:20240603T100000Z\r\nEND:VEVENT\r\n"),
         {"Alarmed 2024-06-03 10:00:00..2024-06-03 10:00:00"},
         {"line 9: END:VALRM closes the open VALARM"}},
        {"an event after a to-do that lacks its END is read",
         calendar("BEGIN:VTODO\r\nUID:t\r\nSUMMARY:Task\r\n" + kAfter),
         {kAfterLine},
         {}},

        // Rules, dates and exceptions that cannot be read.
        {"an empty RRULE leaves the event at its DTSTART and RDATEs",
         calendar(event("UID:h\r\nSUMMARY:Holiday\r\nDTSTART;VALUE=DATE:20240603\r\nRRULE:\r\n"
                        "RDATE;VALUE=DATE:20240605\r\n")),
         {"Holiday 2024-06-03 00:00:00..2024-06-03 23:59:59 all-day",
          "Holiday 2024-06-05 00:00:00..2024-06-05 23:59:59 all-day"},
         {"(UID h): its RRULE cannot be read; it is listed without that rule"}},
        {"a COUNT out of range costs the repetitions, not the event",
         calendar(event("UID:c\r\nSUMMARY:Counted\r\nDTSTART:20240603T100000Z\r\n"
                        "RRULE:FREQ=WEEKLY;UNTIL=20240701;COUNT=-1\r\n")),
         {"Counted 2024-06-03 10:00:00..2024-06-03 10:00:00"},
         {"(UID c): its RRULE has COUNT -1, outside 1 to 1000000000; it is listed without that rule"}},
        {"a rule naming a month that does not exist costs only that rule",
         calendar(event("UID:m\r\nSUMMARY:Twice\r\nDTSTART:20240603T100000Z\r\nRRULE:FREQ=MONTHLY;BYMONTH=13\r\n"
                        "RRULE:FREQ=WEEKLY;COUNT=2\r\n")),
         {"Twice 2024-06-03 10:00:00..2024-06-03 10:00:00", "Twice 2024-06-10 10:00:00..2024-06-10 10:00:00"},
         {"(UID m): its RRULE names a month or weekday that does not exist; it is listed without that rule"}},
        {"an RDATE value that cannot be read is dropped alone",
         calendar(event("UID:r\r\nSUMMARY:Dated\r\nDTSTART:20240603T100000Z\r\n"
                        "RDATE:20240604T100000Z,20240631T100000Z,20240605T100000Z\r\nRDATE:20131210Z\r\n")),
         {"Dated 2024-06-03 10:00:00..2024-06-03 10:00:00", "Dated 2024-06-04 10:00:00..2024-06-04 10:00:00",
          "Dated 2024-06-05 10:00:00..2024-06-05 10:00:00"},
         {"(UID r): an RDATE of it cannot be read; that date is left out",
          "(UID r): an RDATE of it cannot be read; that date is left out"}},
        {"an EXDATE value that cannot be read is dropped alone",
         calendar(event("UID:x\r\nSUMMARY:Daily\r\nDTSTART:20240603T100000Z\r\nRRULE:FREQ=DAILY;COUNT=3\r\n"
                        "EXDATE:2024060,20240604T100000Z\r\n")),
         {"Daily 2024-06-03 10:00:00..2024-06-03 10:00:00", "Daily 2024-06-05 10:00:00..2024-06-05 10:00:00"},
         {"(UID x): an EXDATE of it cannot be read; that exception is left out"}},

        // One UID, two masters: versions of one event.
        {"the higher SEQUENCE stands, wherever it is in the file",
         calendar(
             event("UID:s\r\nSUMMARY:New\r\nSEQUENCE:2\r\nDTSTART:20240603T100000Z\r\nRRULE:FREQ=WEEKLY;COUNT=2\r\n") +
             event("UID:s\r\nSUMMARY:Old\r\nSEQUENCE:1\r\nDTSTART:20240603T090000Z\r\nRRULE:FREQ=WEEKLY;COUNT=2\r\n")),
         {"New 2024-06-03 10:00:00..2024-06-03 10:00:00", "New 2024-06-10 10:00:00..2024-06-10 10:00:00"},
         {"the VEVENT on line 11 (UID s) is passed over: the VEVENT on line 4 is a later version of it"}},
        {"then the later LAST-MODIFIED, then the later DTSTAMP",
         calendar(event("UID:m\r\nSUMMARY:Edited\r\nLAST-MODIFIED:20240502T000000Z\r\nDTSTART:20240603T100000Z\r\n") +
                  event("UID:m\r\nSUMMARY:First\r\nLAST-MODIFIED:20240501T000000Z\r\nDTSTART:20240603T090000Z\r\n") +
                  event("UID:d\r\nSUMMARY:Stamped\r\nDTSTAMP:20240502T000000Z\r\nDTSTART:20240604T100000Z\r\n") +
                  event("UID:d\r\nSUMMARY:Unstamped\r\nDTSTART:20240604T090000Z\r\n")),
         {"Edited 2024-06-03 10:00:00..2024-06-03 10:00:00", "Stamped 2024-06-04 10:00:00..2024-06-04 10:00:00"},
         {"(UID m) is passed over", "(UID d) is passed over"}},
        {"then the later in the file",
         calendar(event("UID:l\r\nSUMMARY:Earlier\r\nDTSTART:20240603T090000Z\r\n") +
                  event("UID:l\r\nSUMMARY:Later\r\nDTSTART:20240603T100000Z\r\n")),
         {"Later 2024-06-03 10:00:00..2024-06-03 10:00:00"},
         {"the VEVENT on line 4 (UID l) is passed over: the VEVENT on line 9 is a later version of it"}},
        {"overrides attach to the master that stands",
         calendar(
             event("UID:o\r\nSUMMARY:Old\r\nDTSTART:20240603T090000Z\r\nRRULE:FREQ=DAILY;COUNT=2\r\n") +
             event("UID:o\r\nSUMMARY:Moved\r\nRECURRENCE-ID:20240604T100000Z\r\nDTSTART:20240605T100000Z\r\n") +
             event("UID:o\r\nSUMMARY:New\r\nSEQUENCE:1\r\nDTSTART:20240603T100000Z\r\nRRULE:FREQ=DAILY;COUNT=2\r\n")),
         {"New 2024-06-03 10:00:00..2024-06-03 10:00:00", "Moved 2024-06-05 10:00:00..2024-06-05 10:00:00"},
         {"(UID o) is passed over: the VEVENT on line 16 is a later version of it"}},
        {"a changed occurrence the newer master deletes is not listed",
         calendar(
             event("UID:x\r\nSUMMARY:Weekly\r\nSEQUENCE:1\r\nDTSTART;VALUE=DATE:20240603\r\nRRULE:FREQ=WEEKLY;COUNT="
                   "3\r\n") +
             event("UID:x\r\nSUMMARY:Moved\r\nSEQUENCE:1\r\nRECURRENCE-ID;VALUE=DATE:20240610\r\n"
                   "DTSTART;VALUE=DATE:20240611\r\n") +
             event(
                 "UID:x\r\nSUMMARY:Weekly\r\nSEQUENCE:2\r\nDTSTART;VALUE=DATE:20240603\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\n"
                 "EXDATE;VALUE=DATE:20240610\r\n")),
         {"Weekly 2024-06-03 00:00:00..2024-06-03 23:59:59 all-day",
          "Weekly 2024-06-17 00:00:00..2024-06-17 23:59:59 all-day"},
         {"(UID x) is passed over: the VEVENT on line 18 is a later version of it",
          "the VEVENT on line 11 (UID x) is passed over: the VEVENT on line 18, a later version of its series, leaves "
          "its "
          "occurrence out"}},
        {"a newer override of an excluded occurrence stays",
         calendar(event("UID:y\r\nSUMMARY:Weekly\r\nDTSTART;VALUE=DATE:20240603\r\nRRULE:FREQ=WEEKLY;COUNT=2\r\n"
                        "EXDATE;VALUE=DATE:20240610\r\n") +
                  event("UID:y\r\nSUMMARY:Moved\r\nSEQUENCE:1\r\nRECURRENCE-ID;VALUE=DATE:20240610\r\n"
                        "DTSTART;VALUE=DATE:20240611\r\n")),
         {"Weekly 2024-06-03 00:00:00..2024-06-03 23:59:59 all-day",
          "Moved 2024-06-11 00:00:00..2024-06-11 23:59:59 all-day"},
         {}},

        // Times before the first onset of a file's own zone.
        {"before its definition, a zone the database knows by its TZID takes the database's rules",
         calendar(zoneFromMidJune("TZID:Europe/Berlin\r\n") + eventsAround("Europe/Berlin")),
         {"Before 2024-06-10 10:00:00..2024-06-10 10:00:00", "Within 2024-06-20 07:00:00..2024-06-20 07:00:00"},
         {}},
        {"or by its X-LIC-LOCATION",
         calendar(zoneFromMidJune("TZID:Office\r\nX-LIC-LOCATION:Europe/Berlin\r\n") + eventsAround("Office")),
         {"Before 2024-06-10 10:00:00..2024-06-10 10:00:00", "Within 2024-06-20 07:00:00..2024-06-20 07:00:00"},
         {}},
        {"a zone the database does not know keeps the first TZOFFSETFROM before its definition",
         calendar(zoneFromMidJune("TZID:Office\r\n") + eventsAround("Office")),
         {"Before 2024-06-10 09:00:00..2024-06-10 09:00:00", "Within 2024-06-20 07:00:00..2024-06-20 07:00:00"},
         {}},

        // DTSTART is the first instance.
        {"a rule that ends before DTSTART keeps DTSTART",
         calendar(event("UID:u\r\nSUMMARY:Once\r\nDTSTART;VALUE=DATE:20240603\r\n"
                        "RRULE:FREQ=WEEKLY;UNTIL=20240601;BYDAY=MO\r\n")),
         {"Once 2024-06-03 00:00:00..2024-06-03 23:59:59 all-day"},
         {"(UID u): its RRULE ends (UNTIL) before its DTSTART; only its DTSTART is listed"}},
        {"a rule that ends before DTSTART, in UTC before a zoned DTSTART",
         calendar(event("UID:z\r\nSUMMARY:Once\r\nDTSTART;TZID=Europe/Berlin:20240603T003000\r\n"
                        "RRULE:FREQ=DAILY;UNTIL=20240602T220000Z\r\n")),
         {"Once 2024-06-02 22:30:00..2024-06-02 22:30:00"},
         {"(UID z): its RRULE ends (UNTIL) before its DTSTART; only its DTSTART is listed"}},
        {"an UNTIL at DTSTART is no problem",
         calendar(
             event("UID:v\r\nSUMMARY:Once\r\nDTSTART:20240603T100000Z\r\nRRULE:FREQ=DAILY;UNTIL=20240603T100000Z\r\n")),
         {"Once 2024-06-03 10:00:00..2024-06-03 10:00:00"},
         {}},
    };
}

// Damage should cost as little as possible and be reported. With RDATEs for 4, 31 and 5 June, just
// the 31st, which June lacks, is dropped; the other two stay and one line is logged for it. A case
// with an empty logged list demands silence, so harmless files must not cause noise.
TEST(EKEventStoreClientFilesTest, ListsWhatTheFileMeantAndSaysWhatItLeftOut)
{
    for (const ClientFileCase& c : clientFileCases()) {
        SCOPED_TRACE(c.what);
        StoreFixture device;
        device.write("Test.ics", c.file);
        // Made anew for each case and before the open, so it holds the lines of this case from the
        // first one on.
        LogCapture log;
        auto store = device.open();
        EXPECT_EQ(listed(*store, "2024-06-01 00:00:00", "2024-07-01 00:00:00"), c.expected);
        // A copy taken after the first query; the count after the second query is compared with
        // it.
        const std::vector<std::string> lines = log.lines();
        // Does not stop the test on a mismatch, so the loop below is bounded by both lists and
        // cannot run past the shorter one.
        EXPECT_EQ(lines.size(), c.logged.size()) << ::testing::PrintToString(lines);
        for (std::size_t i = 0; i < lines.size() && i < c.logged.size(); ++i) {
            EXPECT_TRUE(lines[i].starts_with("EKEventStore: /User/Library/Calendars/Test.ics: ")) << lines[i];
            // Fragments are matched by position, which makes the order of the log lines part of
            // what is expected.
            EXPECT_NE(lines[i].find(c.logged[i]), std::string::npos) << lines[i];
        }
        // Said once: a second query, also after the device's zone changed, says nothing new.
        LocalTimeZoneGuard zone("Asia/Tokyo");
        // The result is dropped, since just the log is of interest. The change of zone matters
        // because a store may have to work out its events anew for it, and that must not repeat
        // the complaints.
        listed(*store, "2024-06-01 00:00:00", "2024-07-01 00:00:00");
        EXPECT_EQ(log.lines().size(), lines.size()) << ::testing::PrintToString(log.lines());
    }
}

// A folder is one calendar, so the choice between versions reaches across its files: SEQUENCE 3 in
// a.ics beats 2 in b.ics. The log line is filed under the file that lost and names the other file,
// as a line number alone would be ambiguous here.
TEST(EKEventStoreClientFilesTest, VersionsOfAnEventInTwoFilesOfAFolderAreOneEvent)
{
    StoreFixture device;
    device.write("Team/a.ics", calendar(event("UID:v\r\nSUMMARY:Newer\r\nSEQUENCE:3\r\nDTSTART:20240603T100000Z\r\n")));
    device.write("Team/b.ics", calendar(event("UID:v\r\nSUMMARY:Older\r\nSEQUENCE:2\r\nDTSTART:20240603T090000Z\r\n")));
    LogCapture log;
    auto store = device.open();
    EXPECT_EQ(listed(*store, "2024-06-01 00:00:00", "2024-07-01 00:00:00"),
              (std::vector<std::string>{"Newer 2024-06-03 10:00:00..2024-06-03 10:00:00"}));
    EXPECT_EQ(log.lines().size(), 1u) << ::testing::PrintToString(log.lines());
    EXPECT_TRUE(
        log.contains("/User/Library/Calendars/Team/b.ics: the VEVENT on line 4 (UID v) is passed over: the VEVENT "
                     "on line 4 of a.ics is a later version of it"));

    // The newer one goes: the older one is the event again.
    std::filesystem::remove(device.calendarsFolder() / "Team/a.ics");
    // b.ics itself has not changed, yet its event has to appear. A refresh must therefore choose
    // among the versions again when any file of the folder goes, not just drop what the removed
    // file had given.
    store->refreshSourcesIfNecessary();
    EXPECT_EQ(listed(*store, "2024-06-01 00:00:00", "2024-07-01 00:00:00"),
              (std::vector<std::string>{"Older 2024-06-03 09:00:00..2024-06-03 09:00:00"}));
}

}  // namespace
