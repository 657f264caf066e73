/*
 * Checks how NSTimeZone finds zones by database name, by Windows name and by fixed offset, and how
 * it picks the local zone. Tables of cases drive most tests, and ASSERT_TRUE stops a test before a
 * missing zone is dereferenced. The local zone depends on state shared by the whole process, the
 * TZ variable and a name set by the host, so those tests change it through scoped guards that put
 * the old state back. Instants are written in UTC, which ties an expected offset to one moment.
 */
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <foundation/NSTimeZone.h>

#include "support/UtcDate.h"

namespace {

// Sets an environment variable for a scope.
class EnvironmentVariable {
public:
    // The name is kept as a pointer and not copied, so it must outlive the object, as a string
    // literal does. A null value removes the variable for the scope.
    EnvironmentVariable(const char* name, const char* value) : name_(name)
    {
        // Copied into a string before the variable changes, because setenv and unsetenv may
        // invalidate the pointer that getenv returned.
        if (const char* old = std::getenv(name))
            previous_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvironmentVariable()
    {
        // Empty means the variable was not set at all, which is not the same as set to an empty
        // text, so the two are restored differently.
        if (previous_)
            setenv(name_, previous_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> previous_;
};

TEST(NSTimeZoneTest, KnownZonesGiveTheirOffsetAtAnInstant)
{
    struct Case {
        const char* name;
        const char* instant;
        int secondsFromGMT;
    };
    // Berlin goes from 3600 to 7200 at 01:00:00 UTC on 31 March, so the rows around that moment
    // pin the change to the second; New York falls back at 06:00:00 UTC. Havana changes at local
    // midnight, 05:00 UTC under its winter offset of -5 hours, so that instant already has -4
    // hours.
    const Case cases[] = {
        {"Europe/Berlin", "2024-01-15 12:00:00", 3600},
        {"Europe/Berlin", "2024-07-15 12:00:00", 7200},
        {"Europe/Berlin", "2024-03-31 00:59:59", 3600},  // one second before the change
        {"Europe/Berlin", "2024-03-31 01:00:00", 7200},
        {"America/New_York", "2024-11-03 05:59:59", -4 * 3600},
        {"America/New_York", "2024-11-03 06:00:00", -5 * 3600},
        {"Asia/Kolkata", "2024-06-01 00:00:00", 5 * 3600 + 1800},
        {"Asia/Kathmandu", "2024-06-01 00:00:00", 5 * 3600 + 45 * 60},
        {"America/Havana", "2024-03-10 05:00:00", -4 * 3600},
        {"US/Eastern", "2024-01-01 00:00:00", -5 * 3600},  // an old alias is still a name
        {"UTC", "2024-07-01 00:00:00", 0},
    };
    for (const Case& c : cases) {
        auto zone = NSTimeZone::timeZoneWithName(c.name);
        ASSERT_TRUE(zone) << c.name;
        // The name comes back as it was asked for: US/Eastern is not replaced by America/New_York.
        EXPECT_EQ(zone->name(), c.name);
        EXPECT_EQ(zone->secondsFromGMTForDate(utcDate(c.instant)), c.secondsFromGMT) << c.name << " at " << c.instant;
    }
}

TEST(NSTimeZoneTest, NamesTheDatabaseDoesNotKnowGiveNone)
{
    // ICU itself answers these with its "Etc/Unknown" zone at offset 0.
    for (const char* name : {"", "Bogus/Zone", "Etc/Unknown", "europe/berlin", "W. Europe Standard Time",
                             "Europe/Berlin ", "../../etc/passwd"})
        EXPECT_FALSE(NSTimeZone::timeZoneWithName(name)) << '"' << name << '"';
}

TEST(NSTimeZoneTest, WindowsNamesMapToDatabaseZones)
{
    struct Case {
        const char* windowsName;
        const char* expected;  // nullptr: none
    };
    // The two lookups do not take each other's names: Europe/Berlin gives none here, as W. Europe
    // Standard Time does in timeZoneWithName.
    const Case cases[] = {
        {"W. Europe Standard Time", "Europe/Berlin"}, {"Eastern Standard Time", "America/New_York"},
        {"Tokyo Standard Time", "Asia/Tokyo"},        {"Europe/Berlin", nullptr},
        {"Nowhere Standard Time", nullptr},           {"", nullptr},
    };
    for (const Case& c : cases) {
        auto zone = NSTimeZone::timeZoneWithWindowsName(c.windowsName);
        if (c.expected) {
            ASSERT_TRUE(zone) << c.windowsName;
            EXPECT_EQ(zone->name(), c.expected);
        } else {
            EXPECT_FALSE(zone) << c.windowsName;
        }
    }
}

TEST(NSTimeZoneTest, FixedOffsetZonesAreNamedAsThePlatformNamesThem)
{
    struct Case {
        int seconds;
        const char* name;
    };
    // The name holds a sign, two digits of hours and two of minutes: -19800 seconds are 5 hours 30
    // minutes, so GMT-0530, and 45 * 60 + 12 * 3600 gives GMT+1245. Zero is plain GMT.
    const Case cases[] = {{0, "GMT"}, {3600, "GMT+0100"}, {-19800, "GMT-0530"}, {45 * 60 + 12 * 3600, "GMT+1245"}};
    for (const Case& c : cases) {
        auto zone = NSTimeZone::timeZoneForSecondsFromGMT(c.seconds);
        ASSERT_TRUE(zone) << c.seconds;
        EXPECT_EQ(zone->name(), c.name);
        EXPECT_EQ(zone->secondsFromGMTForDate(utcDate("2024-07-01 00:00:00")), c.seconds);
    }
    // Too large an offset gives none; it is not clamped to a limit.
    EXPECT_FALSE(NSTimeZone::timeZoneForSecondsFromGMT(19 * 3600));
}

TEST(NSTimeZoneTest, LocalZoneIsTheHostsThenTheMachines)
{
    {
        // A name set by the host wins over TZ, and nested guards each bring back the name that
        // held before them.
        EnvironmentVariable tz("TZ", "Asia/Tokyo");
        EXPECT_EQ(NSTimeZone::localTimeZone()->name(), "Asia/Tokyo");
        {
            LocalTimeZoneGuard outer("Europe/Berlin");
            EXPECT_EQ(NSTimeZone::localTimeZone()->name(), "Europe/Berlin");
            {
                LocalTimeZoneGuard inner("America/New_York");
                EXPECT_EQ(NSTimeZone::localTimeZone()->name(), "America/New_York");
            }
            EXPECT_EQ(NSTimeZone::localTimeZone()->name(), "Europe/Berlin");
            // An unknown name changes nothing.
            EXPECT_FALSE(NSTimeZone::setLocalTimeZoneName("Bogus/Zone"));
            EXPECT_EQ(NSTimeZone::localTimeZone()->name(), "Europe/Berlin");
        }
        // No host name is left after the outer guard, so TZ decides again.
        EXPECT_EQ(NSTimeZone::localTimeZone()->name(), "Asia/Tokyo");
    }
    // Whatever the machine says, there is always a local zone.
    EnvironmentVariable tz("TZ", "Not/AZone");
    ASSERT_TRUE(NSTimeZone::localTimeZone());
    // Only the offset is checked, which leaves the name of the fallback zone open.
    EXPECT_EQ(NSTimeZone::localTimeZone()->secondsFromGMTForDate(utcDate("2024-07-01 00:00:00")), 0);
}

TEST(NSTimeZoneTest, MachineZoneReadsTZAsTheCLibraryDoes)
{
    struct Case {
        const char* tz;
        const char* expected;
    };
    // A leading colon is dropped, and a path below the zoneinfo folder is cut down to the zone
    // name, also without its posix/ part.
    const Case cases[] = {
        {"Europe/Berlin", "Europe/Berlin"},
        {":America/New_York", "America/New_York"},
        {"/usr/share/zoneinfo/Asia/Tokyo", "Asia/Tokyo"},
        {"/usr/share/zoneinfo/posix/Europe/Paris", "Europe/Paris"},
        {"UTC", "UTC"},
    };
    for (const Case& c : cases) {
        // Lives for one round, so localTimeZone has to notice a changed TZ and cannot keep its
        // first answer.
        EnvironmentVariable tz("TZ", c.tz);
        EXPECT_EQ(NSTimeZone::localTimeZone()->name(), c.expected) << c.tz;
    }
}

TEST(NSTimeZoneTest, EqualityIsByName)
{
    auto berlin = NSTimeZone::timeZoneWithName("Europe/Berlin");
    auto alsoBerlin = NSTimeZone::timeZoneWithName("Europe/Berlin");
    // Paris has the same offset as Berlin, so comparing offsets would call them equal; only the
    // name tells them apart.
    auto paris = NSTimeZone::timeZoneWithName("Europe/Paris");
    ASSERT_TRUE(berlin && alsoBerlin && paris);
    EXPECT_TRUE(berlin->isEqualToTimeZone(*alsoBerlin));
    EXPECT_FALSE(berlin->isEqualToTimeZone(*paris));
}

}  // namespace
