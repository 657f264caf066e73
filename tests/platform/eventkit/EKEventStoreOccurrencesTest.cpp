/*
 * Checks which occurrences a store lists for iCalendar events: recurrence rules, exceptions,
 * overrides, time zones, all-day spans and the edges of the queried period. Most cases are rows of
 * a table, and one loop writes each row's components to a file on a fresh device, opens a store
 * and compares the listed lines exactly. The tests after it cover what a row cannot express, such
 * as repeated queries on one store, a zone change between queries, stopping early and choosing
 * calendars. Expected times are in UTC whatever the device's zone.
 */
#include <gtest/gtest.h>

#include <foundation/NSLog.h>

#include "StoreFixture.h"

namespace {

// One row of the table. The query period is part of the row because many cases turn on where an
// occurrence lies relative to it.
struct OccurrenceCase {
    const char* name;
    // Decides where floating times and all-day dates fall. A floating 09:00 on 4 July is 13:00 UTC
    // on a device in New York, while times with a zone of their own or a Z do not depend on it.
    const char* deviceZone;
    // The order of the components matters in some rows: an override may stand before its master,
    // and of two overrides the one with SEQUENCE 2 comes first in the file and must still win over
    // the later one with SEQUENCE 1.
    std::string components;  // VEVENTs and VTIMEZONEs of one calendar file
    const char* from;
    const char* to;
    // The complete list in order of start, not of the file: Tokyo, the last event in its file,
    // comes first at 00:00 UTC. An all-day event ends one second before its exclusive DTEND, so a
    // DTEND of 1 April shows as 31 March 23:59:59 in the device's zone.
    std::vector<std::string> expected;
};

// Each property must end with CRLF, the last one too, because END:VEVENT follows directly.
std::string event(std::string_view properties)
{
    return fmt::format("BEGIN:VEVENT\r\n{}END:VEVENT\r\n", properties);
}

// Five occurrences, 2 to 6 January 2024. New York is five hours behind UTC in January, so 09:00
// there is listed as 14:00. The override rows count on this: a RECURRENCE-ID of 14:00 UTC, or of
// 14:00 in London, means the same instant.
const std::string kDailyNewYork =
    event("UID:daily\r\nSUMMARY:Daily\r\nDTSTART;TZID=America/New_York:20240102T090000\r\n"
          "DTEND;TZID=America/New_York:20240102T100000\r\nRRULE:FREQ=DAILY;COUNT=5\r\n");

// Ten Mondays from 1 January to 4 March 2024, each from 10:00 to 11:00 UTC. Several rows replace
// the occurrence of 8 January, and the override without an end takes its hour's length from here.
const std::string kWeeklyUtc = event(
    "UID:weekly\r\nSUMMARY:Weekly\r\nDTSTART:20240101T100000Z\r\nDURATION:PT1H\r\nRRULE:FREQ=WEEKLY;COUNT=10\r\n");

// Time zone rows follow from the offset on each date. Standup is at 09:00 in Berlin, so it is
// listed at 08:00 UTC in March and at 07:00 on 1 April, after the clocks went forward. An all-day
// event covers its local day: 31 March in Berlin lasts 23 hours, from 23:00 UTC the evening before
// to 21:59:59, and 27 October lasts 25. The yearly event of 29 February appears once for 2024 and
// 2025, since 2025 has no such day.
std::vector<OccurrenceCase> occurrenceCases()
{
    // COUNT includes occurrences that are then left out or lie before the period. Standup has
    // COUNT=5 and one EXDATE, so four remain. Sparse steps five months at a time from 31 January
    // 2001 and skips months without a 31st, so its three are 31 January 2001, 31 July 2003 and 31
    // December 2003. At the edges, an event belongs to the period if it ends after the start and
    // begins before the end: with 10:00 to 12:00, one ending at 10:00, one of no length at 10:00
    // and one starting at 12:00 are all out.
    return {
        {"a weekly rule in a database zone with an EXDATE",
         "UTC",
         event("UID:standup\r\nSUMMARY:Standup\r\nDTSTART;TZID=Europe/Berlin:20240304T090000\r\n"
               "DTEND;TZID=Europe/Berlin:20240304T100000\r\nRRULE:FREQ=WEEKLY;COUNT=5\r\n"
               "EXDATE;TZID=Europe/Berlin:20240318T090000\r\n"),
         "2024-03-01 00:00:00",
         "2024-05-01 00:00:00",
         {"Standup 2024-03-04 08:00:00..2024-03-04 09:00:00", "Standup 2024-03-11 08:00:00..2024-03-11 09:00:00",
          "Standup 2024-03-25 08:00:00..2024-03-25 09:00:00", "Standup 2024-04-01 07:00:00..2024-04-01 08:00:00"}},
        {"an EXDATE in UTC removes the instance of a zoned rule",
         "UTC",
         event("UID:x\r\nSUMMARY:Class\r\nDTSTART;TZID=Europe/Paris:20240325T203000\r\nDURATION:PT1H\r\n"
               "RRULE:FREQ=WEEKLY;UNTIL=20240415T183000Z\r\nEXDATE:20240401T183000Z\r\n"),
         "2024-03-01 00:00:00",
         "2024-05-01 00:00:00",
         {"Class 2024-03-25 19:30:00..2024-03-25 20:30:00", "Class 2024-04-08 18:30:00..2024-04-08 19:30:00",
          "Class 2024-04-15 18:30:00..2024-04-15 19:30:00"}},
        {"an override moved into the period appears once with its own data",
         "UTC",
         kWeeklyUtc + event("UID:weekly\r\nSUMMARY:Moved\r\nRECURRENCE-ID:20240108T100000Z\r\n"
                            "DTSTART:20240301T120000Z\r\nDTEND:20240301T130000Z\r\nLOCATION:Room 2\r\n"),
         "2024-03-01 00:00:00",
         "2024-03-02 00:00:00",
         {"Moved 2024-03-01 12:00:00..2024-03-01 13:00:00 @Room 2"}},
        {"an override moved out of the period takes its occurrence along",
         "UTC",
         kWeeklyUtc + event("UID:weekly\r\nSUMMARY:Moved\r\nRECURRENCE-ID:20240108T100000Z\r\n"
                            "DTSTART:20240301T120000Z\r\nDTEND:20240301T130000Z\r\n"),
         "2024-01-07 00:00:00",
         "2024-01-16 00:00:00",
         {"Weekly 2024-01-15 10:00:00..2024-01-15 11:00:00"}},
        {"an override written before its master, without an end, keeps the master's length",
         "UTC",
         event("UID:weekly\r\nSUMMARY:Later\r\nRECURRENCE-ID:20240115T100000Z\r\nDTSTART:20240115T150000Z\r\n") +
             kWeeklyUtc,
         "2024-01-14 00:00:00",
         "2024-01-23 00:00:00",
         {"Later 2024-01-15 15:00:00..2024-01-15 16:00:00", "Weekly 2024-01-22 10:00:00..2024-01-22 11:00:00"}},
        {"an all-day override without an end lasts as its series does, also far from it",
         "UTC",
         event("UID:trip\r\nSUMMARY:Trip\r\nDTSTART;VALUE=DATE:20240601\r\nDTEND;VALUE=DATE:20240606\r\n"
               "RRULE:FREQ=WEEKLY;COUNT=2\r\n") +
             event("UID:trip\r\nSUMMARY:Trip, later\r\nRECURRENCE-ID;VALUE=DATE:20240608\r\n"
                   "DTSTART;VALUE=DATE:20240620\r\n"),
         "2024-06-23 12:00:00",
         "2024-06-24 00:00:00",
         {"Trip, later 2024-06-20 00:00:00..2024-06-24 23:59:59 all-day"}},
        {"overrides in other zones than the master match by instant",
         "UTC",
         kDailyNewYork +
             event("UID:daily\r\nSUMMARY:Late\r\nRECURRENCE-ID:20240103T140000Z\r\n"
                   "DTSTART;TZID=America/New_York:20240103T110000\r\nDTEND;TZID=America/New_York:20240103T120000\r\n") +
             event("UID:daily\r\nSUMMARY:London\r\nRECURRENCE-ID;TZID=Europe/London:20240104T140000\r\n"
                   "DTSTART;TZID=Europe/London:20240104T180000\r\nDTEND;TZID=Europe/London:20240104T190000\r\n"),
         "2024-01-01 00:00:00",
         "2024-01-10 00:00:00",
         {"Daily 2024-01-02 14:00:00..2024-01-02 15:00:00", "Late 2024-01-03 16:00:00..2024-01-03 17:00:00",
          "London 2024-01-04 18:00:00..2024-01-04 19:00:00", "Daily 2024-01-05 14:00:00..2024-01-05 15:00:00",
          "Daily 2024-01-06 14:00:00..2024-01-06 15:00:00"}},
        {"a cancelled override leaves its occurrence out",
         "UTC",
         kWeeklyUtc + event("UID:weekly\r\nSUMMARY:Weekly\r\nSTATUS:CANCELLED\r\nRECURRENCE-ID:20240108T100000Z\r\n"
                            "DTSTART:20240108T100000Z\r\nDURATION:PT1H\r\n"),
         "2024-01-01 00:00:00",
         "2024-01-10 00:00:00",
         {"Weekly 2024-01-01 10:00:00..2024-01-01 11:00:00"}},
        {"of two overrides of one occurrence the higher SEQUENCE wins",
         "UTC",
         kWeeklyUtc +
             event("UID:weekly\r\nSUMMARY:Second\r\nSEQUENCE:2\r\nRECURRENCE-ID:20240108T100000Z\r\n"
                   "DTSTART:20240108T120000Z\r\nDURATION:PT1H\r\n") +
             event("UID:weekly\r\nSUMMARY:First\r\nSEQUENCE:1\r\nRECURRENCE-ID:20240108T100000Z\r\n"
                   "DTSTART:20240108T110000Z\r\nDURATION:PT1H\r\n"),
         "2024-01-08 00:00:00",
         "2024-01-09 00:00:00",
         {"Second 2024-01-08 12:00:00..2024-01-08 13:00:00"}},
        {"an all-day event on the day clocks go forward",
         "Europe/Berlin",
         event("UID:a\r\nSUMMARY:Easter\r\nDTSTART;VALUE=DATE:20240331\r\nDTEND;VALUE=DATE:20240401\r\n"),
         "2024-03-30 00:00:00",
         "2024-04-03 00:00:00",
         {"Easter 2024-03-30 23:00:00..2024-03-31 21:59:59 all-day"}},
        {"a multi-day all-day event across the change",
         "Europe/Berlin",
         event("UID:a\r\nSUMMARY:Trip\r\nDTSTART;VALUE=DATE:20240329\r\nDTEND;VALUE=DATE:20240402\r\n"),
         "2024-03-30 00:00:00",
         "2024-04-03 00:00:00",
         {"Trip 2024-03-28 23:00:00..2024-04-01 21:59:59 all-day"}},
        {"an all-day event without an end lasts its day (clocks going back)",
         "Europe/Berlin",
         event("UID:a\r\nSUMMARY:Long day\r\nDTSTART;VALUE=DATE:20241027\r\n"),
         "2024-10-26 00:00:00",
         "2024-10-29 00:00:00",
         {"Long day 2024-10-26 22:00:00..2024-10-27 22:59:59 all-day"}},
        {"a yearly all-day rule on a date that DATE-TIME UTC would shift",
         "Pacific/Auckland",
         event("UID:a\r\nSUMMARY:Birthday\r\nDTSTART;VALUE=DATE:19800229\r\nRRULE:FREQ=YEARLY\r\n"),
         "2024-01-01 00:00:00",
         "2026-01-01 00:00:00",
         {"Birthday 2024-02-28 11:00:00..2024-02-29 10:59:59 all-day"}},
        {"floating, UTC and zoned times",
         "America/New_York",
         event("UID:a\r\nSUMMARY:Floating\r\nDTSTART:20240704T090000\r\nDURATION:PT1H\r\n") +
             event("UID:b\r\nSUMMARY:Utc\r\nDTSTART:20240704T090000Z\r\nDURATION:PT1H\r\n") +
             event("UID:c\r\nSUMMARY:Tokyo\r\nDTSTART;TZID=Asia/Tokyo:20240704T090000\r\nDURATION:PT1H\r\n"),
         "2024-07-03 00:00:00",
         "2024-07-05 00:00:00",
         {"Tokyo 2024-07-04 00:00:00..2024-07-04 01:00:00", "Utc 2024-07-04 09:00:00..2024-07-04 10:00:00",
          "Floating 2024-07-04 13:00:00..2024-07-04 14:00:00"}},
        {"the file's VTIMEZONE wins over the database's zone of that name",
         "UTC",
         "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
         "TZOFFSETFROM:+0500\r\nTZOFFSETTO:+0500\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n" +
             event("UID:a\r\nSUMMARY:Odd\r\nDTSTART;TZID=Europe/Berlin:20240704T090000\r\nDURATION:PT1H\r\n"),
         "2024-07-03 00:00:00",
         "2024-07-05 00:00:00",
         {"Odd 2024-07-04 04:00:00..2024-07-04 05:00:00"}},
        {"a Windows zone name is read through the database",
         "UTC",
         event("UID:a\r\nSUMMARY:Exchange\r\nDTSTART;TZID=\"W. Europe Standard Time\":20240704T090000\r\n"
               "DURATION:PT1H\r\n"),
         "2024-07-03 00:00:00",
         "2024-07-05 00:00:00",
         {"Exchange 2024-07-04 07:00:00..2024-07-04 08:00:00"}},
        {"the edges of the period",
         "UTC",
         event("UID:a\r\nSUMMARY:Ended at start\r\nDTSTART:20240501T090000Z\r\nDTEND:20240501T100000Z\r\n") +
             event("UID:b\r\nSUMMARY:In progress\r\nDTSTART:20240501T093000Z\r\nDTEND:20240501T103000Z\r\n") +
             event("UID:c\r\nSUMMARY:Starts at end\r\nDTSTART:20240501T120000Z\r\nDTEND:20240501T130000Z\r\n") +
             event("UID:d\r\nSUMMARY:Starts before end\r\nDTSTART:20240501T115900Z\r\nDTEND:20240501T123000Z\r\n") +
             event("UID:e\r\nSUMMARY:Yesterday\r\nDTSTART;VALUE=DATE:20240430\r\n") +
             event("UID:f\r\nSUMMARY:Today\r\nDTSTART;VALUE=DATE:20240501\r\n") +
             event("UID:g\r\nSUMMARY:Instant at start\r\nDTSTART:20240501T100000Z\r\n"),
         "2024-05-01 10:00:00",
         "2024-05-01 12:00:00",
         {"Today 2024-05-01 00:00:00..2024-05-01 23:59:59 all-day",
          "In progress 2024-05-01 09:30:00..2024-05-01 10:30:00",
          "Starts before end 2024-05-01 11:59:00..2024-05-01 12:30:00"}},
        {"an occurrence of a rule in progress at the start",
         "UTC",
         event("UID:a\r\nSUMMARY:Night\r\nDTSTART:20240101T220000Z\r\nDTEND:20240102T060000Z\r\n"
               "RRULE:FREQ=DAILY\r\n"),
         "2024-03-10 05:00:00",
         "2024-03-10 06:00:00",
         {"Night 2024-03-09 22:00:00..2024-03-10 06:00:00"}},
        {"a DTSTART that its rule does not match is the first of COUNT",
         "UTC",
         event("UID:a\r\nSUMMARY:Odd start\r\nDTSTART:20240102T100000Z\r\nRRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=3\r\n"),
         "2024-01-01 00:00:00",
         "2024-03-01 00:00:00",
         {"Odd start 2024-01-02 10:00:00..2024-01-02 10:00:00", "Odd start 2024-01-08 10:00:00..2024-01-08 10:00:00",
          "Odd start 2024-01-15 10:00:00..2024-01-15 10:00:00"}},
        {"COUNT ends a rule however far the period lies",
         "UTC",
         event("UID:a\r\nSUMMARY:Three\r\nDTSTART:20240101T100000Z\r\nRRULE:FREQ=DAILY;COUNT=3\r\n") +
             event("UID:b\r\nSUMMARY:Years\r\nDTSTART;VALUE=DATE:20000615\r\nRRULE:FREQ=YEARLY;COUNT=25\r\n"),
         "2024-01-02 00:00:00",
         "2024-07-01 00:00:00",
         {"Three 2024-01-02 10:00:00..2024-01-02 10:00:00", "Three 2024-01-03 10:00:00..2024-01-03 10:00:00",
          "Years 2024-06-15 00:00:00..2024-06-15 23:59:59 all-day"}},
        {"COUNT on the 31st with INTERVAL skips many months",
         "UTC",
         event("UID:a\r\nSUMMARY:Sparse\r\nDTSTART:20010131T100000Z\r\nRRULE:FREQ=MONTHLY;INTERVAL=5;COUNT=3\r\n"),
         "2003-12-01 00:00:00",
         "2004-06-01 00:00:00",
         {"Sparse 2003-12-31 10:00:00..2003-12-31 10:00:00"}},
        {"RDATEs add occurrences, a PERIOD with its own length",
         "UTC",
         event("UID:a\r\nSUMMARY:Extra\r\nDTSTART:20240601T100000Z\r\nDURATION:PT1H\r\nRDATE:20240605T100000Z\r\n"
               "RDATE;VALUE=PERIOD:20240610T100000Z/PT3H\r\n"),
         "2024-06-01 00:00:00",
         "2024-07-01 00:00:00",
         {"Extra 2024-06-01 10:00:00..2024-06-01 11:00:00", "Extra 2024-06-05 10:00:00..2024-06-05 11:00:00",
          "Extra 2024-06-10 10:00:00..2024-06-10 13:00:00"}},
        {"two-weekly rule with weeks starting on Sunday",
         "UTC",
         event("UID:a\r\nSUMMARY:Rfc\r\nDTSTART:19970805T090000\r\n"
               "RRULE:FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=SU\r\n"),
         "1997-08-01 00:00:00",
         "1997-10-01 00:00:00",
         {"Rfc 1997-08-05 09:00:00..1997-08-05 09:00:00", "Rfc 1997-08-17 09:00:00..1997-08-17 09:00:00",
          "Rfc 1997-08-19 09:00:00..1997-08-19 09:00:00", "Rfc 1997-08-31 09:00:00..1997-08-31 09:00:00"}},
        {"a rule whose UNTIL lies before DTSTART keeps DTSTART, its first instance",
         "UTC",
         event("UID:a\r\nSUMMARY:Once\r\nDTSTART:19801109T193000\r\nRRULE:FREQ=DAILY;UNTIL=19701119T203000Z\r\n"),
         "1980-11-01 00:00:00",
         "1980-12-01 00:00:00",
         {"Once 1980-11-09 19:30:00..1980-11-09 19:30:00"}},
        {"a cancelled event is left out",
         "UTC",
         event("UID:a\r\nSUMMARY:Off\r\nSTATUS:CANCELLED\r\nDTSTART:20240601T100000Z\r\n") +
             event("UID:b\r\nSUMMARY:On\r\nSTATUS:CONFIRMED\r\nDTSTART:20240601T100000Z\r\n"),
         "2024-06-01 00:00:00",
         "2024-06-02 00:00:00",
         {"On 2024-06-01 10:00:00..2024-06-01 10:00:00"}},
        {"a recurring override without its master lists its own RDATEs",
         "UTC",
         event("UID:a\r\nSUMMARY:Orphan\r\nRECURRENCE-ID;RANGE=THISANDFUTURE:20240601T100000Z\r\n"
               "DTSTART:20240601T100000Z\r\nDURATION:PT1H\r\nRDATE:20240608T100000Z\r\n"),
         "2024-06-01 00:00:00",
         "2024-07-01 00:00:00",
         {"Orphan 2024-06-01 10:00:00..2024-06-01 11:00:00", "Orphan 2024-06-08 10:00:00..2024-06-08 11:00:00"}},
        {"text is unescaped; folded lines are joined",
         "UTC",
         event("UID:a\r\nSUMMARY:Lunch\\, then\r\n  a walk\r\nLOCATION:Caf\xC3\xA9\\; Park\r\n"
               "DTSTART\r\n ;VALUE=DATE\r\n :20240601\r\n"),
         "2024-06-01 00:00:00",
         "2024-06-02 00:00:00",
         {"Lunch, then a walk 2024-06-01 00:00:00..2024-06-01 23:59:59 all-day @Caf\xC3\xA9; Park"}},
    };
}

TEST(EKEventStoreOccurrencesTest, DeliversTheOccurrencesOfEachCase)
{
    // The rows are built once and run in turn; SCOPED_TRACE adds the row's name to any failure,
    // which otherwise would point to the same line for all of them.
    for (const OccurrenceCase& c : occurrenceCases()) {
        SCOPED_TRACE(c.name);
        // A new device for each row, with its zone set before the store is opened, so no file or
        // zone carries over from the row before.
        StoreFixture device(c.deviceZone);
        device.write("Test.ics", calendar(c.components));
        auto store = device.open();
        // Compares whole lists, so an occurrence too many, one listed twice or a wrong order fails
        // just like a wrong time.
        EXPECT_EQ(listed(*store, c.from, c.to), c.expected);
    }
}

// Asks one store several times, with a refresh in between that finds nothing changed, to show that
// earlier queries do not alter later ones.
TEST(EKEventStoreOccurrencesTest, RepeatingAQueryGivesTheSameOccurrences)
{
    StoreFixture device("Europe/Berlin");
    device.write("Test.ics", calendar(kDailyNewYork + kWeeklyUtc));
    auto store = device.open();
    const auto first = listed(*store, "2024-01-01 00:00:00", "2024-02-01 00:00:00");
    store->refreshSourcesIfNecessary();
    EXPECT_EQ(listed(*store, "2024-01-01 00:00:00", "2024-02-01 00:00:00"), first);
    // Five from the daily rule, 2 to 6 January, and five Mondays from the weekly one, 1 to 29
    // January. Starting on 10 January leaves the 15th, 22nd and 29th, hence the 3 below.
    EXPECT_EQ(first.size(), 10u);
    // A later start inside the same period is served from what was expanded,
    // a later end walks the rules on.
    EXPECT_EQ(listed(*store, "2024-01-10 00:00:00", "2024-02-01 00:00:00").size(), 3u);
    // To the three Mondays left in January come 5, 12, 19 and 26 February and 4 March. There
    // COUNT=10 ends the rule, although the period goes on to 15 March.
    EXPECT_EQ(listed(*store, "2024-01-10 00:00:00", "2024-03-15 00:00:00").size(), 8u);
}

// A rule without COUNT or UNTIL queried up to the distant future would give occurrences almost
// without end, so the list has to stop somewhere.
TEST(EKEventStoreOccurrencesTest, AnEndlessRuleIsCutToFourYears)
{
    StoreFixture device;
    device.write("Test.ics",
                 calendar(event("UID:a\r\nSUMMARY:Every day\r\nDTSTART:20200101T080000Z\r\nRRULE:FREQ=DAILY\r\n")));
    auto store = device.open();
    // The rule begins in 2020 but the period in 2024. The four years run from the start of the
    // period, not from DTSTART, or nothing would be left to list.
    const auto events = eventsOf(*store, utcDate("2024-01-01 00:00:00"), NSDate::distantFuture());
    // Three years of 365 days and 2024 with 366 make 1461.
    ASSERT_EQ(events.size(), 1461u);  // 2024 to 2027, one leap day
    EXPECT_EQ(utcLine(events.front()->startDate()), "2024-01-01 08:00:00");
    // The last occurrence inside four years from 1 January 2024; the next, on 1 January 2028, is
    // already beyond them.
    EXPECT_EQ(utcLine(events.back()->startDate()), "2027-12-31 08:00:00");
}

TEST(EKEventStoreOccurrencesTest, TheDeviceZoneIsFollowedBetweenQueries)
{
    StoreFixture device("UTC");
    // A floating time has neither a Z nor a TZID, so its instant depends on the zone the device
    // has when it is asked.
    device.write("Test.ics", calendar(event("UID:a\r\nSUMMARY:Floating\r\nDTSTART:20240704T090000\r\n"
                                            "DURATION:PT1H\r\nRRULE:FREQ=DAILY;COUNT=3\r\n")));
    auto store = device.open();
    EXPECT_EQ(listed(*store, "2024-07-04 00:00:00", "2024-07-05 00:00:00"),
              std::vector<std::string>{"Floating 2024-07-04 09:00:00..2024-07-04 10:00:00"});
    // Changes the zone while the store stays open and without a refresh, so the next query has to
    // notice it and may not reuse instants worked out for UTC.
    LocalTimeZoneGuard tokyo("Asia/Tokyo");
    // 09:00 in Tokyo is 00:00 UTC, nine hours earlier than the line listed before the change.
    EXPECT_EQ(listed(*store, "2024-07-04 00:00:00", "2024-07-05 00:00:00"),
              (std::vector<std::string>{"Floating 2024-07-04 00:00:00..2024-07-04 01:00:00"}));
}

TEST(EKEventStoreOccurrencesTest, StopEndsTheEnumeration)
{
    StoreFixture device;
    device.write("Test.ics", calendar(kWeeklyUtc));
    auto store = device.open();
    int calls = 0;
    // The period holds all ten occurrences of the weekly rule, so a store that ignored the stop
    // flag would make ten calls.
    const EKPredicate predicate = store->predicateForEventsWithStartDate(
        utcDate("2024-01-01 00:00:00"), utcDate("2024-06-01 00:00:00"), store->calendars());
    // The comparison binds tighter than the assignment: the flag becomes true on the third call
    // and is set to false on the first two.
    store->enumerateEventsMatchingPredicate(predicate,
                                            [&](const std::shared_ptr<EKEvent>&, bool* stop) { *stop = ++calls == 3; });
    EXPECT_EQ(calls, 3);
}

TEST(EKEventStoreOccurrencesTest, OnlyTheGivenCalendarsAreQueried)
{
    StoreFixture device;
    // Both files use the same UID, so the test also shows that events of different calendars are
    // kept apart and do not replace each other.
    device.write("A.ics", calendar(event("UID:a\r\nSUMMARY:In A\r\nDTSTART:20240601T100000Z\r\n")));
    device.write("B.ics", calendar(event("UID:a\r\nSUMMARY:In B\r\nDTSTART:20240601T110000Z\r\n")));
    auto store = device.open();
    const auto calendars = store->calendars();
    ASSERT_EQ(calendars.size(), 2u);
    std::vector<std::string> titles;
    // Both events lie inside the period, so the list of calendars alone decides which is
    // delivered. The second calendar is the one from B.ics, as the title checked at the end
    // confirms.
    const EKPredicate predicate = store->predicateForEventsWithStartDate(
        utcDate("2024-06-01 00:00:00"), utcDate("2024-06-02 00:00:00"), {calendars[1]});
    store->enumerateEventsMatchingPredicate(predicate, [&](const std::shared_ptr<EKEvent>& event, bool*) {
        titles.push_back(event->title());
        // The event must lead back to the very calendar that was passed in the predicate, so that
        // a caller can compare the two directly.
        EXPECT_EQ(event->calendar(), calendars[1]);
    });
    EXPECT_EQ(titles, std::vector<std::string>{"In B"});
}

}  // namespace
