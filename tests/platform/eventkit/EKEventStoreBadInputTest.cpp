/*
 * Gives the event store calendar files that are broken, hostile or oddly encoded, and checks that
 * only the bad part is lost and what the log says about it. Each test lays files into a
 * StoreFixture device, starts a LogCapture, opens the store and asks for a time range. The capture
 * starts before the store because some problems are found when the files are scanned and others
 * only by a query. Texts are put together with event() and calendar(), and kGood often goes along
 * as the neighbour whose row, kGoodLine, has to survive.
 */
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include <gtest/gtest.h>

#include <foundation/NSLog.h>

#include "StoreFixture.h"

namespace {

using namespace std::string_literals;

// Wraps property lines, each with its own CRLF, into one VEVENT. A string_view carries its length,
// so a NUL byte inside an `s` literal comes through, where a plain literal would end at it. An
// event given no DURATION is listed with its end equal to its start.
std::string event(std::string_view properties)
{
    return fmt::format("BEGIN:VEVENT\r\n{}END:VEVENT\r\n", properties);
}

// One hour from 10:00 UTC, so it ends at 11:00 and lies wholly inside the day that is queried.
const std::string kGood = event("UID:good\r\nSUMMARY:Good\r\nDTSTART:20240601T100000Z\r\nDURATION:PT1H\r\n");
const std::string kGoodLine = "Good 2024-06-01 10:00:00..2024-06-01 11:00:00";

// One calendar file with the rows it should still give. A null `logged` asks for a log without any
// line, not merely for the absence of a certain one.
struct BadInputCase {
    const char* what;
    std::string file;
    std::vector<std::string> expected;  // listed on 2024-06-01
    const char* logged;  // a fragment of the log line, or nullptr for none
};

std::vector<BadInputCase> badInputCases()
{
    // 1,048,576 characters, sixteen times the 64 KiB that a line the store reads may have. In a
    // DESCRIPTION, which the store does not read, the same length does no harm.
    const std::string megabyte(1024 * 1024, 'x');
    // Some values tell which path was taken. Paris at 10:00 is expected as 08:00 UTC, by the
    // summer offset of +2 from the database; the file's own VTIMEZONE with +1 would give 09:00.
    // INTERVAL=65537 would come out as 1 in 16 bits and repeat daily, so the rule is dropped and
    // the event stays at its DTSTART. An offset of +5328 is 53 hours 28 minutes, so that zone is
    // dropped and 10:00 is listed as 10:00.
    return {
        {"a truncated file keeps its whole components",
         "BEGIN:VCALENDAR\r\n" + kGood + "BEGIN:VEVENT\r\nUID:cut\r\nSUMMARY:Cut\r\nDTSTART:20240601T120000Z\r\n",
         {kGoodLine},
         "(UID cut) is not closed: the file ends inside it"},
        {"an event that lacks its END before the next one",
         calendar("BEGIN:VEVENT\r\nUID:open\r\nDTSTART:20240601T090000Z\r\n" + kGood),
         {kGoodLine},
         "(UID open) is not closed"},
        {"a NUL byte in a line the store reads",
         calendar(event("UID:nul\r\nSUMMARY:N\0L\r\nDTSTART:20240601T080000Z\r\n"s) + kGood),
         {kGoodLine},
         "(UID nul) is passed over: its SUMMARY line holds a NUL byte"},
        {"a NUL byte in a line the store does not read",
         calendar(event("UID:nul\r\nDESCRIPTION:N\0L\r\nSUMMARY:Kept\r\nDTSTART:20240601T080000Z\r\n"s) + kGood),
         {"Kept 2024-06-01 08:00:00..2024-06-01 08:00:00", kGoodLine},
         nullptr},
        {"text that is not UTF-8",
         calendar(event("UID:latin\r\nSUMMARY:Caf\xE9 \x80\r\nDTSTART:20240601T100000Z\r\nDURATION:PT1H\r\n")),
         {"Caf\xEF\xBF\xBD \xEF\xBF\xBD 2024-06-01 10:00:00..2024-06-01 11:00:00"},
         nullptr},
        {"a megabyte line the store does not read",
         calendar(event("UID:long\r\nDESCRIPTION:" + megabyte + "\r\nSUMMARY:Long\r\nDTSTART:20240601T100000Z\r\n")),
         {"Long 2024-06-01 10:00:00..2024-06-01 10:00:00"},
         nullptr},
        {"a megabyte line the store reads",
         calendar(event("UID:long\r\nSUMMARY:" + megabyte + "\r\nDTSTART:20240601T100000Z\r\n") + kGood),
         {kGoodLine},
         "(UID long) is passed over: its SUMMARY line is longer than 64 KiB"},
        {"a broken RRULE costs only the repetitions",
         calendar(event("UID:rule\r\nSUMMARY:Ruled\r\nDTSTART:20240601T100000Z\r\nRRULE:FREQ=SOMETIMES\r\n") + kGood),
         {"Ruled 2024-06-01 10:00:00..2024-06-01 10:00:00", kGoodLine},
         "(UID rule): its RRULE cannot be read; it is listed without that rule"},
        {"an INTERVAL libical would wrap costs only the repetitions",
         calendar(
             event("UID:rule\r\nSUMMARY:Ruled\r\nDTSTART:20240601T100000Z\r\nRRULE:FREQ=DAILY;INTERVAL=65537\r\n") +
             kGood),
         {"Ruled 2024-06-01 10:00:00..2024-06-01 10:00:00", kGoodLine},
         "(UID rule): its RRULE has INTERVAL 65537, outside 1 to 10000; it is listed without that rule"},
        {"a broken DTSTART",
         calendar(event("UID:start\r\nDTSTART:tomorrow\r\n") + kGood),
         {kGoodLine},
         "(UID start) is passed over: its DTSTART cannot be read"},
        {"no DTSTART",
         calendar(event("UID:none\r\nSUMMARY:Nowhen\r\n") + kGood),
         {kGoodLine},
         "(UID none) is passed over: it has no DTSTART"},
        {"an unknown TZID is read in the device's zone",
         calendar(event("UID:tz\r\nSUMMARY:Somewhere\r\nDTSTART;TZID=Mars/Olympus:20240601T100000\r\n")),
         {"Somewhere 2024-06-01 10:00:00..2024-06-01 10:00:00"},
         "the time zone \"Mars/Olympus\" is unknown"},
        {"a VTIMEZONE with a rule no zone has falls back to the database",
         calendar("BEGIN:VTIMEZONE\r\nTZID:Europe/Paris\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
                  "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0100\r\nRRULE:FREQ=SECONDLY\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n" +
                  event("UID:tz\r\nSUMMARY:Paris\r\nDTSTART;TZID=Europe/Paris:20240601T100000\r\n")),
         {"Paris 2024-06-01 08:00:00..2024-06-01 08:00:00"},
         "the VTIMEZONE \"Europe/Paris\" is passed over"},
        {"a VTIMEZONE that puts times days away from UTC",
         calendar("BEGIN:VTIMEZONE\r\nTZID:Far\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
                  "TZOFFSETFROM:+5328\r\nTZOFFSETTO:+5328\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n" +
                  event("UID:tz\r\nSUMMARY:Far\r\nDTSTART;TZID=Far:20240601T100000\r\n")),
         {"Far 2024-06-01 10:00:00..2024-06-01 10:00:00"},
         "the VTIMEZONE \"Far\" is passed over: its offsets put times a day or more away from UTC"},
        {"a rule libical would search for centuries",
         calendar(event("UID:rare\r\nSUMMARY:Rare\r\nDTSTART:20240601T100000Z\r\n"
                        "RRULE:FREQ=DAILY;BYMONTH=2;BYMONTHDAY=30\r\n") +
                  event("UID:rare2\r\nSUMMARY:Rare2\r\nDTSTART:20240301T100000Z\r\nRRULE:FREQ=SECONDLY;BYMONTH=2\r\n")),
         {"Rare 2024-06-01 10:00:00..2024-06-01 10:00:00"},
         nullptr},
        {"rules libical searches centuries for or crashes on",
         calendar([] {
             // None of the three rule forms has an occurrence on 2024-06-01: the first asks for
             // the fifth of at most one day a month, the second for 30 February, the third for
             // week 20, which falls in May. The events start in 2020, so their own DTSTART lies
             // outside the day as well, and the good row is all that is left.
             std::string text;
             // The forms take turns by i % 3, so among forty events each comes up at least 13
             // times.
             for (int i = 0; i < 40; ++i)
                 text += event(fmt::format("UID:h{}\r\nDTSTART:20200101T100000Z\r\nRRULE:{}\r\n", i,
                                           i % 3 == 0   ? "FREQ=MONTHLY;BYSETPOS=5;BYDAY=MO;BYMONTHDAY=1"
                                           : i % 3 == 1 ? "FREQ=MONTHLY;BYMONTH=2;BYMONTHDAY=30"
                                                        : "FREQ=YEARLY;BYWEEKNO=20"));
             return text;
         }() + kGood),
         {kGoodLine},
         nullptr},
        {"a rule in another calendar of a form libical crashes on keeps its DTSTART",
         calendar(event("UID:moon\r\nSUMMARY:Moon\r\nDTSTART:20240601T080000Z\r\n"
                        "RRULE:RSCALE=CHINESE;FREQ=YEARLY;BYWEEKNO=20\r\n")),
         {"Moon 2024-06-01 08:00:00..2024-06-01 08:00:00"},
         "(UID moon): its RRULE gives no occurrences (BYWEEKNO, BYSETPOS or times in another calendar)"},
        {"a rule of a form RFC 5545 rules out keeps its DTSTART",
         calendar(event("UID:odd\r\nSUMMARY:Odd\r\nDTSTART:20240601T080000Z\r\nRRULE:FREQ=DAILY;BYWEEKNO=3\r\n")),
         {"Odd 2024-06-01 08:00:00..2024-06-01 08:00:00"},
         "(UID odd): its RRULE gives no occurrences (BYWEEKNO"},
        {"deep nesting",
         calendar([] {
             std::string text;
             for (int i = 0; i < 200; ++i)
                 text += "BEGIN:X\r\n";
             return text;
         }() + kGood),
         {},
         "the VEVENT on line 204 is nested too deeply; passed over"},
        {"an event inside another component",
         calendar("BEGIN:X-WRAPPER\r\n" + kGood + "END:X-WRAPPER\r\n"),
         {},
         "the VEVENT on line 5 (UID good) lies inside a X-WRAPPER; passed over"},
    };
}

TEST(EKEventStoreBadInputTest, PassesOverTheBadComponentAndReadsTheRest)
{
    for (const BadInputCase& c : badInputCases()) {
        SCOPED_TRACE(c.what);
        // A new device and store for each case, so that nothing kept or logged for one can hide a
        // problem in the next.
        StoreFixture device;
        device.write("Test.ics", c.file);
        LogCapture log;
        auto store = device.open();
        ASSERT_EQ(store->calendars().size(), 1u);
        EXPECT_EQ(listed(*store, "2024-06-01 00:00:00", "2024-06-02 00:00:00"), c.expected);
        if (c.logged) {
            EXPECT_TRUE(log.contains(c.logged)) << ::testing::PrintToString(log.lines());
            // The path in the log is the one inside the device, not the fixture's folder on the
            // host.
            EXPECT_TRUE(log.contains("EKEventStore: /User/Library/Calendars/Test.ics: "));
        } else {
            EXPECT_TRUE(log.lines().empty()) << ::testing::PrintToString(log.lines());
        }
        // A second query logs nothing new.
        const std::size_t lines = log.lines().size();
        listed(*store, "2024-06-01 00:00:00", "2024-06-02 00:00:00");
        EXPECT_EQ(log.lines().size(), lines);
    }
}

// Ten problems and one closing count make 11 lines however many there are: 200,000 unclosed events
// leave 199,990 unsaid, 10,000 unreadable ones 9,990, and 6 + 6 leave 2. The limit keeps one bad
// file from flooding the log.
TEST(EKEventStoreBadInputTest, AFileSaysItsFirstTenProblemsAndCountsTheRest)
{
    // `text` is called with the index, which gives each event a UID of its own: u0, u1 and so on.
    const auto repeated = [](int count, const auto& text) {
        std::string result;
        for (int i = 0; i < count; ++i)
            result += text(i);
        return result;
    };
    // Without END:VEVENT, the next BEGIN or the end of the calendar shows that the event was left
    // open, which can be seen from the lines alone. The events of `broken` below are well formed
    // and fail only when their DTSTART is read.
    const auto unclosed = [](int i) { return fmt::format("BEGIN:VEVENT\r\nUID:u{}\r\n", i); };
    const auto broken = [](int i) { return event(fmt::format("UID:b{}\r\nDTSTART:soon\r\n", i)); };
    // In the mixed case the broken events stand first in the file, yet the first log line is about
    // u0: the scan goes through the file before a query reads any event. Both kinds count towards
    // the same ten.
    const struct {
        const char* what;
        std::string file;
        const char* first;  // a fragment of the first line
        const char* rest;  // the last line
    } cases[] = {
        {"200,000 unclosed events, found by the scan", calendar(kGood + repeated(200'000, unclosed)),
         "(UID u0) is not closed", "199990 more problems in it are not logged"},
        {"10,000 events libical cannot read, found by the query", calendar(repeated(10'000, broken) + kGood),
         "(UID b0) is passed over: its DTSTART cannot be read", "9990 more problems in it are not logged"},
        {"both kinds", calendar(repeated(6, broken) + kGood + repeated(6, unclosed)), "(UID u0) is not closed",
         "2 more problems in it are not logged"},
        {"eleven", calendar(repeated(11, broken) + kGood), "(UID b0)", "1 more problem in it is not logged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StoreFixture device;
        device.write("Test.ics", c.file);
        LogCapture log;
        auto store = device.open();
        EXPECT_EQ(listed(*store, "2024-06-01 00:00:00", "2024-06-02 00:00:00"), std::vector<std::string>{kGoodLine});
        // A wider range is a new query over the same events; it may neither repeat a problem nor
        // add a second count.
        listed(*store, "2024-06-01 00:00:00", "2024-06-08 00:00:00");
        const std::vector<std::string> lines = log.lines();
        ASSERT_EQ(lines.size(), 11u) << ::testing::PrintToString(lines);
        EXPECT_NE(lines.front().find(c.first), std::string::npos) << lines.front();
        EXPECT_NE(lines.back().find(std::string("Test.ics: ") + c.rest), std::string::npos) << lines.back();
    }
}

// UTF-8 text in another encoding, through the C library's converter.
std::string encoded(const std::string& text, const char* encoding)
{
    // iconv_open takes the target encoding first and the source second, and reports failure as -1
    // cast to its handle type. The names ending in LE and BE fix the byte order and write no mark,
    // so the cases below put the mark in front themselves.
    iconv_t converter = iconv_open(encoding, "UTF-8");
    EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1));
    std::string in = text;
    // iconv does not grow its output. Four bytes for each input byte are more than UTF-16 needs,
    // where an ASCII letter goes from 1 byte to 2.
    std::string out(text.size() * 4, '\0');
    // iconv moves both pointers forward and counts both sizes down as it works, so it gets
    // variables of its own to change.
    char* from = in.data();
    char* to = out.data();
    std::size_t left = in.size();
    std::size_t room = out.size();
    EXPECT_NE(iconv(converter, &from, &left, &to, &room), static_cast<std::size_t>(-1));
    iconv_close(converter);
    // `room` is now what was left unused, so this keeps just the bytes written.
    out.resize(out.size() - room);
    return out;
}

TEST(EKEventStoreBadInputTest, ACalendarInUtf16OrWithAByteOrderMarkIsRead)
{
    // The summary holds a letter of two UTF-8 bytes and a sign of four, which UTF-16 writes as a
    // surrogate pair, so a conversion that handles only single units would show in the row. The
    // calendar's name carries such letters outside any event.
    const std::string text = calendar(
        event("UID:u\r\nSUMMARY:Caf\xC3\xA9 \xF0\x9F\x8E\x89\r\nDTSTART:20240601T100000Z\r\nDURATION:PT1H\r\n"),
        "X-WR-CALNAME:Fr\u00FChst\u00FCck\r\n");
    const std::string line = "Caf\xC3\xA9 \xF0\x9F\x8E\x89 2024-06-01 10:00:00..2024-06-01 11:00:00";
    // In the cut case one byte, half a UTF-16 unit, follows the complete text; it has to be
    // dropped without a log line.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"UTF-16, little endian", "\xFF\xFE" + encoded(text, "UTF-16LE")},
        {"UTF-16, big endian", "\xFE\xFF" + encoded(text, "UTF-16BE")},
        {"UTF-16 cut in the middle of a unit", "\xFF\xFE" + encoded(text, "UTF-16LE") + "\x42"},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StoreFixture device;
        // Own.ics is a calendar by itself and the folder Team is one calendar of two files, hence
        // 2 calendars and three rows. Team mixes an encoded file with a plain one, so the encoding
        // has to be found for each file and not for the folder.
        for (const auto& [file, bytes] :
             {std::pair{"Own.ics", c.bytes}, {"Team/a.ics", c.bytes}, {"Team/b.ics", calendar(kGood)}})
            waitUntilSettled(device.write(file, bytes));
        LogCapture log;
        // A second store finds the index the first one kept, which must not
        // stand for the transcoded files.
        for (int run = 0; run < 2; ++run) {
            auto store = device.open();
            ASSERT_EQ(store->calendars().size(), 2u);
            EXPECT_EQ(store->calendars()[0]->title(), "Fr\u00FChst\u00FCck");
            EXPECT_EQ(listed(*store, "2024-06-01 00:00:00", "2024-06-02 00:00:00"),
                      (std::vector<std::string>{line, line, kGoodLine}));
        }
        // Covers both runs: neither the decoding nor the second opening is a problem worth a line.
        EXPECT_TRUE(log.lines().empty()) << ::testing::PrintToString(log.lines());
    }
}

TEST(EKEventStoreBadInputTest, AHostileCalendarOrSeriesCostsItsOwnRowsOnlyInWhateverOrder)
{
    std::string minutely;  // 16 KB that once hid every other calendar's events
    std::map<std::string, std::string> minutelyFolder;
    for (int i = 0; i < 150; ++i) {
        // FREQ=MINUTELY with BYHOUR=23 gives 60 occurrences a day, so 150 such events make 9,000 a
        // day and 63,000 in the week that is queried.
        const std::string one = event(fmt::format(
            "UID:m{}\r\nSUMMARY:spam\r\nDTSTART:20240101T230000Z\r\nDURATION:PT1M\r\nRRULE:FREQ=MINUTELY;BYHOUR=23\r\n",
            i));
        minutely += one;
        // The same events again, one to a file, in the folder A. That folder is one calendar, so a
        // single log line has to speak for all 150 files.
        minutelyFolder.emplace(fmt::format("A/{}.ics", i), calendar(one));
    }
    // Eight rules for one event, together each second of minutes 0 to 7 of every hour: 480 an
    // hour, 11,520 a day. From 1 January to 1 June are 152 days, so about 1.75 million occurrences
    // come before the queried week.
    std::string rules;
    for (int i = 0; i < 8; ++i)
        rules += fmt::format("RRULE:FREQ=SECONDLY;BYMINUTE={}\r\n", i);
    const std::string secondly = event("UID:s\r\nSUMMARY:spam\r\nDTSTART:20240101T000000Z\r\n" + rules);
    const std::string normal =
        event("UID:n1\r\nSUMMARY:Breakfast\r\nDTSTART:20240101T080000Z\r\nDURATION:PT1H\r\nRRULE:FREQ=DAILY\r\n") +
        event("UID:n2\r\nSUMMARY:Standup\r\nDTSTART:20240101T100000Z\r\nDURATION:PT1H\r\nRRULE:FREQ=DAILY\r\n") +
        event("UID:n3\r\nSUMMARY:Tick\r\nDTSTART:20240601T000000Z\r\nDURATION:PT1M\r\nRRULE:FREQ=HOURLY;COUNT=50\r\n");
    // Describes everything but the spam in the order the store gives it, so comparing two results
    // checks order as well as content.
    const auto normalRows = [](EKEventStore& store) {
        std::vector<std::string> rows;
        for (const auto& event : eventsOf(store, utcDate("2024-06-01 00:00:00"), utcDate("2024-06-08 00:00:00")))
            if (event->title() != "spam")
                rows.push_back(describe(*event));
        return rows;
    };
    // The yardstick: what the normal calendar gives when it has no hostile neighbour.
    std::vector<std::string> alone;
    {
        StoreFixture device;
        device.write("Normal.ics", calendar(normal));
        alone = normalRows(*device.open());
        // Two daily events over seven days make 14 rows, and the 50 hourly ticks from 1 June 00:00
        // end on 3 June at 01:00, inside the week: 64 in all. Without this check the comparisons
        // below could pass on two lists that are both too short.
        ASSERT_EQ(alone.size(), 7u * 2 + 50);
    }
    // `files` is a copy, so minutelyFolder itself stays without the added file.
    const auto with = [](std::map<std::string, std::string> files, std::string name, std::string text) {
        files.emplace(std::move(name), std::move(text));
        return files;
    };
    const char* calendarSaid = ": its recurrence rules took too long to work out; some of its occurrences are left out";
    const struct {
        const char* what;
        std::map<std::string, std::string> files;
        std::string said;  // the one log line, from its file on
    } cases[] = {
        {"a calendar of minutely rules before the normal one",
         {{"A.ics", calendar(minutely)}, {"B.ics", calendar(normal)}},
         std::string("A.ics") + calendarSaid},
        {"a calendar of minutely rules after the normal one",
         {{"A.ics", calendar(normal)}, {"B.ics", calendar(minutely)}},
         std::string("B.ics") + calendarSaid},
        {"a folder of minutely rules before the normal one", with(minutelyFolder, "B.ics", calendar(normal)),
         std::string("Calendars/A") + calendarSaid},
        {"a series of many secondly rules before the others",
         {{"A.ics", calendar(secondly + normal)}},
         "A.ics: the VEVENT on line 4 (UID s): its RRULE repeats too often to follow far"},
        {"a series of many secondly rules after the others",
         {{"A.ics", calendar(normal + secondly)}},
         "A.ics: the VEVENT on line 25 (UID s): its RRULE repeats too often to follow far"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StoreFixture device;
        for (const auto& [name, text] : c.files)
            device.write(name, text);
        LogCapture log;
        auto store = device.open();
        // Asked twice: the second answer may not lose rows, and the single log line checked below
        // may not be repeated.
        EXPECT_EQ(normalRows(*store), alone);
        EXPECT_EQ(normalRows(*store), alone);
        ASSERT_EQ(log.lines().size(), 1u) << ::testing::PrintToString(log.lines());
        EXPECT_NE(log.lines().front().find(c.said), std::string::npos) << log.lines().front();
    }
}

TEST(EKEventStoreBadInputTest, RulesThatRepeatEverySecondAreFollowedOnlySoFar)
{
    // The series starts in 2000, some 770 million seconds before the week asked for. That the
    // first row falls on the very start of the week shows that the earlier occurrences are not
    // counted against the cap.
    StoreFixture device;
    device.write("Test.ics", calendar(event("UID:s\r\nSUMMARY:Tick\r\nDTSTART:20000101T000000Z\r\n"
                                            "DURATION:PT1S\r\nRRULE:FREQ=SECONDLY\r\n")));
    LogCapture log;
    auto store = device.open();
    const auto events = eventsOf(*store, utcDate("2024-06-01 00:00:00"), utcDate("2024-06-08 00:00:00"));
    // A week has 604,800 seconds, so 10,000 of them reach only 2 hours, 46 minutes and 40 seconds
    // into it.
    ASSERT_EQ(events.size(), 10000u);  // the cap of one event in one query
    EXPECT_EQ(utcLine(events.front()->startDate()), "2024-06-01 00:00:00");
    EXPECT_TRUE(log.contains("(UID s): "));
}

TEST(EKEventStoreBadInputTest, AFileOverTheSizeCapIsPassedOver)
{
    StoreFixture device;
    const auto path = device.write("Huge.ics", calendar(kGood));
    // 65 MiB is just over the limit of 64. truncate only lengthens the file here, so the good
    // calendar still stands at its start and it is the size that keeps its event out.
    ASSERT_EQ(truncate(path.c_str(), 65 * 1024 * 1024), 0);  // sparse: costs no disk
    device.write("Small.ics", calendar(kGood));
    LogCapture log;
    auto store = device.open();
    // Huge.ics still counts as a calendar, but one without events; the single row below is from
    // Small.ics.
    EXPECT_EQ(store->calendars().size(), 2u);
    EXPECT_EQ(listed(*store, "2024-06-01 00:00:00", "2024-06-02 00:00:00"), std::vector<std::string>{kGoodLine});
    EXPECT_TRUE(log.contains("/User/Library/Calendars/Huge.ics: is larger than 64 MiB; passed over"));
}

TEST(EKEventStoreBadInputTest, APipeOrAnUnreadableFolderDoesNotStopTheStore)
{
    StoreFixture device;
    device.write("Good.ics", calendar(kGood));
    // Opening a named pipe for reading waits until someone opens it for writing, and nobody does
    // here: a store that simply opened it would hang the test, not fail it.
    ASSERT_EQ(mkfifo((device.calendarsFolder() / "Pipe.ics").c_str(), 0600), 0);
    device.write("Locked/a.ics", calendar(kGood));
    // Mode 0 takes away both listing the folder and reaching the files in it.
    ASSERT_EQ(chmod((device.calendarsFolder() / "Locked").c_str(), 0), 0);
    LogCapture log;
    auto store = device.open();
    const bool privileged = geteuid() == 0;  // root reads the locked folder all the same
    // The pipe makes no calendar in either case. Good.ics makes one, and Locked a second for root
    // only.
    EXPECT_EQ(store->calendars().size(), privileged ? 2u : 1u);
    if (!privileged) {
        EXPECT_TRUE(log.contains("/User/Library/Calendars/Locked: cannot be read"));
    }
    EXPECT_FALSE(listed(*store, "2024-06-01 00:00:00", "2024-06-02 00:00:00").empty());
    // Deleting what is in a folder needs write and search permission on it, so these come back
    // before the device is cleared away.
    chmod((device.calendarsFolder() / "Locked").c_str(), 0700);
}

// A link the person put in the calendar folder is followed, for reading;
// one deeper down that leads out of the device is not.
TEST(EKEventStoreBadInputTest, OnlyTheCalendarFoldersOwnLinksLeadOutOfTheDevice)
{
    StoreFixture device;
    // Lies outside the device's folders. Both links below lead to the same file in it, so only the
    // place where a link stands can make the difference.
    TemporaryDirectory outside;
    const auto secret = outside.write("secret.ics", calendar(kGood));
    device.write("Good.ics", calendar(kGood));
    std::filesystem::create_symlink(secret, device.calendarsFolder() / "Mine.ics");
    device.write("Team/a.ics", calendar(kGood));
    std::filesystem::create_symlink(secret, device.calendarsFolder() / "Team/secret.ics");
    LogCapture log;
    auto store = device.open();
    // Good, Mine and Team. The link inside Team is passed over while a.ics beside it is still
    // read, so three rows are expected below and not four.
    EXPECT_EQ(store->calendars().size(), 3u);
    EXPECT_FALSE(log.contains("/User/Library/Calendars/Mine.ics: links to outside the device"));
    EXPECT_TRUE(log.contains("/User/Library/Calendars/Team/secret.ics: links to outside the device"));
    EXPECT_EQ(listed(*store, "2024-06-01 00:00:00", "2024-06-02 00:00:00"),
              (std::vector<std::string>{kGoodLine, kGoodLine, kGoodLine}));
    const std::size_t lines = log.lines().size();
    store->refreshSourcesIfNecessary();
    EXPECT_EQ(log.lines().size(), lines);  // said once
}

}  // namespace
