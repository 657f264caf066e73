#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include <foundation/NSDateFormatter.h>
#include <foundation/NSLocale.h>

#include "support/UtcDate.h"

namespace {

// 09:00 on Friday 18 December 2026 in Berlin.
const char* const kMorning = "2026-12-18 08:00:00";

TEST(NSDateFormatterTest, StylesAndPatternsInTwoLocales)
{
    struct Case {
        const char* locale;
        NSDateFormatterStyle dateStyle;
        NSDateFormatterStyle timeStyle;
        const char* pattern;  // nullptr: the styles
        const char* expected;
    };
    const Case cases[] = {
        {"en_US", NSDateFormatterNoStyle, NSDateFormatterShortStyle, nullptr, "9:00 AM"},
        {"de_DE", NSDateFormatterNoStyle, NSDateFormatterShortStyle, nullptr, "09:00"},
        {"en_US", NSDateFormatterNoStyle, NSDateFormatterMediumStyle, nullptr, "9:00:00 AM"},
        {"en_US", NSDateFormatterShortStyle, NSDateFormatterNoStyle, nullptr, "12/18/26"},
        {"de_DE", NSDateFormatterShortStyle, NSDateFormatterNoStyle, nullptr, "18.12.26"},
        {"de_DE", NSDateFormatterMediumStyle, NSDateFormatterNoStyle, nullptr, "18.12.2026"},
        {"en_US", NSDateFormatterLongStyle, NSDateFormatterNoStyle, nullptr, "December 18, 2026"},
        {"de_DE", NSDateFormatterFullStyle, NSDateFormatterNoStyle, nullptr, "Freitag, 18. Dezember 2026"},
        {"en_US", NSDateFormatterShortStyle, NSDateFormatterShortStyle, nullptr, "12/18/26, 9:00 AM"},
        {"en_US", NSDateFormatterNoStyle, NSDateFormatterNoStyle, nullptr, ""},
        {"en_US", NSDateFormatterNoStyle, NSDateFormatterNoStyle, "EEE", "Fri"},
        {"de_DE", NSDateFormatterNoStyle, NSDateFormatterNoStyle, "EEE", "Fr."},
        {"en_US", NSDateFormatterNoStyle, NSDateFormatterNoStyle, "EEEE d MMM h:mm a", "Friday 18 Dec 9:00 AM"},
    };
    for (const Case& c : cases) {
        NSDateFormatter formatter;
        formatter.setLocaleIdentifier(c.locale);
        formatter.setTimeZone(NSTimeZone::timeZoneWithName("Europe/Berlin"));
        formatter.setDateStyle(c.dateStyle);
        formatter.setTimeStyle(c.timeStyle);
        if (c.pattern)
            formatter.setDateFormat(c.pattern);
        const std::string text = formatter.stringFromDate(utcDate(kMorning));
        EXPECT_EQ(text, c.expected) << c.locale << ' ' << c.dateStyle << ' ' << c.timeStyle;
        // ICU's narrow and thin spaces are written as plain ones.
        EXPECT_EQ(text.find("\u202F"), std::string::npos);
        EXPECT_EQ(text.find("\u2009"), std::string::npos);
    }
}

TEST(NSDateFormatterTest, UsesTheDevicesLocaleAndZoneByDefault)
{
    CurrentLocaleGuard locale("de_DE");
    LocalTimeZoneGuard zone("America/New_York");
    NSDateFormatter formatter;
    formatter.setTimeStyle(NSDateFormatterShortStyle);
    EXPECT_EQ(formatter.stringFromDate(utcDate(kMorning)), "03:00");
}

TEST(NSDateFormatterTest, ChangedSettingsApplyToAFormatterAlreadyUsed)
{
    NSDateFormatter formatter;
    formatter.setLocaleIdentifier("en_US");
    formatter.setTimeZone(NSTimeZone::timeZoneWithName("Europe/Berlin"));
    formatter.setTimeStyle(NSDateFormatterShortStyle);
    const NSDate morning = utcDate(kMorning);
    EXPECT_EQ(formatter.stringFromDate(morning), "9:00 AM");

    formatter.setTimeZone(NSTimeZone::timeZoneWithName("Asia/Tokyo"));
    EXPECT_EQ(formatter.stringFromDate(morning), "5:00 PM");

    formatter.setLocaleIdentifier("de_DE");
    EXPECT_EQ(formatter.stringFromDate(morning), "17:00");

    formatter.setDateFormat("EEE");
    EXPECT_EQ(formatter.stringFromDate(morning), "Fr.");
    EXPECT_EQ(formatter.dateFormat(), "EEE");

    // A style set again replaces the pattern.
    formatter.setDateStyle(NSDateFormatterNoStyle);
    EXPECT_EQ(formatter.stringFromDate(morning), "17:00");
}

TEST(NSDateFormatterTest, DaylightSavingTimeIsTheZonesAtThatInstant)
{
    NSDateFormatter formatter;
    formatter.setLocaleIdentifier("de_DE");
    formatter.setTimeZone(NSTimeZone::timeZoneWithName("Europe/Berlin"));
    formatter.setDateFormat("d.M. HH:mm");
    EXPECT_EQ(formatter.stringFromDate(utcDate("2024-03-31 00:59:59")), "31.3. 01:59");
    EXPECT_EQ(formatter.stringFromDate(utcDate("2024-03-31 01:00:00")), "31.3. 03:00");
}

TEST(NSDateFormatterTest, AnInvalidInstantFormatsToNothing)
{
    NSDateFormatter formatter;
    formatter.setDateStyle(NSDateFormatterShortStyle);
    EXPECT_EQ(formatter.stringFromDate(NSDate::dateWithTimeIntervalSinceReferenceDate(NAN)), "");
}

}  // namespace
