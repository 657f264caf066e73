/*
 * Checks which privacy value the store reports for events read from a calendar file. The helpers
 * build VEVENT text, write it to a fresh device as one file, open the store and collect the
 * privacy of each event delivered for June 2024. One test goes through spellings of CLASS on a
 * single event, the other through a weekly series with two overrides. The values come back in
 * delivery order, and the tests compare that order too.
 */
#include <gtest/gtest.h>

#include "StoreFixture.h"

namespace {

std::string event(std::string_view properties)
{
    return fmt::format("BEGIN:VEVENT\r\n{}END:VEVENT\r\n", properties);
}

// Each call has its own device, so no calendar carries over from one case to the next. Events must
// start within June 2024 to be seen.
std::vector<EKEventPrivacy> privaciesOf(const std::string& components)
{
    StoreFixture device;
    device.write("Test.ics", calendar(components));
    auto store = device.open();
    std::vector<EKEventPrivacy> privacies;
    for (const auto& delivered : eventsOf(*store, utcDate("2024-06-01 00:00:00"), utcDate("2024-06-30 00:00:00")))
        privacies.push_back(delivered->privacy());
    return privacies;
}

TEST(EKEventStorePrivacyTest, ReadsTheClassOfEachEvent)
{
    struct Case {
        const char* classLine;
        EKEventPrivacy expected;
    };
    // Both readers: the plain one takes the upper-case names, libical the rest.
    const Case cases[] = {
        {"CLASS:PRIVATE\r\n", EKEventPrivacy::Private},
        {"CLASS:private\r\n", EKEventPrivacy::Private},
        {"class:Private\r\n", EKEventPrivacy::Private},
        {"CLASS: PRIVATE \r\n", EKEventPrivacy::Private},
        {"CLASS:CONFIDENTIAL\r\n", EKEventPrivacy::Confidential},
        {"CLASS;X-A=1:confidential\r\n", EKEventPrivacy::Confidential},
        {"CLASS:PUBLIC\r\n", EKEventPrivacy::Public},
        {"CLASS:X-OWNER-ONLY\r\n", EKEventPrivacy::Public},
        {"CLASS:\r\n", EKEventPrivacy::Public},
        {"", EKEventPrivacy::Public},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.classLine);
        // The class line goes last, so the empty case leaves a complete event with no CLASS at
        // all.
        const std::string properties =
            fmt::format("UID:a\r\nSUMMARY:Doctor\r\nDTSTART:20240603T100000Z\r\nDURATION:PT1H\r\n{}", c.classLine);
        EXPECT_EQ(privaciesOf(event(properties)), std::vector<EKEventPrivacy>{c.expected});
    }
}

TEST(EKEventStorePrivacyTest, AnOverrideWithoutAClassKeepsItsSeries)
{
    const std::string series = event("UID:s\r\nSUMMARY:Therapy\r\nDTSTART:20240603T100000Z\r\nDURATION:PT1H\r\n"
                                     "RRULE:FREQ=WEEKLY;COUNT=3\r\nCLASS:PRIVATE\r\n");
    const std::string quiet = event("UID:s\r\nRECURRENCE-ID:20240610T100000Z\r\nDTSTART:20240610T120000Z\r\n");
    const std::string open =
        event("UID:s\r\nRECURRENCE-ID:20240617T100000Z\r\nDTSTART:20240617T120000Z\r\nCLASS:PUBLIC\r\n");
    // One value per week, for 3, 10 and 17 June: the master's own, the one the silent override
    // takes from it, and the override's own PUBLIC.
    EXPECT_EQ(privaciesOf(series + quiet + open),
              (std::vector<EKEventPrivacy>{EKEventPrivacy::Private, EKEventPrivacy::Private, EKEventPrivacy::Public}));
}

}  // namespace
